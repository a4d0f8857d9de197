#pragma once
#include <string>

namespace orv {

// Where the server engine asks the user something. The window answers with a message box;
// without a window every box gets its default button. Style and answer codes are the
// message-box codes: 16 error, 48 warning, 64 information (OK alone), 292 Yes/No with No as
// default; answers 1 OK, 2 Cancel, 6 Yes, 7 No.
class MessagePrompt {
public:
    static constexpr int kError = 16, kWarning = 48, kInformation = 64, kQuestion = 292;
    static constexpr int kOK = 1, kCancel = 2, kYes = 6, kNo = 7;

    virtual ~MessagePrompt() = default;
    // untitled: the box carries the program's title instead of the window's caption.
    virtual int Show(const std::string& text, int style, bool untitled) = 0;

    // The answer of a box whose user just presses Enter.
    static int DefaultAnswer(int style);
};

}  // namespace orv
