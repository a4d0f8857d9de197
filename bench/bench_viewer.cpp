// The request-log viewer as the user meets it, its real windows offscreen, beside bare
// baselines in the same run, on a request log that the real OrvandelMobileClient program has
// written (100,000 requests of two mobiles, their request and answer texts, and a whole-year
// ledger answer; written once and kept in the build folder's bench-data):
// - the first "Get Log Data" of a viewer just started, each time in a process of its own
//   (bench_viewer_first_load), beside the same rows read by SQLite alone in a process of its
//   own; a reload in the same window; a heading click on each column and a filter typed into
//   the filter bar, each until the grid has drawn itself again; beside a bare read of the same
//   rows with SQLite and a bare sort and scan of the same cells;
// - the text window on the ledger's entry (27 MB once indented): the time until it has drawn
//   itself and the memory it holds while it is open; beside a bare window and a copy of the
//   text; the reading of the entry (its texts indented) beside the texts read once with SQLite
//   alone.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>

#include "BenchMain.h"
#include "ProgramRun.h"
#include "BareLogRows.h"
#include "TextWindowWait.h"
#include "demo/Installation.h"
#include "logviewer/DateBox.h"
#include "logviewer/FilterHeader.h"
#include "logviewer/LongTextView.h"
#include "logviewer/frmMemo.h"
#include "logviewer/frmOrvandelMobileLog.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"
#include "logviewer/LogGridModel.h"
#include "tests/server/BlockingClient.h"

namespace {

using namespace orv;
using orv::test::Exchange;
using orv::test::OneFrame;

// Requests written into the log, or a handful in a smoke run.
int Requests() { return bench::Sized(100000, 200); }

// Bytes the process has taken from the heap and not given back.
long long HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// Where the installation and its log are kept between runs: writing them takes minutes.
std::string LogFolder() {
    if (qEnvironmentVariableIsSet("ORVANDEL_BENCH_DIR"))
        return qEnvironmentVariable("ORVANDEL_BENCH_DIR").toStdString() + "/viewer-log";
    if (bench::Smoke()) return QDir::tempPath().toStdString() + "/bench-viewer-log";
    return std::string(ORVANDEL_BINARY_DIR) + "/bench-data/viewer-log";
}

// The first row of a query on a company database, its columns as texts.
std::vector<std::string> FirstRow(const std::string& database, const std::string& sql) {
    db::Connection c;
    c.Open(database);
    db::Recordset rs;
    rs.Open(sql, c);
    std::vector<std::string> row;
    if (!rs.Eof())
        for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs.FieldValue(i).ToText());
    return row;
}

// A request log written by the real OrvandelMobileClient program, as an administrator finds
// it: two mobiles sending their requests at once (company, branch, series, supply-type, GST
// and store lists, an invoice, an action the program does not know), each answered and
// logged with its texts, on a scale-100 demo installation; last, a whole-year ledger of its
// busiest cash account (27 MB once indented). Written once, kept in the build folder.
struct RealLog {
    std::string programFolder;
    double firstDay = 0, lastDay = 0;
    long long rows = 0;
    std::int32_t ledgerID = 0;  // the ledger's entry
};

