#pragma once
#include <QPlainTextEdit>
#include <QString>

#include <deque>
#include <string>

class QTimer;

namespace orv {

// The server window's event display: the most recent progress lines, newest at the bottom.
// Lines are kept as they come, as text, and turned into the display's own text only when laid
// out: in batches, at most once per kLayoutMs, and not at all while the window is hidden or
// minimised (it catches up when shown), so that a busy server does not spend its one thread
// on the display.
class EventDisplay : public QPlainTextEdit {
    Q_OBJECT
public:
    // Once the display holds more than this many line breaks, each new line drops the oldest.
    static constexpr int kLineBreaksKept = 100;
    static constexpr int kLayoutMs = 100;

    explicit EventDisplay(QWidget* parent = nullptr);

    // Shows one line (the run log is written by whoever hands the line in); a line longer
    // than the run log takes is cut the same way (CutLogLine).
    void DisplayEvent(const std::string& text);
    // The display's text with its carriage-return-line-feed line ends.
    const QString& Lines() const;
    // Lays out the lines that came since the last layout, when the window can be seen.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CanBeSeen() const;
    void Keep(std::string_view line, bool dropOldest);
    // The kept lines, each followed by lineEnd.
    QString Joined(QStringView lineEnd) const;

    std::deque<std::string> lines_;  // one each line break of the text, without it
    mutable QString text_;           // Lines(), made when asked for
    mutable bool textMade_ = true;
    bool stale_ = false;  // lines_ holds lines not laid out yet
    QTimer* layoutTimer_;
    QWidget* watchedWindow_ = nullptr;
    bool atEnd_ = true;  // the newest line is in sight
};

}  // namespace orv
