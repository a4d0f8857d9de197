#include "frmMemo.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "widgets/Twips.h"

namespace orv {

frmMemo::frmMemo(QWidget* parent) : QDialog(parent), txtMemo_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Memo Writer"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    resize(TwipsToPixels(11850, this), TwipsToPixels(8235, this));
    setSizeGripEnabled(true);

    QFont fixed(QStringLiteral("Courier New"), 12);
    fixed.setStyleHint(QFont::Monospace);
    txtMemo_->setFont(fixed);
    txtMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The text box fills the window but for a thin margin.
    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(30, this);
    layout->setContentsMargins(margin, 0, margin, 2 * margin);
    layout->addWidget(txtMemo_);
}

void frmMemo::SetFormCaption(const QString& text) {
    setWindowTitle(text);
    // Wide enough for the caption to show whole in the title bar.
    const int wanted = static_cast<int>(1.4 * QFontMetrics(font()).horizontalAdvance(text));
    if (wanted > width()) resize(wanted, height());
}

QString frmMemo::GetMemo(QWidget* parent, const QString& pMemoText, const QString& pMemoFieldName, bool pAllowedEdit,
                         bool pFontBold) {
    frmMemo memo(parent);
    memo.txtMemo_->setPlainText(pMemoText);
    memo.SetFormCaption(pMemoFieldName);
    if (!pAllowedEdit) {
        memo.txtMemo_->setReadOnly(true);
        memo.txtMemo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Can still be clicked into, to select and copy; Tab passes it by.
        memo.txtMemo_->setFocusPolicy(Qt::ClickFocus);
    }
    QFont font = memo.txtMemo_->font();
    font.setBold(pFontBold);
    memo.txtMemo_->setFont(font);
    memo.exec();
    return memo.txtMemo_->toPlainText();
}

}  // namespace orv