RealLog WriteRealLog() {
    const std::string folder = LogFolder();
    const std::string done = folder + "/written";
    const int scale = bench::Sized(100, 1);
    const std::string program = ORVANDEL_CLIENT_PROGRAM;
    RealLog log;
    if (!fs::FileExists(done) || fs::ReadText(done) != std::to_string(Requests())) {
        std::fprintf(stderr, "writing the request log of %d requests through the program in %s\n", Requests(),
                     folder.c_str());
        const bench::ProgramInstallation in = bench::PrepareProgram(folder, scale, 2, program);
        const demo::DemoCompany& company = in.info.Company(demo::CompanyRole::Current);
        const std::vector<std::string> invoice =
            FirstRow(company.databasePath, "SELECT TOP 1 DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo "
                                           "FROM FaSalesInvoiceRegister ORDER BY DocumentNo");
        const std::vector<std::string> cash = FirstRow(
            company.databasePath,
            "SELECT L.AccountCode, Count(*) AS N FROM (FaAccountLedger AS L LEFT JOIN FaAccountMaster AS M ON "
            "L.AccountCode = M.AccountCode) LEFT JOIN FaAccountGroupMaster AS G ON M.ParentGroupCode = "
            "G.AccountGroupCode WHERE G.GroupType = 'CH' GROUP BY L.AccountCode ORDER BY Count(*) DESC");
        std::vector<std::pair<std::string, std::string>> document;
        if (invoice.size() == 5)
            document = {{"DocumentYear", invoice[0]}, {"BranchCode", invoice[1]}, {"DocumentType", invoice[2]},
                        {"SeriesCode", invoice[3]}, {"DocumentNo", invoice[4]}};
        bench::RunningProgram running(in);
        const char* actions[] = {"CompanyList", "BranchList", "SeriesList", "SupplyTypes",
                                 "GSTList",     "Document",   "StoreList",  "StockPosition"};
        std::atomic<int> failed{0};
        std::vector<std::thread> mobiles;
        for (int m = 0; m < 2; ++m)
            mobiles.emplace_back([&, m] {
                std::string answer;
                if (!Exchange(running.Port(), bench::RequestOf(m, "Login", in), answer)) ++failed;
                for (int i = 0; i < Requests() / 2; ++i) {
                    const std::string action = actions[i % 8];
                    if (!Exchange(running.Port(), bench::RequestOf(m, action, in, action == "Document" ? document : decltype(document){}),
                                  answer, 60) ||
                        !OneFrame(answer))
                        ++failed;
                }
            });
        for (std::thread& t : mobiles) t.join();
        std::string answer;
        if (!cash.empty())
            Exchange(running.Port(),
                     bench::RequestOf(0, "AccountLedger", in,
                                     {{"AccountCode", cash[0]},
                                      {"GroupType", "CH"},
                                      {"StartDate", FormatDateIso(company.startDate)},
                                      {"LastDate", FormatDateIso(company.lastDate)}}),
                     answer, 600);
        if (failed) std::fprintf(stderr, "%d requests got no answer\n", failed.load());
        fs::WriteText(done, std::to_string(Requests()));
    }
    log.programFolder = folder + "/KESTROVALE/OrvandelMobileClient";
    db::Connection c;
    c.Open(log.programFolder + "/Data/LogData.mdb");
    db::Recordset rs;
    rs.Open("SELECT Count(*) AS N, Min(RequestDateTime) AS F, Max(RequestDateTime) AS L FROM LogData", c);
    log.rows = rs["N"].ToLong();
    log.firstDay = DateOnly(rs["F"].ToDate());
    log.lastDay = DateOnly(rs["L"].ToDate());
    rs.Close();
    rs.Open("SELECT Max(RequestID) AS ID FROM LogData WHERE Action = 'AccountLedger'", c);
    log.ledgerID = rs["ID"].IsNull() ? 0 : rs["ID"].ToLong();
    return log;
}

const RealLog& Log() {
    static const RealLog log = WriteRealLog();
    return log;
}

QDate ToQDate(double serial) {
    const DateParts p = SplitDate(serial);
    return QDate(p.year, p.month, p.day);
}

// The viewer's window, started as the program starts it, with the month in its date boxes.
std::unique_ptr<frmOrvandelMobileLog> OpenViewer() {
    auto form = std::make_unique<frmOrvandelMobileLog>(Log().programFolder);
    if (!form->Form_Load()) return nullptr;
    form->show();
    QCoreApplication::processEvents();
    form->TDBDate(0)->setDate(ToQDate(Log().firstDay));
    form->TDBDate(1)->setDate(ToQDate(Log().lastDay));
    return form;
}

