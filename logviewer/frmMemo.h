#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace orv {

// A modal window for one long text, with a caption of the caller's.
class frmMemo : public QDialog {
    Q_OBJECT
public:
    explicit frmMemo(QWidget* parent = nullptr);

    // Shows pMemoText modally and returns when the user closes the window. The text is
    // read-only (and out of the tab order) unless pAllowedEdit; the result is the text as it
    // stands when the window closes.
    static QString GetMemo(QWidget* parent, const QString& pMemoText, const QString& pMemoFieldName = QString(),
                           bool pAllowedEdit = false, bool pFontBold = false);

    QPlainTextEdit* txtMemo() const { return txtMemo_; }

private:
    void SetFormCaption(const QString& text);

    QPlainTextEdit* txtMemo_;
};

}  // namespace orv
