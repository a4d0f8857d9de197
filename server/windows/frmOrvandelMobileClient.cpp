/*
 * Builds the main window, creates the server controller in Load and wires its signals to the event
 * display and the buttons, then activates the controller once the window is first shown. Button
 * clicks are forwarded to the controller; the settings command wraps the modal setup dialog
 * between the engine's begin and end of a settings edit, then applies the settings. Every close,
 * whether from the close box, from code or from the platform, ends in closeEvent, which passes one
 * reason code to the controller's close request at most once. Load must run before the window is
 * shown, since showEvent does nothing without a controller.
 */
#include "frmOrvandelMobileClient.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "EventDisplay.h"
#include "server/ServerController.h"
#include "server/ServerEngine.h"
#include "frmMobileClientSetup.h"
#include "setup/clsSetup.h"
#include "widgets/KeyboardButtons.h"
#include "widgets/MessageBoxes.h"

namespace orv {

frmOrvandelMobileClient::frmOrvandelMobileClient(const QString& programFolder, const QStringList& arguments,
                                                 std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), programFolder_(programFolder), arguments_(arguments), clock_(std::move(clock)) {
    setWindowTitle(InitialCaption());
    BuildControls();
}

frmOrvandelMobileClient::~frmOrvandelMobileClient() = default;

void frmOrvandelMobileClient::BuildControls() {
    struct Initial {
        const char* caption;
        const char* tip;
    };
    const Initial initial[] = {
        {"Exit", "Click to Exit from Application."},
        {"Login to Server", "Click to Login to Server."},
        {"Logout from Server", "Click to Logout from Server."},
        {"Change Setting", "Click to Change Setting."},
    };
    for (int i = 0; i < 4; ++i) {
        cmdCommand[i] = new QPushButton(initial[i].caption, this);
        cmdCommand[i]->setObjectName(QStringLiteral("cmdCommand%1").arg(i));
        cmdCommand[i]->setToolTip(initial[i].tip);
        // Each button is as wide as the longest caption plus a margin, so the captions
        // SetCommandCaptions swaps in fit without resizing the row.
        cmdCommand[i]->setMinimumWidth(cmdCommand[i]->fontMetrics().horizontalAdvance("Logout from Server") + 32);
        // The index is captured by value, so each button reports its own position to
        // cmdCommand_Click.
        connect(cmdCommand[i], &QPushButton::clicked, this, [this, i] { cmdCommand_Click(i); });
        KeyboardButtons::PressOnEnter(cmdCommand[i]);
    }
    Text0 = new EventDisplay(this);
    Text0->setObjectName(QStringLiteral("Text0"));
    Text0->setToolTip("Display Progress of communication with server for mobiles.");
    Text0->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QHBoxLayout;
    // Exit is placed last, after the stretch, at the right edge; the tab order set below follows
    // this visual order.
    buttons->addWidget(cmdCommand[1]);
    buttons->addWidget(cmdCommand[2]);
    buttons->addWidget(cmdCommand[3]);
    buttons->addStretch(1);
    buttons->addWidget(cmdCommand[0]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text0, 1);
    layout->addLayout(buttons);

    setTabOrder(cmdCommand[1], cmdCommand[2]);
    setTabOrder(cmdCommand[2], cmdCommand[3]);
    setTabOrder(cmdCommand[3], cmdCommand[0]);
    setTabOrder(cmdCommand[0], Text0);
    resize(980, 520);  // room for a whole progress line
}

// ---- Load ----

bool frmOrvandelMobileClient::Load() {
    // The controller first exists here, not in the constructor; lTestingMode and closeEvent check
    // for it, and showEvent needs it before queuing the activation.
    controller_ = std::make_unique<ServerController>(programFolder_.toStdString(), clock_);
    controller_->SetPrompt(this);
    connect(&controller_->Engine(), &ServerEngine::EventDisplayed, Text0, &EventDisplay::DisplayEvent);
    connect(controller_.get(), &ServerController::CommandsChanged, this, [this](bool enabled, bool staticIP) {
        EnableCommands(enabled);
        SetCommandCaptions(staticIP);
    });
    connect(controller_.get(), &ServerController::MinimizeRequested, this, [this] { showMinimized(); });
    connect(controller_.get(), &ServerController::UnloadRequested, this, [this] {
        // An unload requested before the controller has activated counts as a failed start-up, so
        // ExitCode returns 1.
        if (!controller_->lActivated) exitCode_ = 1;
        UnloadForm();
    });

    // Both checks run after the signals are connected; each failure shows its reason, sets exit
    // code 1 and returns false.
    if (!guard_.TryLockSingleInstance(programFolder_, QCoreApplication::applicationName())) {
        Show("Orvandel Mobile Client is already running.", mb::Warning, false);
        exitCode_ = 1;
        return false;
    }
    if (!ProgramGuard::IsInstallFolder(programFolder_)) {
        Show("Application must be in KESTROVALE\\OrvandelMobileClient Folder.", mb::Warning, true);
        exitCode_ = 1;
        return false;
    }
    controller_->SetTestingMode(ServerController::HasTestModeSwitch(arguments_));
    return true;
}

// False before Load as well as when test mode is off.
bool frmOrvandelMobileClient::lTestingMode() const { return controller_ && controller_->TestingMode(); }

// ---- First activation ----

void frmOrvandelMobileClient::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The activation is queued only once per window, however often it is shown again.
    if (activationQueued_ || !controller_) return;
    activationQueued_ = true;
    // Once the window is up, so that the start-up's boxes come over it.
    QMetaObject::invokeMethod(this, &frmOrvandelMobileClient::Form_Activate, Qt::QueuedConnection);
}

