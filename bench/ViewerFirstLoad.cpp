// One first "Get Log Data" in a process of its own, as a person meets it after starting the
// viewer: bench_viewer starts this program once per measurement so that every load finds a
// fresh heap, a cold grid and nothing paid for by an earlier one.
//
//   bench_viewer_first_load viewer FOLDER FIRST LAST   the viewer's window on the installation's
//                                                      program folder, the dates (serial days)
//                                                      in its boxes, "Get Log Data" clicked,
//                                                      timed until the grid has drawn itself
//   bench_viewer_first_load sqlite FOLDER FIRST LAST   the same columns and rows, newest first,
//                                                      read from the request log by SQLite alone
//   bench_viewer_first_load text FOLDER FIRST LAST ID  the viewer's window loaded as above (not
//                                                      timed), then the button of entry ID
//                                                      clicked, timed until its text window has
//                                                      drawn itself
//
// Prints one line: "rows=N wall_ms=W cpu_ms=C rss_MB=R grown_MB=G" (the resident size after
// the load, and what it grew by during it).
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BareLogRows.h"
#include "TextWindowWait.h"
#include "logviewer/DateBox.h"
#include "logviewer/LongTextView.h"
#include "logviewer/frmMemo.h"
#include "logviewer/frmOrvandelMobileLog.h"
#include "platform/Variant.h"
#include "setup/clsSetup.h"
#include "logviewer/LogGridModel.h"

namespace {

using namespace orv;

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ResidentMB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

QDate ToQDate(double serial) {
    const DateParts p = SplitDate(serial);
    return QDate(p.year, p.month, p.day);
}

struct Figures {
    long long rows = 0;
    double wall = 0, cpu = 0, rss = 0, grown = 0;
    double startWall = 0, startCpu = 0, startRss = 0;
    void Start() {
        startRss = ResidentMB();
        startCpu = CpuMs();
        startWall = WallMs();
    }
    void Stop() {
        wall = WallMs() - startWall;
        cpu = CpuMs() - startCpu;
        rss = ResidentMB();
        grown = rss - startRss;
    }
    std::string extra;  // more figures, " name=value" each
    void Print() const {
        std::printf("rows=%lld wall_ms=%.1f cpu_ms=%.1f rss_MB=%.1f grown_MB=%.1f%s\n", rows, wall, cpu, rss, grown,
                    extra.c_str());
    }
};

// The ledger's button clicked in a loaded grid, until the text window has drawn itself.
int Text(frmOrvandelMobileLog& form, int id) {
    QTableView* grid = form.TDBGrid();
    QModelIndex button;
    for (int row = 0; row < form.GridModel()->rowCount() && !button.isValid(); ++row)
        if (form.GridModel()->index(row, 0).data().toInt() == id) button = form.GridModel()->index(row, 8);
    if (!button.isValid()) return 1;
    grid->scrollTo(button);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    Figures f;
    f.Start();
    bench::OpenTextWindow([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(button).center()); },
                          [&](frmMemo& memo) {
                              f.Stop();
                              f.rows = memo.txtMemo()->LineCount();
                          });
    f.Print();
    return f.rows > 0 ? 0 : 1;
}

int Viewer(int argc, char** argv, const std::string& folder, double first, double last, int textOf) {
    QApplication app(argc, argv);
    frmOrvandelMobileLog form(folder);
    if (!form.Form_Load()) return 1;
    form.show();
    // The window as the user sees it before the click: shown, activated, drawn.
    while (!form.lActivated && !form.IsUnloaded()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (form.IsUnloaded()) return 1;
    form.TDBDate(0)->setDate(ToQDate(first));
    form.TDBDate(1)->setDate(ToQDate(last));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    form.repaint();
    if (textOf) {
        form.cmdCommand(1)->click();
        return Text(form, textOf);
    }
    Figures f;
    f.Start();
    form.cmdCommand(1)->click();
    // Until everything the click queued (the grid's drawing among it) is done and on the screen.
    QApplication::processEvents();
    QApplication::processEvents();
    form.repaint();
    f.Stop();
    f.rows = form.GridModel()->rowCount();
    // What the grid holds for its rows against the bytes of the texts its cells show (UTF-8).
    double shown = 0;
    for (int row = 0; row < form.GridModel()->rowCount(); ++row)
        for (int c = 0; c < form.GridModel()->columnCount(); ++c)
            shown += static_cast<double>(form.GridModel()->index(row, c).data().toString().toUtf8().size());
    const double rows = std::max<double>(1, static_cast<double>(f.rows));
    f.extra = " grid_B_per_row=" + std::to_string(static_cast<long long>(static_cast<double>(form.Setup()->xLogData.BytesHeld()) / rows)) +
              " shown_B_per_row=" + std::to_string(static_cast<long long>(shown / rows));
    f.Print();
    return 0;
}

int Sqlite(const std::string& folder, double first, double last) {
    Figures f;
    f.Start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "/Data/LogData.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, bench::kBareLogRowsSql, -1, &stmt, nullptr);
    sqlite3_bind_double(stmt, 1, first);
    sqlite3_bind_double(stmt, 2, last + 1);
    long long bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++f.rows;
        for (int c = 0; c < 9; ++c) {
            sqlite3_column_text(stmt, c);
            bytes += sqlite3_column_bytes(stmt, c);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    f.Stop();
    f.Print();
    return bytes > 0 || f.rows == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_viewer_first_load viewer|sqlite|text FOLDER FIRST LAST [ID]\n");
        return 2;
    }
    const std::string mode = argv[1], folder = argv[2];
    const double first = std::atof(argv[3]), last = std::atof(argv[4]);
    if (mode == "viewer") return Viewer(argc, argv, folder, first, last, 0);
    if (mode == "text" && argc == 6) return Viewer(argc, argv, folder, first, last, std::atoi(argv[5]));
    if (mode == "sqlite") return Sqlite(folder, first, last);
    return 2;
}
