/*
 * Builds the server from the program's INI settings and drives start-up, commands and close for
 * the window. Activate loads the settings, company list and log data in order, applies the
 * settings, starts watching the request log, and then fetches the mobile app versions
 * asynchronously. OnVersionsFetched finishes start-up, so `activating_` spans that asynchronous
 * gap. Start and stop pick direct or relay mode from `lStaticIP` at the time of the call.
 */
#include "ServerController.h"

#include <cstdio>

#include <QCoreApplication>

#include "MessagePrompt.h"
#include "MobileAppVersion.h"
#include "RequestHandler.h"
#include "RequestProcessor.h"
#include "ServerEngine.h"
#include "platform/RuntimeError.h"
#include "platform/db/access/AccessMirror.h"
#include "setup/Clock.h"
#include "setup/ProgramConfig.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {
constexpr const char* kCRLF = "\r\n";
}

ServerController::ServerController(const std::string& programFolder, std::shared_ptr<const Clock> clock,
                                   QObject* parent)
    : QObject(parent), programFolder_(programFolder) {
    // A null clock becomes the system clock, and that one clock is shared by the settings object,
    // the engine and the version fetcher.
    if (!clock) clock = std::make_shared<SystemClock>();
    // The request-log bound in the INI file may be missing or invalid; its problem text is kept
    // and shown once after activation.
    const ProgramConfig config = ProgramConfig::Load(programFolder, RequestLogWriter::kWaitingBound);
    appVersionBaseUrl_ = QString::fromStdString(config.appVersionBaseUrl);
    waitingBoundProblem_ = config.requestLogWaitingBoundProblem;
    setup_ = std::make_unique<clsSetup>(programFolder, clsSetup::Build::Server, clock);
    // Before anything can decide against it: the writer is made with it.
    setup_->SetRequestLogWaitingBound(config.requestLogWaitingBound.value_or(RequestLogWriter::kWaitingBound));
    // `engine_` has this object as its Qt parent but is deleted in the destructor. The QObject
    // base deletes children only after `setup_` has already been destroyed.
    engine_ = new ServerEngine(*setup_, clock, this);
    engine_->SetProcessorFactory(DefaultProcessorFactory(config.passwordShift));
    // Owned through its Qt parent; its Finished signal is the second half of Activate.
    versions_ = new MobileAppVersion(*clock, this);
    connect(versions_, &MobileAppVersion::Finished, this, &ServerController::OnVersionsFetched);
}

// Deleting a child QObject removes it from its parent, so the base destructor does not delete the
// engine again.
ServerController::~ServerController() {
    delete engine_;  // before the settings object it uses
    engine_ = nullptr;
}

void ServerController::SetPrompt(MessagePrompt* prompt) { engine_->SetPrompt(prompt); }

void ServerController::SetTestingMode(bool on) { engine_->lTestingMode = on; }

bool ServerController::TestingMode() const { return engine_->lTestingMode; }

bool ServerController::HasTestModeSwitch(const QStringList& arguments) {
    // The arguments are joined with spaces, so the switch also matches inside a longer argument or
    // across two adjacent ones.
    return arguments.join(' ').contains("/TestMode", Qt::CaseInsensitive);
}

int ServerController::ShowBox(const std::string& text, int style, bool untitled) {
    MessagePrompt* prompt = engine_->Prompt();
    return prompt ? prompt->Show(text, style, untitled) : MessagePrompt::DefaultAnswer(style);
}

void ServerController::Activate() {
    // Set here and cleared on a failed load or in OnVersionsFetched. A second activation while the
    // versions download does nothing.
    if (lActivated || activating_) return;
    activating_ = true;
    // Temporary copies that an earlier run left (a crash, a stop during a read) go first.
    db::AccessMirror::RemoveLeftovers(setup_->MirrorFolder());
    // The first load that fails has reported through the settings object's message.
    if (!setup_->GetLocations() || !setup_->GetSettings() || !setup_->GetCompanyList() || !setup_->CheckLogData()) {
        // Cleared so that a later activation can try again. The `||` stops at the first load that
        // fails, and the later loads do not run.
        activating_ = false;
        emit UnloadRequested();
        return;
    }
    ApplySettings();
    if (!waitingBoundProblem_.empty()) {
        engine_->DisplayEvent(waitingBoundProblem_);
        waitingBoundProblem_.clear();  // once
    }
    engine_->WatchRequestLog();  // after the run log has started: it tells of rows moved in
    // Returns at once; completion arrives through `MobileAppVersion::Finished`.
    versions_->GetMobileAppVersion(appVersionBaseUrl_, programFolder_);
}

