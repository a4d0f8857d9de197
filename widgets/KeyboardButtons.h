#pragma once
#include <QObject>

class QAbstractButton;

namespace orv {

// Enter (either key) on a button that has the focus presses it, as Space does. Qt leaves Enter
// to a dialog's default button and does nothing with it in a plain window.
class KeyboardButtons : public QObject {
    Q_OBJECT
public:
    // The filter lives as long as the button.
    static void PressOnEnter(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace orv
