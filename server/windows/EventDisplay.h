#pragma once
#include <QPlainTextEdit>
#include <QString>

class QTimer;

namespace orv {

// The server window's event display: the most recent progress lines, newest at the bottom.
// Lines are kept as they come, but laid out in batches: at most once per kLayoutMs, and not
// at all while the window is hidden or minimised (it catches up when shown), so that a busy
// server does not spend its one thread on text layout.
class EventDisplay : public QPlainTextEdit {
    Q_OBJECT
public:
    // Once the display holds more than this many line breaks, each new line drops the oldest.
    static constexpr int kLineBreaksKept = 100;
    static constexpr int kLayoutMs = 100;

    explicit EventDisplay(QWidget* parent = nullptr);

    // Shows one line (the run log is written by whoever hands the line in); a line longer
    // than the run log takes is cut the same way (CutLogLine).
    void DisplayEvent(const QString& text);
    // The display's text with its carriage-return-line-feed line ends.
    const QString& Lines() const { return text_; }
    // Lays out the lines that came since the last layout, when the window can be seen.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CanBeSeen() const;

    QString text_;
    int lineBreaks_ = 0;
    bool stale_ = false;  // text_ holds lines not laid out yet
    QTimer* layoutTimer_;
    QWidget* watchedWindow_ = nullptr;
};

}  // namespace orv