void frmOrvandelMobileClient::Form_Activate() {
    // Guards against activating a controller that is already active.
    if (controller_->lActivated) return;
    const QString version = QCoreApplication::applicationVersion();
    // The version is appended only once, e.g. "Orvandel Mobile Client" with version "1.2" becomes
    // "... (1.2)"; the case-insensitive check stops a repeat.
    if (!windowTitle().contains(version, Qt::CaseInsensitive)) setWindowTitle(windowTitle() + " (" + version + ")");
    controller_->Activate();
}

// ---- Commands ----

void frmOrvandelMobileClient::EnableCommands(bool enabled) {
    // Only start and stop follow the controller's state; exit and settings stay enabled.
    cmdCommand[1]->setEnabled(enabled);
    cmdCommand[2]->setEnabled(enabled);
}

void frmOrvandelMobileClient::SetCommandCaptions(bool staticIP) {
    if (staticIP) {
        cmdCommand[1]->setText("Start Accepting");
        cmdCommand[1]->setToolTip("Click to Start Accepting incoming connection.");
        cmdCommand[2]->setText("Stop Accepting");
        cmdCommand[2]->setToolTip("Click to Stop Accepting incoming connection.");
    } else {
        cmdCommand[1]->setText("Login to Server");
        cmdCommand[1]->setToolTip("Click to Login to Server.");
        cmdCommand[2]->setText("Logout from Server");
        cmdCommand[2]->setToolTip("Click to Logout from Server.");
    }
}

void frmOrvandelMobileClient::cmdCommand_Click(int index) {
    switch (index) {
    case 0:
        if (controller_->ExitCommand()) UnloadForm();
        break;
    case 1: controller_->StartCommand(); break;
    case 2: controller_->StopCommand(); break;
    default:
        // GetSetting blocks until the dialog closes, so the edit brackets exactly the dialog's
        // life and ApplySettings sees the final settings, saved or reloaded.
        controller_->Engine().BeginSettingsEdit();
        frmMobileClientSetup::GetSetting(controller_->Setup(), this);
        controller_->Engine().EndSettingsEdit();
        controller_->ApplySettings();
        break;
    }
}

// ---- Message boxes of the engine and the settings object ----

int frmOrvandelMobileClient::Show(const std::string& text, int style, bool untitled) {
    // A box no one can answer is kept in the run log beside the standard error.
    if (MessageBoxes::Unattended() && controller_) controller_->Setup().AppendLog(text);
    // The box goes over the topmost modal dialog, such as the setup dialog, when one is open,
    // otherwise over this window.
    QWidget* over = QApplication::activeModalWidget();
    return MessageBoxes::Show(over ? over : this, QString::fromStdString(text), style,
                              untitled ? QString() : windowTitle());
}

// ---- Closing ----

void frmOrvandelMobileClient::UnloadForm() {
    // Reason 1 marks a close from code, so closeEvent does not take it for the close box.
    closeReason_ = 1;
    close();
}

void frmOrvandelMobileClient::CloseFor(int reasonCode) {
    closeReason_ = reasonCode;
    // Dialogs and boxes end with their escape answer; the window closes once their handlers
    // have returned.
    QWidget* last = nullptr;
    // Open dialogs are rejected from the top down; the loop stops at a modal widget that is not a
    // QDialog, or at one still active after done, which would otherwise loop forever.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || dialog == last) break;
        last = dialog;
        dialog->done(QDialog::Rejected);
    }
    QMetaObject::invokeMethod(
        this, [this, reasonCode] {
            closeReason_ = reasonCode;
            close();
        },
        Qt::QueuedConnection);
}

void frmOrvandelMobileClient::closeEvent(QCloseEvent* event) {
    // A close the window system sends is the user's close box; one from code names its reason.
    const int reason = closeReason_ >= 0 ? closeReason_ : (event->spontaneous() ? 0 : 1);
    closeReason_ = -1;
    // The event is always accepted; unloaded_ makes CloseRequest run at most once even if close
    // events repeat.
    event->accept();
    if (unloaded_ || !controller_) return;
    unloaded_ = true;
    controller_->CloseRequest(reason);
}

}  // namespace orv
