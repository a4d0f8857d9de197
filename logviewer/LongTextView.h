#pragma once
#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// A read-only view of one long text in a fixed-pitch font. It keeps the text once, as UTF-8,
// with the start of every 64th line, and makes and draws only the lines in sight, so that a text
// of millions of lines opens at once and takes little more memory than the text itself. The text can be selected
// with the mouse or the keyboard and copied (Ctrl+C, the context menu).
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LongTextView(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    // Takes the text as it is, UTF-8, without a copy.
    void SetUtf8Text(std::string text);
    QString toPlainText() const { return QString::fromStdString(text_); }
    bool isReadOnly() const { return true; }

    int LineCount() const { return lineCount_; }
    // The text of a line, without its line break.
    QString Line(int line) const;
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Positions are byte offsets into the text; columns count characters within a line.
    qsizetype LineStart(int line) const;
    qsizetype LineEnd(int line) const;
    int LineOf(qsizetype position) const;
    int ColumnOf(qsizetype position) const;
    qsizetype PositionOf(int line, int column) const;
    qsizetype PositionAt(const QPoint& point) const;
    void MoveCursor(qsizetype position, bool keepAnchor);
    void EnsureCursorVisible();
    void UpdateScrollBars();
    int LinesInSight() const;

    std::string text_;
    // Where every kBlock-th line begins in text_ (a text holds under 4 GB); the lines between
    // are found from there, in sight only.
    static constexpr int kBlock = 64;
    std::vector<std::uint32_t> blockStarts_{0};
    int lineCount_ = 1;
    int widestLine_ = 0;                    // characters of the longest line
    qsizetype anchor_ = 0, cursor_ = 0;
    int charWidth_ = 1, lineHeight_ = 1;
};

}  // namespace orv
