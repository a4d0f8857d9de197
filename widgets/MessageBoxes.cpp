/*
 * Shows message boxes from VB-style codes and maps the chosen button back to an answer code. Show
 * first hands the call to a test answerer when one is set; when unattended it prints the box to
 * standard error and returns the default answer. Otherwise Make builds a QMessageBox whose icon,
 * buttons and default button come from bit fields of the style, and Show runs it modally. The
 * answerer and the unattended flag are function-local statics shared by every call.
 */
#include "MessageBoxes.h"

#include <cstdio>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace orv {

namespace {
// The title bar's window icon, buttons and margins.
constexpr int kTitleBarRoom = 128;

// Made on first use; an empty function means no answerer is set.
MessageBoxes::Answerer& CurrentAnswerer() {
    static MessageBoxes::Answerer answerer;
    return answerer;
}
}  // namespace

void MessageBoxes::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }
void MessageBoxes::ClearAnswerer() { CurrentAnswerer() = nullptr; }

int mb::DefaultAnswer(int style) {
    // Bits 0x300 pick the default button, bits 0x7 the button set: AskYesNo, 292 = 4 + 32 + 256,
    // gives YesNo with DefaultButton2, so IdNo.
    const bool second = (style & 0x300) == DefaultButton2;
    switch (style & 0x7) {
    case YesNo: return second ? IdNo : IdYes;
    case OKCancel: return second ? IdCancel : IdOK;
    // Every other button code, OKOnly included, answers IdOK.
    default: return IdOK;
    }
}

static bool& UnattendedSetting() {
    static bool unattended = false;
    return unattended;
}

bool MessageBoxes::NoScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void MessageBoxes::SetUnattended(bool unattended) { UnattendedSetting() = unattended; }

// A set answerer wins over the unattended setting, so tests still see each box.
bool MessageBoxes::Unattended() { return UnattendedSetting() && !CurrentAnswerer(); }

QString MessageBoxes::ProgramTitle() { return QCoreApplication::applicationName(); }

std::unique_ptr<QMessageBox> MessageBoxes::Make(QWidget* parent, const QString& text, int style,
                                                const QString& title) {
    auto box = std::make_unique<QMessageBox>(parent);
    const QString caption = title.isEmpty() ? ProgramTitle() : title;
    box->setWindowTitle(caption);
    // Each CRLF becomes one newline, so it breaks a single line.
    box->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // A path or a number in the text can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Bits 0x70 pick the icon; Exclamation maps to Qt's Warning icon and any other value to no
    // icon.
    switch (style & 0x70) {
    case mb::Critical: box->setIcon(QMessageBox::Critical); break;
    case mb::Question: box->setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case mb::Information: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    const bool second = (style & 0x300) == mb::DefaultButton2;
    QPushButton* first = nullptr;
    QPushButton* other = nullptr;
    switch (style & 0x7) {
    case mb::YesNo:
        first = box->addButton(QMessageBox::Yes);
        other = box->addButton(QMessageBox::No);
        // Escape gives the second button, No or Cancel; with OK alone, Escape gives OK.
        box->setEscapeButton(other);
        break;
    case mb::OKCancel:
        first = box->addButton(QMessageBox::Ok);
        other = box->addButton(QMessageBox::Cancel);
        box->setEscapeButton(other);
        break;
    default:
        first = box->addButton(QMessageBox::Ok);
        box->setEscapeButton(first);
        break;
    }
    // DefaultButton2 on a one-button box falls back to the first button.
    box->setDefaultButton(second && other ? other : first);

    // The box sizes itself to its text; the window manager writes the title in a bold font
    // between its icon and its buttons. A row of that width in the box's layout keeps it whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        QFont bold = box->font();
        bold.setBold(true);
        // A caption 200 pixels wide in bold gives a 328-pixel spacer, added as a new last row
        // spanning all columns.
        const int width = QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoom;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

int MessageBoxes::Show(QWidget* parent, const QString& text, int style, const QString& title) {
    if (CurrentAnswerer()) return CurrentAnswerer()(text, style, title);
    if (Unattended()) {
        // Title and text on one line: CRLFs become spaces, while lone newlines are kept.
        const QByteArray line = ((title.isEmpty() ? ProgramTitle() : title) + QStringLiteral(": ") +
                                 QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")))
                                    .toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        return mb::DefaultAnswer(style);
    }

    std::unique_ptr<QMessageBox> made = Make(parent, text, style, title);
    QMessageBox& box = *made;
    // A box that comes up during the window's work (BusyCursor) waits for the user: the
    // ordinary cursor over it.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Only while some override is active: an arrow override is pushed and popped around the box,
    // leaving the outer one in place.
    if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    box.exec();
    if (busy) QGuiApplication::restoreOverrideCursor();
    // Closing the box without a button counts as its escape button.
    QAbstractButton* clicked = box.clickedButton() ? box.clickedButton() : box.escapeButton();
    // Any button that is not Yes, No or Cancel, Ok included, answers IdOK.
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return mb::IdYes;
    case QMessageBox::No: return mb::IdNo;
    case QMessageBox::Cancel: return mb::IdCancel;
    default: return mb::IdOK;
    }
}

}  // namespace orv
