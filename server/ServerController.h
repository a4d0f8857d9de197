#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

namespace orv {

class Clock;
class MessagePrompt;
class MobileAppVersion;
class ServerEngine;
class clsSetup;

// The server window's start-up, settings application, commands and close, without the
// window: it owns the settings-and-log object and the engine, and tells the window what to
// show through signals and the message prompt.
//
// The window: creates it, hands it a MessagePrompt (every box of the engine and of the
// settings object comes through it), shows Engine().EventDisplayed lines, calls Activate()
// on its first activation, the commands from its buttons, ApplySettings() after the setup
// window closes and CloseRequest() when it closes.
class ServerController : public QObject {
    Q_OBJECT
public:
    explicit ServerController(const std::string& programFolder, std::shared_ptr<const Clock> clock = nullptr,
                              QObject* parent = nullptr);
    ~ServerController() override;

    clsSetup& Setup() { return *setup_; }
    ServerEngine& Engine() { return *engine_; }
    void SetPrompt(MessagePrompt* prompt);

    // Test mode: handed to every request processor; fixed for the life of the program.
    void SetTestingMode(bool on);
    bool TestingMode() const;
    // True when "/TestMode" stands anywhere in the command line, in any case.
    static bool HasTestModeSwitch(const QStringList& arguments);

    bool lActivated = false;
    // The loads, ApplySettings, the app versions and the optional automatic start. Ends in
    // Activated, or in UnloadRequested when a step failed (after its message).
    void Activate();
    void ApplySettings();

    // The window's commands: start and stop in the mode the settings hold now; exit asks,
    // stops, and returns whether the window should close.
    void StartCommand();
    void StopCommand();
    bool ExitCommand();

    // The close of the window (never refused): saves a changed setting, logs the reason.
    void CloseRequest(int reasonCode);
    static std::string CloseReasonText(int reasonCode);

    // Where the app versions are downloaded from (the program's INI file).
    const QString& AppVersionBaseUrl() const { return appVersionBaseUrl_; }

signals:
    // The start and stop buttons: enabled, and captions for direct (true) or relay mode.
    void CommandsChanged(bool enabled, bool staticIP);
    void MinimizeRequested();
    void UnloadRequested();
    void Activated();

private:
    void OnVersionsFetched(const QString& errorText);
    int ShowBox(const std::string& text, int style, bool untitled);

    std::string programFolder_;
    QString appVersionBaseUrl_;
    std::string waitingBoundProblem_;  // the INI file's bound, when it is not one: said once
    std::unique_ptr<clsSetup> setup_;
    ServerEngine* engine_;
    MobileAppVersion* versions_;
    bool activating_ = false;
};

}  // namespace orv
