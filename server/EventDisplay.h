#pragma once
#include <QPlainTextEdit>
#include <QString>

namespace orv {

// The server window's event display: the most recent progress lines, newest at the bottom.
class EventDisplay : public QPlainTextEdit {
    Q_OBJECT
public:
    // Once the display holds more than this many line breaks, each new line drops the oldest.
    static constexpr int kLineBreaksKept = 100;

    explicit EventDisplay(QWidget* parent = nullptr);

    // Shows one line (the run log is written by whoever hands the line in).
    void DisplayEvent(const QString& text);
    // The display's text with its carriage-return-line-feed line ends.
    const QString& Lines() const { return text_; }

private:
    QString text_;
};

}  // namespace orv
