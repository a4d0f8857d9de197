#pragma once
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "logviewer/DateBox.h"
#include "logviewer/FilterHeader.h"
#include "logviewer/SortImages.h"
#include "logviewer/frmOrvandelMobileLog.h"
#include "tests/setup/SetupFixture.h"
#include "widgets/MessageBoxes.h"
#include "logviewer/LogGridModel.h"
#include "widgets/XArrayModel.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(", ").toStdString() << '}';
}

namespace orv::test {

// A message box as the window showed it.
struct Box {
    QString text;
    int style;
    QString title;
};

// An installation with the package's files and the request-log template; today is 6 May 2024.
// Requests are stored by a server-side settings object, as the server does.
class ViewerFixture : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        WriteLocations({"D:\\Data"});
        WriteCompanyList("");
        WriteLogTemplate();
        WriteServerSettings();
        MessageBoxes::SetAnswerer([this](const QString& text, int style, const QString& title) {
            boxes_.push_back({text, style, title});
            return mb::IdOK;
        });
    }
    void TearDown() override {
        form_.reset();
        MessageBoxes::ClearAnswerer();
    }

    // The settings file as the server's setup window saves it, with its own members.
    void WriteServerSettings() {
        clsSetup server(program_, clsSetup::Build::Server, clock_);
        ASSERT_TRUE(server.GetLocations());
        server.lAutoStart = true;
        server.cBlockIPs = "10.1.1.";
        server.cDongleNo = "D-17";
        ASSERT_TRUE(server.SaveSettings(false));
    }

    // Loads the window and lets its first activation run, as the program does.
    bool Start() {
        form_ = std::make_unique<frmOrvandelMobileLog>(program_, clock_);
        if (!form_->Form_Load()) return false;
        form_->show();
        QCoreApplication::processEvents();
        return form_->lActivated;
    }

    std::int32_t Store(const DateParts& when, const std::string& action, const std::string& mobile,
                       const char* answer) {
        if (!server_) {
            server_ = std::make_unique<clsSetup>(program_, clsSetup::Build::Server, clock_);
            EXPECT_TRUE(server_->CheckLogData());
        }
        const double now = clock_->Now();
        clock_->Set(MakeDate(when));
        const std::int32_t id = server_->InsertRequest(
            "10.0.0." + mobile,
            R"({"Action":")" + action + R"(","MobileNo":")" + mobile + R"(","UserID":"u","Password":"pw"}<EOF>)");
        if (answer) server_->UpdateRequest(id, std::string(answer) + "<EOF>");
        clock_->Set(now);
        return id;
    }

    void SetRange(const QDate& start, const QDate& last) {
        form_->TDBDate(0)->setDate(start);
        form_->TDBDate(1)->setDate(last);
    }
    void GetLogData() { QTest::mouseClick(form_->cmdCommand(1), Qt::LeftButton); }

    QTableView* Grid() const { return form_->TDBGrid(); }
    FilterHeader* Bar() const { return form_->FilterBar(); }
    LogGridModel* Model() const { return form_->GridModel(); }

    // What the grid shows in a column, top to bottom.
    QStringList Shown(int column) const {
        QStringList out;
        for (int r = 0; r < Model()->rowCount(); ++r) out << Model()->index(r, column).data().toString();
        return out;
    }
    // The column whose heading shows the arrow, and which arrow: "asc"/"desc"; -1 when none.
    std::pair<int, QString> Arrow() const {
        for (int c = 0; c < Model()->columnCount(); ++c) {
            if (!Model()->HasHeaderIcon(c)) continue;
            const QIcon icon = Model()->headerData(c, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
            const bool asc = icon.pixmap(16).toImage() == SortImages().Image("ImgSortAsc").pixmap(16).toImage();
            return {c, asc ? "asc" : "desc"};
        }
        return {-1, {}};
    }

    void ClickHeading(int column) {
        QHeaderView* h = Bar();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, Bar()->HeadingHeight() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    void TypeFilter(int column, const QString& text) {
        QLineEdit* box = Bar()->FilterBox(column);
        box->setFocus();
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
    }
    // Waits for the filter timer to run out (it applies the filter).
    void AwaitFilter() {
        QSignalSpy fired(form_->tmrTimer(), &QTimer::timeout);
        ASSERT_TRUE(fired.wait(10000));
    }

    std::unique_ptr<frmOrvandelMobileLog> form_;
    std::unique_ptr<clsSetup> server_;
    std::vector<Box> boxes_;
};

}  // namespace orv::test