void ServerController::OnVersionsFetched(const QString& errorText) {
    // Start-up has ended whatever the outcome. On failure `lActivated` stays false.
    activating_ = false;
    if (!errorText.isEmpty()) ShowBox(errorText.toStdString(), MessagePrompt::kError, false);
    engine_->cAndroidVersion = versions_->cAndroidVersion;
    engine_->ciOSVersion = versions_->ciOSVersion;
    // Either version missing unloads, even when the fetch reported no error; any error box comes
    // first.
    if (engine_->cAndroidVersion.empty() || engine_->ciOSVersion.empty()) {
        ShowBox(std::string("Unable to get mobile app version.") + kCRLF + "Please call support team.",
                MessagePrompt::kWarning, false);
        emit UnloadRequested();
        return;
    }
    // The automatic start happens before `lActivated` is set and Activated is emitted.
    if (setup_->lAutoStart) {
        StartCommand();
        emit MinimizeRequested();
    }
    lActivated = true;
    emit Activated();
}

void ServerController::ApplySettings() {
    // Emitted even without settings, which leaves the buttons disabled.
    emit CommandsChanged(setup_->lSettingFound, setup_->lStaticIP);
    if (!setup_->lSettingFound) return;
    // Connections are dropped only when some exist, but the flag is cleared either way.
    if (setup_->lConnectionParemeterChanged && engine_->HasConnections()) {
        ShowBox("Configuration parameter has changed. Now it will close all active connection.",
                MessagePrompt::kWarning, false);
        StopCommand();
    }
    // Applied now: a later visit to the setup window that changes nothing drops nothing.
    setup_->lConnectionParemeterChanged = false;
    setup_->LogEvents();
}

void ServerController::StartCommand() {
    const bool direct = setup_->lStaticIP;
    try {
        // The mode is read once, so the error line names the mode that was attempted.
        if (direct)
            engine_->StartAccepting();
        else
            engine_->LoginToServer("");
    } catch (const std::exception& e) {
        const std::string line = std::string(direct ? "Unable to Start Accepting Connection." : "Unable to Login to Server.") +
                                 " " + ErrorNoSpacedDash(DescribeError(e));
        engine_->DisplayEvent(line);
        // Also where a service's journal sees it: a server that cannot take its port keeps
        // running and serves no one.
        std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(), line.c_str());
        std::fflush(stderr);
    }
}

void ServerController::StopCommand() {
    if (setup_->lStaticIP)
        engine_->StopAccepting();
    else
        engine_->LogoutFromServer();
}

bool ServerController::ExitCommand() {
    // Any answer other than Yes leaves everything running and keeps the window open.
    if (ShowBox(std::string("Exiting from Application will close all active connection.") + kCRLF +
                    "Really you want to continue.",
                MessagePrompt::kQuestion, true) != MessagePrompt::kYes)
        return false;
    StopCommand();
    return true;
}

void ServerController::CloseRequest(int reasonCode) {
    if (setup_->lSettingChanged) {
        ShowBox(std::string("Mobile IMEI No. has changed.") + kCRLF + "It will save setting again.",
                MessagePrompt::kInformation, false);
        setup_->SaveSettings();
    }
    // Logged whether or not the settings were saved.
    setup_->AppendLog("Form is unloading by method : " + CloseReasonText(reasonCode));
}

std::string ServerController::CloseReasonText(int reasonCode) {
    switch (reasonCode) {
    case 0: return "The user chose the Close command from the Control menu on the form.";
    case 1: return "The Unload statement is invoked from code.";
    case 2: return "The current Microsoft Windows operating environment session is ending.";
    case 3: return "The Microsoft Windows Task Manager is closing the application.";
    case 4: return "An MDI child form is closing because the MDI form is closing.";
    case 5: return "A form is closing because its owner is closing.";
    // Codes outside 0 to 5 give an empty text, so the log line ends after the colon.
    default: return "";
    }
}

}  // namespace orv
