#pragma once
#include <array>
#include <memory>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "server/MessagePrompt.h"
#include "widgets/ProgramGuard.h"

class QPushButton;

namespace orv {

class Clock;
class EventDisplay;
class ServerController;

// The server's main window: four commands, the event display, and the program's start-up
// and close. What is not drawing (loads, modes, connections, the saving at close) is the
// controller's; the window shows, asks and forwards.
class frmOrvandelMobileClient : public QWidget, private MessagePrompt {
    Q_OBJECT
public:
    // programFolder: the executable's folder; arguments: the command line without the program.
    frmOrvandelMobileClient(const QString& programFolder, const QStringList& arguments,
                            std::shared_ptr<const Clock> clock = nullptr, QWidget* parent = nullptr);
    ~frmOrvandelMobileClient() override;

    // The load: single instance, install folder, test mode. False when the program must end
    // (the reason has been shown).
    bool Load();

    ServerController& Controller() { return *controller_; }
    bool lTestingMode() const;

    // The click of button 0 exit, 1 start, 2 stop, 3 change settings.
    void cmdCommand_Click(int index);
    // Closes the window from code.
    void UnloadForm();
    // Closes the window for a reason the platform gives: 2 the session ends, 3 the process
    // was told to end. Open dialogs are closed first.
    void CloseFor(int reasonCode);
    // 0, or 1 when the start-up failed and the program ends without having run.
    int ExitCode() const { return exitCode_; }

    static QString InitialCaption() { return QStringLiteral("Orvandel Mobile Client"); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int Show(const std::string& text, int style, bool untitled) override;
    void BuildControls();
    void Form_Activate();
    void EnableCommands(bool enabled);
    void SetCommandCaptions(bool staticIP);

    QString programFolder_;
    QStringList arguments_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<ServerController> controller_;
    ProgramGuard guard_;

    std::array<QPushButton*, 4> cmdCommand{};
    EventDisplay* Text0 = nullptr;

    bool activationQueued_ = false;
    int closeReason_ = -1;  // the reason of a close asked for by code or the platform
    int exitCode_ = 0;
    bool unloaded_ = false;
};

}  // namespace orv
