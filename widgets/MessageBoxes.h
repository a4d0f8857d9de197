#pragma once
#include <functional>
#include <memory>

#include <QString>

class QMessageBox;
class QWidget;

namespace orv {

// VB's message-box style codes (buttons + icon + default button) and answer codes.
namespace mb {
constexpr int OKOnly = 0, OKCancel = 1, YesNo = 4;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int Warning = OKOnly | Exclamation;            // 48
constexpr int Info = OKOnly | Information;               // 64
constexpr int Error = OKOnly | Critical;                 // 16
constexpr int AskYesNo = YesNo | Question | DefaultButton2;              // 292
constexpr int ConfirmOKCancel = OKCancel | Exclamation | DefaultButton2;  // 305
// Answers
constexpr int IdOK = 1, IdCancel = 2, IdYes = 6, IdNo = 7;
// The answer of a box whose user just presses Enter.
int DefaultAnswer(int style);
}  // namespace mb

// Shows a message box for a style code and returns the answer code of the button chosen.
// Tests replace the dialog with an answerer that sees the text, style and title. A program
// started without a screen (a service, CI) has no one to answer a box: it sets
// SetUnattended(NoScreen()), and each box's title and text then go to the standard error and
// the box takes its default answer at once.
class MessageBoxes {
public:
    using Answerer = std::function<int(const QString& text, int style, const QString& title)>;

    static int Show(QWidget* parent, const QString& text, int style, const QString& title);
    // The box Show runs: its buttons, icon and default button by the style code, and wide
    // enough that a window manager shows its whole title.
    static std::unique_ptr<QMessageBox> Make(QWidget* parent, const QString& text, int style, const QString& title);
    // The title of untitled boxes: the program's title.
    static QString ProgramTitle();

    // Qt's offscreen or minimal platform: nothing is shown to anyone.
    static bool NoScreen();
    static void SetUnattended(bool unattended);
    // True when boxes take their default answer (unattended, and no answerer is set).
    static bool Unattended();

    static void SetAnswerer(Answerer answerer);
    static void ClearAnswerer();
};

}  // namespace orv