// Until everything the window has queued (its drawing among it) is done.
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_Viewer_GetLogData(benchmark::State& state) {
    auto form = OpenViewer();
    if (!form) return state.SkipWithError("the viewer did not start");
    for (auto _ : state) {
        form->cmdCommand(1)->click();
        Settle();
    }
    state.counters["rows"] = form->GridModel()->rowCount();
}

// One run of bench_viewer_first_load, a process of its own: its figures by name.
std::map<std::string, double> FirstLoadIn(const char* mode) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::fromLatin1(mode), QString::fromStdString(Log().programFolder),
                          QString::number(Log().firstDay, 'f', 0), QString::number(Log().lastDay, 'f', 0)};
    if (std::string(mode) == "text") arguments << QString::number(Log().ledgerID);
    child.start(QStringLiteral(ORVANDEL_FIRST_LOAD_PROGRAM), arguments);
    std::map<std::string, double> figures;
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return figures;
    for (const QString& pair : QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0) figures[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
    }
    return figures;
}

// The first "Get Log Data" of a viewer just started, as a person meets it: every iteration a
// new process (the program's window, its dates set, the click timed until the grid has drawn
// itself), and beside it, in a process of its own too, the same rows read by SQLite alone.
// Reported: the viewer's time (the iteration's), its CPU, the resident size after the load and
// what it grew by; sqlite_ms and sqlite_cpu_ms the bare read's; the bytes per row the grid's
// table holds beside the bytes of the texts a row shows.
void BM_Viewer_FirstGetLogData(benchmark::State& state) {
    std::vector<double> cpu, rss, grown, bareWall, bareCpu;
    double rows = 0, gridPerRow = 0, shownPerRow = 0;
    for (auto _ : state) {
        std::map<std::string, double> viewer = FirstLoadIn("viewer");
        std::map<std::string, double> bare = FirstLoadIn("sqlite");
        if (viewer.empty() || bare.empty()) return state.SkipWithError("the first load did not run");
        state.SetIterationTime(viewer["wall_ms"] / 1e3);
        cpu.push_back(viewer["cpu_ms"]);
        rss.push_back(viewer["rss_MB"]);
        grown.push_back(viewer["grown_MB"]);
        bareWall.push_back(bare["wall_ms"]);
        bareCpu.push_back(bare["cpu_ms"]);
        rows = viewer["rows"];
        gridPerRow = viewer["grid_B_per_row"];
        shownPerRow = viewer["shown_B_per_row"];
        if (bare["rows"] != rows) return state.SkipWithError("the viewer and SQLite read different rows");
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["rows"] = rows;
    state.counters["cpu_ms"] = median(cpu);
    state.counters["rss_MB"] = median(rss);
    state.counters["grown_MB"] = median(grown);
    state.counters["sqlite_ms"] = median(bareWall);
    state.counters["sqlite_cpu_ms"] = median(bareCpu);
    state.counters["grid_B_per_row"] = gridPerRow;
    state.counters["shown_B_per_row"] = shownPerRow;
}

// The ledger's text window opened from the grid of a viewer just started, as a person meets
// it: every iteration a new process (the log loaded, not timed; the button clicked, timed
// until the text window has drawn itself). Reported: its CPU, the lines shown, the resident
// size while the window is open and what it grew by.
void BM_Viewer_FirstOpenAnswer(benchmark::State& state) {
    std::vector<double> cpu, rss, grown;
    double lines = 0;
    for (auto _ : state) {
        std::map<std::string, double> text = FirstLoadIn("text");
        if (text.empty()) return state.SkipWithError("the text window did not open");
        state.SetIterationTime(text["wall_ms"] / 1e3);
        cpu.push_back(text["cpu_ms"]);
        rss.push_back(text["rss_MB"]);
        grown.push_back(text["grown_MB"]);
        lines = text["rows"];
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(rss.begin(), rss.end());
    std::sort(grown.begin(), grown.end());
    state.counters["lines"] = lines;
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["rss_MB"] = rss[rss.size() / 2];
    state.counters["grown_MB"] = grown[grown.size() / 2];
}

// The request log opened read-only with SQLite alone.
sqlite3* OpenLogWithSqlite() {
    const std::string path = Log().programFolder + "/Data/LogData.mdb";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

// The texts of one column of the log's rows, read with SQLite alone.
std::vector<std::string> ColumnCells(const char* column) {
    sqlite3* db = OpenLogWithSqlite();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT ") + column + " FROM LogData").c_str(), -1, &stmt, nullptr);
    std::vector<std::string> cells;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        cells.emplace_back(text ? text : "");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return cells;
}

// The same rows read with SQLite alone, every cell as text.
void BM_Bare_ReadRows(benchmark::State& state) {
    sqlite3* db = OpenLogWithSqlite();
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, bench::kBareLogRowsSql, -1, &stmt, nullptr);
        sqlite3_bind_double(stmt, 1, Log().firstDay);
        sqlite3_bind_double(stmt, 2, Log().lastDay + 1);
        std::vector<std::vector<std::string>> table;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < 9; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(text ? text : "");
            }
            table.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        rows = table.size();
        benchmark::DoNotOptimize(table);
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

// A heading click sorts on that column (each click turns the order).
void BM_Viewer_SortByColumn(benchmark::State& state) {
    auto form = OpenViewer();
    if (!form) return state.SkipWithError("the viewer did not start");
    form->cmdCommand(1)->click();
    Settle();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        emit form->FilterBar()->sectionClicked(column);
        Settle();
    }
    state.SetLabel(form->GridModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
}

// The same cells as texts, sorted without regard to case.
void BM_Bare_SortTexts(benchmark::State& state) {
    const std::vector<std::string> cells = ColumnCells("FolderName");
    for (auto _ : state) {
        std::vector<std::string> sorted = cells;
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
            });
        });
        benchmark::DoNotOptimize(sorted);
    }
}

