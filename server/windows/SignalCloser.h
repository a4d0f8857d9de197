#pragma once
#include <QObject>

class QSocketNotifier;

namespace orv {

// Turns the signals that end a process (SIGTERM, SIGINT, SIGHUP) into an orderly close of the
// main window, so that a changed setting is saved and the close is logged. One per program.
class SignalCloser : public QObject {
    Q_OBJECT
public:
    explicit SignalCloser(QObject* parent = nullptr);
    ~SignalCloser() override;

    // The window's close reason for a signal: 2 the session ends (SIGHUP), 3 the process is
    // told to end (SIGTERM, SIGINT).
    static int ReasonCode(int signalNumber);

signals:
    void CloseRequested(int reasonCode);

private:
    void OnSignal();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orv
