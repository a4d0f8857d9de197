#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "widgets/MessageBoxes.h"
#include "widgets/ProgramGuard.h"
#include "widgets/XArrayModel.h"

using namespace orv;

namespace {
QApplication& App() {
    static int argc = 1;
    static char name[] = "OrvandelMobileClient";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
}  // namespace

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
    MessageBoxes::SetAnswerer([](const QString& text, int style, const QString&) {
        return text == "ask" && style == 292 ? mb::IdYes : mb::IdOK;
    });
    EXPECT_EQ(MessageBoxes::Show(nullptr, "ask", 292, {}), mb::IdYes);
    MessageBoxes::ClearAnswerer();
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
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(t(0, 0).ToText(), "");
    EXPECT_EQ(t.Count(1), 2);
}
