/*
 * Tests the widget helpers in the order a user meets them: the install-folder check and
 * single-instance lock, the message boxes built from numeric style codes, the tips that show the
 * full text of a cut table cell, and the table model that edits an XArray in place. Every test but
 * the ProgramGuard ones relies on the QApplication made by main, which App only touches. A modal
 * box is inspected by a zero-delay timer whose lambda runs inside the box's own event loop and
 * rejects it, so the blocking Show call can return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTemporaryDir>
#include <QTimer>

#include "widgets/CellTips.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ProgramGuard.h"
#include "widgets/XArrayModel.h"

using namespace orv;

namespace {
// The application object of the test program, made by its main.
QApplication& App() { return *qApp; }
}  // namespace

// A path passes only when its last two folders match, ignoring case and a trailing separator; a
// longer or prefixed folder name, or a single folder, fails.
TEST(ProgramGuard, InstallFolderIsTheLastTwoFoldersIgnoringCase) {
    struct Case { const char* path; bool ok; };
    const Case cases[] = {
        {"/opt/KESTROVALE/OrvandelMobileClient", true},
        {"C:\\Kestrovale\\orvandelmobileclient", true},
        {"/opt/kestrovale/OrvandelMobileClient/", true},
        {"C:\\KESTROVALE\\OrvandelMobileClient2", false},
        {"/opt/XKESTROVALE/OrvandelMobileClient", false},
        {"OrvandelMobileClient", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramGuard::IsInstallFolder(c.path), c.ok) << c.path;
}

// Locks are kept per name in the same folder: the second guard is refused while the first holds
// the lock, a different name gets its own lock, and destroying the first guard frees the lock for
// the second.
TEST(ProgramGuard, SecondInstanceIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    auto first = std::make_unique<ProgramGuard>();
    ProgramGuard second;
    EXPECT_TRUE(first->TryLockSingleInstance(dir.path(), "OrvandelMobileClient"));
    EXPECT_FALSE(second.TryLockSingleInstance(dir.path(), "OrvandelMobileClient"));
    ProgramGuard viewer;  // another program has a lock of its own
    EXPECT_TRUE(viewer.TryLockSingleInstance(dir.path(), "OrvandelMobileLog"));
    first.reset();
    EXPECT_TRUE(second.TryLockSingleInstance(dir.path(), "OrvandelMobileClient"));
}

TEST(MessageBoxes, StyleCodesMapToButtonsIconsAndDefaults) {
    App();
    struct Case { int style; QMessageBox::Icon icon; int buttons; QMessageBox::StandardButton def; int escAnswer; };
    const Case cases[] = {
        {16, QMessageBox::Critical, 1, QMessageBox::Ok, mb::IdOK},
        {48, QMessageBox::Warning, 1, QMessageBox::Ok, mb::IdOK},
        {64, QMessageBox::Information, 1, QMessageBox::Ok, mb::IdOK},
        {292, QMessageBox::Question, 2, QMessageBox::No, mb::IdNo},
        {305, QMessageBox::Warning, 2, QMessageBox::Cancel, mb::IdCancel},
    };
    for (const auto& c : cases) {
        // The timer fires once Show's modal loop spins, so c, captured by reference, is still the
        // current case; reject counts as Escape, and Show must then return escAnswer.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->buttons().size(), c.buttons);
            EXPECT_EQ(box->standardButton(box->defaultButton()), c.def);
            EXPECT_EQ(box->windowTitle(), "Title");
            box->reject();  // Escape chooses the safe answer
        });
        EXPECT_EQ(MessageBoxes::Show(nullptr, "text", c.style, "Title"), c.escAnswer) << c.style;
    }
    // No timer is set for the next call, so Show has to take its answer from the answerer without
    // waiting on a box; ClearAnswerer restores real boxes for later tests.
    MessageBoxes::SetAnswerer([](const QString& text, int style, const QString&) {
        return text == "ask" && style == 292 ? mb::IdYes : mb::IdOK;
    });
    EXPECT_EQ(MessageBoxes::Show(nullptr, "ask", 292, {}), mb::IdYes);
    MessageBoxes::ClearAnswerer();
}

TEST(MessageBoxes, WideEnoughForTheirTitle) {
    App();
    const QString title = "Orvandel Mobile Client Setup (1.0.0)";
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        // The title is measured in bold, and the box is expected to be at least 100 pixels wider
        // than that.
        needed = QFontMetrics(bold).horizontalAdvance(title);
        width = box->width();
        box->reject();
    });
    MessageBoxes::Show(nullptr, "OK.", mb::Warning, title);
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed + 100);  // the title and the window manager's buttons beside it
}

// A cell whose text is cut shows it whole as a tip; a cell shown whole has none.
TEST(CellTips, TheWholeTextOfACutCell) {
    App();
    XArray table(0, 1, 0, 0);
    const QString path = "D:\\Data\\Main\\ALPHA|D:\\Data\\Main\\BETA";
    table(0, 0) = path.toStdString();
    table(1, 0) = "C1";
    QTableView view;
    XArrayModel model(&table, {{0, "Folder", XArrayModel::Kind::Text, false}});
    view.setModel(&model);
    new CellTips(&view);
    // At 80 pixels the long path is cut but "C1" is not; widening the column to the path's advance
    // plus 20 shows the path whole, so its tip then disappears.
    view.setColumnWidth(0, 80);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto hide = [] {
        QToolTip::hideText();
        return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
    };
    // Any earlier tip is hidden first, so a tip left over from a previous probe is not read as a
    // new one; a ToolTip help event is then sent to the centre of the cell.
    auto tipAt = [&](int row) {
        EXPECT_TRUE(hide());
        const QRect cell = view.visualRect(model.index(row, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), view.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), path);
    EXPECT_EQ(tipAt(1), "");
    view.setColumnWidth(0, view.fontMetrics().horizontalAdvance(path) + 20);
    EXPECT_EQ(tipAt(0), "");
    EXPECT_TRUE(hide());
}

TEST(XArrayModel, EditsReachTheTableInPlace) {
    App();
    XArray t(0, 1, 0, 2);
    t(0, 0) = "9800000001";
    t(0, 1) = true;
    t(1, 2) = Variant::Date(DateSerial(2024, 4, 1));
    XArrayModel m(&t, {{0, "Mobile No", XArrayModel::Kind::Text, true},
                       {1, "Locked", XArrayModel::Kind::Check, true},
                       {2, "Date", XArrayModel::Kind::Date, false}});
    // The add-new row is an extra empty row after the table's two rows, so rowCount is 3; setting
    // data on it grows the table from 2 rows to 3.
    m.SetAddNewRow(true);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), "9800000001");  // numbers held as text stay text
    EXPECT_EQ(m.data(m.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(1, 2), Qt::DisplayRole).toString(), "01/04/2024");
    int updates = 0;
    QObject::connect(&m, &XArrayModel::cellUpdated, [&] { ++updates; });
    EXPECT_TRUE(m.setData(m.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(t(0, 1).ToBool());
    EXPECT_FALSE(m.setData(m.index(1, 2), "x", Qt::EditRole));  // read-only column
    EXPECT_TRUE(m.setData(m.index(2, 0), "9800000003", Qt::EditRole));  // the add-new row
    EXPECT_EQ(t.Count(1), 3);
    EXPECT_EQ(t(2, 0).ToText(), "9800000003");
    // Only the two edits that were accepted emit cellUpdated; the refused edit to the read-only
    // column emits nothing.
    EXPECT_EQ(updates, 2);
    // Removing row 0 shifts the later rows up, so row 0 now holds the old row 1, whose first
    // column is empty, and the count drops to 2.
    EXPECT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(t(0, 0).ToText(), "");
    EXPECT_EQ(t.Count(1), 2);
}