// A filter typed into the "Action" cell of the filter bar, applied when the pause ends; then
// the cell emptied again (every row back). One iteration is both.
void BM_Viewer_FilterAndClear(benchmark::State& state) {
    auto form = OpenViewer();
    if (!form) return state.SkipWithError("the viewer did not start");
    form->cmdCommand(1)->click();
    Settle();
    form->tmrTimer()->setInterval(0);  // the pause itself is not measured
    QLineEdit* action = form->FilterBar()->FilterBox(2);
    int shown = 0;
    for (auto _ : state) {
        for (const char* text : {"list", ""}) {
            action->setText(QString::fromLatin1(text));
            while (form->tmrTimer()->isActive()) QCoreApplication::processEvents();
            Settle();
            if (*text) shown = form->GridModel()->rowCount();
        }
    }
    state.counters["shown"] = shown;
}

// The same rows scanned for the same text, without regard to case.
void BM_Bare_ScanTexts(benchmark::State& state) {
    const std::vector<std::string> cells = ColumnCells("Action");
    for (auto _ : state) {
        std::vector<int> shown;
        for (size_t i = 0; i < cells.size(); ++i) {
            std::string folded = cells[i];
            for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (folded.find("list") != std::string::npos) shown.push_back(static_cast<int>(i));
        }
        benchmark::DoNotOptimize(shown);
    }
}

// The ledger's entry as the viewer hands it to the text window: its texts indented, lines
// ending in a line feed.
const std::string& LedgerText() {
    static const std::string text = [] {
        clsSetup setup(Log().programFolder, clsSetup::Build::Viewer);
        std::string t = setup.GetRequestAndResponse(Log().ledgerID);
        std::string out;
        out.reserve(t.size());
        for (size_t i = 0; i < t.size(); ++i)
            if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
        return out;
    }();
    return text;
}

