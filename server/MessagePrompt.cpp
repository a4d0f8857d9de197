/*
 * Picks the answer a message box gives on Enter, from its style code alone.
 */
#include "MessagePrompt.h"

namespace orv {

int MessagePrompt::DefaultAnswer(int style) {
    const int buttons = style & 0xF;
    // Style 292 is 0x124: buttons 4 and bits 0x100, so No.
    const bool second = (style & 0x300) == 0x100;
    switch (buttons) {
    case 1: return second ? kCancel : kOK;  // OK, Cancel
    case 4: return second ? kNo : kYes;     // Yes, No
    default: return kOK;
    }
}

}  // namespace orv
