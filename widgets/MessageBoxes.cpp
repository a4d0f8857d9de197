#include "MessageBoxes.h"

#include <cstdio>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace orv {

namespace {
MessageBoxes::Answerer& CurrentAnswerer() {
    static MessageBoxes::Answerer answerer;
    return answerer;
}
}  // namespace

void MessageBoxes::SetAnswerer(Answerer answerer) { CurrentAnswerer() = std::move(answerer); }
void MessageBoxes::ClearAnswerer() { CurrentAnswerer() = nullptr; }

int mb::DefaultAnswer(int style) {
    const bool second = (style & 0x300) == DefaultButton2;
    switch (style & 0x7) {
    case YesNo: return second ? IdNo : IdYes;
    case OKCancel: return second ? IdCancel : IdOK;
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

bool MessageBoxes::Unattended() { return UnattendedSetting() && !CurrentAnswerer(); }

QString MessageBoxes::ProgramTitle() { return QCoreApplication::applicationName(); }

int MessageBoxes::Show(QWidget* parent, const QString& text, int style, const QString& title) {
    if (CurrentAnswerer()) return CurrentAnswerer()(text, style, title);
    if (Unattended()) {
        const QByteArray line = ((title.isEmpty() ? ProgramTitle() : title) + QStringLiteral(": ") +
                                 QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")))
                                    .toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        return mb::DefaultAnswer(style);
    }

    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? ProgramTitle() : title);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (style & 0x70) {
    case mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case mb::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const bool second = (style & 0x300) == mb::DefaultButton2;
    QPushButton* first = nullptr;
    QPushButton* other = nullptr;
    switch (style & 0x7) {
    case mb::YesNo:
        first = box.addButton(QMessageBox::Yes);
        other = box.addButton(QMessageBox::No);
        box.setEscapeButton(other);
        break;
    case mb::OKCancel:
        first = box.addButton(QMessageBox::Ok);
        other = box.addButton(QMessageBox::Cancel);
        box.setEscapeButton(other);
        break;
    default:
        first = box.addButton(QMessageBox::Ok);
        box.setEscapeButton(first);
        break;
    }
    box.setDefaultButton(second && other ? other : first);
    box.exec();
    // Closing the box without a button counts as its escape button.
    QAbstractButton* clicked = box.clickedButton() ? box.clickedButton() : box.escapeButton();
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return mb::IdYes;
    case QMessageBox::No: return mb::IdNo;
    case QMessageBox::Cancel: return mb::IdCancel;
    default: return mb::IdOK;
    }
}

}  // namespace orv
