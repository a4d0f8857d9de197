#include "frmMemo.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "logviewer/LongTextView.h"
#include "widgets/Twips.h"

namespace orv {

namespace {
QFont MemoFont() {
    QFont fixed(QStringLiteral("Courier New"), 12);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    return fixed;
}

void SetUpBox(QAbstractScrollArea* box) {
    box->setFont(MemoFont());
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}
}  // namespace

frmMemo::frmMemo(QWidget* parent) : QDialog(parent), txtMemo_(new LongTextView(this)) {
    setWindowTitle(QStringLiteral("Memo Writer"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    resize(TwipsToPixels(11850, this), TwipsToPixels(8235, this));
    setSizeGripEnabled(true);
    SetUpBox(txtMemo_);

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

// An editable text is laid out whole by an editor of its own.
void frmMemo::AllowEdit(const QString& text) {
    txtEdit_ = new QPlainTextEdit(this);
    SetUpBox(txtEdit_);
    txtEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtEdit_->setPlainText(text);
    layout()->replaceWidget(txtMemo_, txtEdit_);
    txtMemo_->hide();
}

QString frmMemo::GetMemo(QWidget* parent, const QString& pMemoText, const QString& pMemoFieldName, bool pAllowedEdit,
                         bool pFontBold) {
    frmMemo memo(parent);
    if (pAllowedEdit)
        memo.AllowEdit(pMemoText);
    else
        memo.txtMemo_->setPlainText(pMemoText);
    return memo.Show(pMemoFieldName, pFontBold);
}

QString frmMemo::GetMemo(QWidget* parent, std::string pMemoText, const QString& pMemoFieldName, bool pAllowedEdit,
                         bool pFontBold) {
    if (pAllowedEdit) return GetMemo(parent, QString::fromStdString(pMemoText), pMemoFieldName, true, pFontBold);
    frmMemo memo(parent);
    memo.txtMemo_->SetUtf8Text(std::move(pMemoText));
    return memo.Show(pMemoFieldName, pFontBold);
}

// Shows the window modally; the edited text as it stands when it closes.
QString frmMemo::Show(const QString& pMemoFieldName, bool pFontBold) {
    QAbstractScrollArea* box = txtEdit_ ? static_cast<QAbstractScrollArea*>(txtEdit_) : txtMemo_;
    // Read-only, it can still be clicked into, to select and copy; Tab passes it by. It has the
    // keyboard when the window opens, so that the keys that scroll, select and copy work at once.
    if (!txtEdit_) txtMemo_->setFocusPolicy(Qt::ClickFocus);
    box->setFocus(Qt::OtherFocusReason);
    SetFormCaption(pMemoFieldName);
    QFont font = box->font();
    font.setBold(pFontBold);
    box->setFont(font);
    exec();
    return txtEdit_ ? txtEdit_->toPlainText() : QString();
}

}  // namespace orv
