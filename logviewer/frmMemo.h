#pragma once
#include <QDialog>
#include <QString>

#include <string>

class QPlainTextEdit;

namespace orv {

class LongTextView;

// A modal window for one long text, with a caption of the caller's.
class frmMemo : public QDialog {
    Q_OBJECT
public:
    explicit frmMemo(QWidget* parent = nullptr);

    // Shows pMemoText modally and returns when the user closes the window. The text is
    // read-only (and out of the tab order) unless pAllowedEdit; the result is the edited text as
    // it stands when the window closes, and the empty text for a read-only one.
    static QString GetMemo(QWidget* parent, const QString& pMemoText, const QString& pMemoFieldName = QString(),
                           bool pAllowedEdit = false, bool pFontBold = false);
    // The same for a text in UTF-8, which a read-only window keeps as it is: no copy of a text
    // of many megabytes is made.
    static QString GetMemo(QWidget* parent, std::string pMemoText, const QString& pMemoFieldName = QString(),
                           bool pAllowedEdit = false, bool pFontBold = false);

    // The text box: a view that lays out only the lines in sight, so that an answer of
    // millions of lines opens at once.
    LongTextView* txtMemo() const { return txtMemo_; }
    // The box that takes the text's place when editing is allowed; null otherwise.
    QPlainTextEdit* txtEdit() const { return txtEdit_; }

private:
    void SetFormCaption(const QString& text);
    void AllowEdit(const QString& text);
    QString Show(const QString& pMemoFieldName, bool pFontBold);

    LongTextView* txtMemo_;
    QPlainTextEdit* txtEdit_ = nullptr;
};

}  // namespace orv