// Runs open (which opens the text window modally) and, once the window is up, draws it,
// notes its lines and the heap it holds above what was held before, and closes it.
struct OpenWindow {
    long long held = 0;
    int lines = 0;
    template <typename Open>
    void Measure(Open open) {
        const long long before = HeapInUse();
        bench::OpenTextWindow(open, [&](frmMemo& memo) {
            lines = memo.txtMemo()->LineCount();
            held = HeapInUse() - before;
        });
    }
    void Report(benchmark::State& state) const {
        state.counters["held_MB"] = static_cast<double>(held) / 1e6;
        state.counters["lines"] = lines;
    }
};

// GetMemo with the text as the viewer hands it over (UTF-8), until the window has drawn
// itself, closed at once; the memory it holds while open.
void BM_Viewer_TextWindow27MB(benchmark::State& state) {
    OpenWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = LedgerText();
        state.ResumeTiming();
        window.Measure([&] {
            frmMemo::GetMemo(nullptr, std::move(text), QStringLiteral("Request and Response Text"), false, false);
        });
    }
    window.Report(state);
    state.counters["text_MB"] = static_cast<double>(LedgerText().size()) / 1e6;
}

// The user's way to the same text: the button of the row clicked, the entry read and its texts
// indented, the text window opened and drawn, then closed. Reported: what the heap held above
// what it held before the click, while the window was open, and the text's lines.
void BM_Viewer_OpenAnswerFromTheGrid(benchmark::State& state) {
    auto form = OpenViewer();
    if (!form) return state.SkipWithError("the viewer did not start");
    form->cmdCommand(1)->click();
    Settle();
    QTableView* grid = form->TDBGrid();
    QModelIndex button;
    for (int row = 0; row < form->GridModel()->rowCount() && !button.isValid(); ++row)
        if (form->GridModel()->index(row, 0).data().toInt() == Log().ledgerID) button = form->GridModel()->index(row, 8);
    if (!button.isValid()) return state.SkipWithError("no ledger in the log");
    OpenWindow window;
    for (auto _ : state) {
        grid->scrollTo(button);
        window.Measure([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(button).center()); });
    }
    window.Report(state);
}

// The reading alone: the entry's texts from the request log, indented.
void BM_Setup_GetRequestAndResponse(benchmark::State& state) {
    clsSetup setup(Log().programFolder, clsSetup::Build::Viewer);
    size_t size = 0;
    for (auto _ : state) size = setup.GetRequestAndResponse(Log().ledgerID).size();
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}

// The entry's texts read once from the request log with SQLite alone, as they are stored.
void BM_Bare_ReadAnswer(benchmark::State& state) {
    sqlite3* db = OpenLogWithSqlite();
    size_t size = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT RequestJSON, ResponseJSON FROM LogData WHERE RequestID = ?", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, Log().ledgerID);
        size = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < 2; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                size += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
            }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}

// A bare window of the same size shown and drawn, with a copy of the text made.
void BM_Bare_WindowAndTextCopy(benchmark::State& state) {
    const std::string& text = LedgerText();
    for (auto _ : state) {
        std::string copy = text;
        QWidget window;
        window.resize(790, 549);
        window.show();
        window.repaint();
        benchmark::DoNotOptimize(copy);
    }
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    benchmark::RegisterBenchmark("BM_Bare_ReadRows", BM_Bare_ReadRows)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Viewer_FirstGetLogData", BM_Viewer_FirstGetLogData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    benchmark::RegisterBenchmark("BM_Viewer_GetLogData", BM_Viewer_GetLogData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_SortTexts", BM_Bare_SortTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Viewer_SortByColumn", BM_Viewer_SortByColumn)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("BM_Bare_ScanTexts", BM_Bare_ScanTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Viewer_FilterAndClear", BM_Viewer_FilterAndClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_WindowAndTextCopy", BM_Bare_WindowAndTextCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_ReadAnswer", BM_Bare_ReadAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Setup_GetRequestAndResponse", BM_Setup_GetRequestAndResponse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Viewer_FirstOpenAnswer", BM_Viewer_FirstOpenAnswer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Viewer_OpenAnswerFromTheGrid", BM_Viewer_OpenAnswerFromTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Viewer_TextWindow27MB", BM_Viewer_TextWindow27MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
