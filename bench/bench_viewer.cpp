// The request-log viewer as the user meets it, its real windows offscreen, beside bare
// baselines in the same run:
// - a month of requests (100,000 rows): "Get Log Data", a heading click on each column and
//   a filter typed into the filter bar, each until the grid has drawn itself again; beside
//   a bare read of the same rows with SQLite and a bare sort and scan of the same cells;
// - the text window on a 27 MB answer (an indented whole-year ledger, 1.3 million lines):
//   the time until it has drawn itself and the memory it holds while it is open; beside a
//   bare window and a copy of the text; the reading of the entry (its texts indented) beside
//   the texts read once with SQLite alone.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "demo/JetSchema.h"
#include "demo/SqliteFile.h"
#include "demo/TableWriter.h"
#include "logviewer/DateBox.h"
#include "logviewer/FilterHeader.h"
#include "logviewer/LongTextView.h"
#include "logviewer/frmMemo.h"
#include "logviewer/frmOrvandelMobileLog.h"
#include "platform/Variant.h"
#include "platform/fs/Fs.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"
#include "widgets/XArrayModel.h"

namespace {

using namespace orv;

// A month of requests, or a handful in a smoke run.
int Rows() { return bench::Sized(100000, 200); }

constexpr int kDays = 30;

// An answer of a whole-year cash ledger, compact as it is stored: 27 MB once indented.
std::string LedgerAnswer() {
    std::string t = R"({"Action":"AccountLedger","MobileNo":"9810000000","Status":1,"Message":"Success","Data":[)";
    for (int i = 0, lines = bench::Sized(148000, 100); i < lines; ++i) {
        if (i) t += ',';
        t += R"({"VDt":"2025-)" + std::to_string(4 + i % 9) + "-" + std::to_string(1 + i % 28) + R"(","VNo":"CR/)" +
             std::to_string(i) + R"(","Particulars":"Cash Sales Counter )" + std::to_string(i % 97) +
             R"(","Dr":)" + std::to_string(i % 9000) + R"(.5,"Cr":0,"Balance":)" + std::to_string(100000 + i) +
             R"(.25,"Narration":"Being cash received against bill no. )" + std::to_string(i) + R"("})";
    }
    return t + "]}";
}

// Bytes the process has taken from the heap and not given back.
long long HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// A demo installation whose request log holds a month of requests.
struct Installation {
    QTemporaryDir dir;
    demo::InstallationInfo info;
    double firstDay = 0, lastDay = 0;

    Installation() {
        info = demo::WriteInstallation(dir.path().toStdString() + "/demo", 1);
        lastDay = info.today;
        firstDay = lastDay - (kDays - 1);
        fs::CreateFolder(info.programFolder + "/Data");
        const demo::TableDef table = demo::LogDataTable();
        demo::SqliteFile file(info.programFolder + "/Data/LogData.mdb");
        file.CreateTables({table});
        file.CreateIndexes({table});
        {
            const char* actions[] = {"Login", "DashBoard", "AccountLedger", "ItemSummary", "Outstanding", "Document"};
            demo::TableWriter w(file, table);
            for (int i = 0; i < Rows(); ++i) {
                const double when = firstDay + static_cast<double>(i) * kDays / Rows();
                const std::string mobile = "98" + std::to_string(10000000 + i % 400);
                w.Set("RequestID", i + 1)
                    .Set("RequestDateTime", when)
                    .Set("Action", actions[i % 6])
                    .Set("MobileNo", mobile)
                    .Set("UserID", "user" + std::to_string(i % 37))
                    .Set("FolderName", "D:\\Orvandel4\\Data\\COMP" + std::to_string(i % 12))
                    .Set("IPAddress", "192.168.1." + std::to_string(i % 250))
                    .Set("RequestJSON", std::string(R"({"Action":"Login"})"))
                    .Set("ResponseDateTime", when + 1.0 / 86400)
                    .Set("ResponseJSON", std::string(R"({"Status":1})"))
                    .Insert();
            }
            // The last request of the month: a whole-year cash ledger, answered.
            w.Set("RequestID", Rows() + 1)
                .Set("RequestDateTime", lastDay + 0.9999)
                .Set("Action", "AccountLedger")
                .Set("MobileNo", "9810000000")
                .Set("UserID", "user0")
                .Set("FolderName", "D:\\Orvandel4\\Data\\COMP0")
                .Set("IPAddress", "192.168.1.1")
                .Set("RequestJSON", std::string(R"({"Action":"AccountLedger","MobileNo":"9810000000"})"))
                .Set("ResponseDateTime", lastDay + 0.9999)
                .Set("ResponseJSON", LedgerAnswer())
                .Insert();
        }
        file.Close();
    }
};

Installation& Month() {
    static Installation installation;
    return installation;
}

QDate ToQDate(double serial) {
    const DateParts p = SplitDate(serial);
    return QDate(p.year, p.month, p.day);
}

// The viewer's window, started as the program starts it, with the month in its date boxes.
std::unique_ptr<frmOrvandelMobileLog> OpenViewer() {
    auto form = std::make_unique<frmOrvandelMobileLog>(Month().info.programFolder);
    if (!form->Form_Load()) return nullptr;
    form->show();
    QCoreApplication::processEvents();
    form->TDBDate(0)->setDate(ToQDate(Month().firstDay));
    form->TDBDate(1)->setDate(ToQDate(Month().lastDay));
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

// The first "Get Log Data" of a window just started, as the user meets it after the program
// starts: a new window for every iteration (not timed), then the click until the grid has
// drawn itself.
void BM_Viewer_FirstGetLogData(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto form = OpenViewer();
        if (!form) return state.SkipWithError("the viewer did not start");
        state.ResumeTiming();
        form->cmdCommand(1)->click();
        Settle();
        state.PauseTiming();
        state.counters["rows"] = form->GridModel()->rowCount();
        form.reset();
        state.ResumeTiming();
    }
}

// The month's request log opened read-only with SQLite alone.
sqlite3* OpenLogWithSqlite() {
    const std::string path = Month().info.programFolder + "/Data/LogData.mdb";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

// The same rows read with SQLite alone, every cell as text.
void BM_Bare_ReadRows(benchmark::State& state) {
    sqlite3* db = OpenLogWithSqlite();
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT RequestID, RequestDateTime, Action, MobileNo, UserID, FolderName, IPAddress, "
                           "ResponseDateTime, 'Click Button' FROM LogData WHERE RequestDateTime >= ? AND "
                           "RequestDateTime < ? ORDER BY RequestDateTime DESC",
                           -1, &stmt, nullptr);
        sqlite3_bind_double(stmt, 1, Month().firstDay);
        sqlite3_bind_double(stmt, 2, Month().lastDay + 1);
        std::vector<std::vector<std::string>> table;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < 9; ++c) row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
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
    std::vector<std::string> cells;
    for (int i = 0; i < Rows(); ++i) cells.push_back("D:\\Orvandel4\\Data\\COMP" + std::to_string(i % 12));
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
        for (const char* text : {"ledger", ""}) {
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
    const char* actions[] = {"Login", "DashBoard", "AccountLedger", "ItemSummary", "Outstanding", "Document"};
    std::vector<std::string> cells;
    for (int i = 0; i < Rows(); ++i) cells.emplace_back(actions[i % 6]);
    for (auto _ : state) {
        std::vector<int> shown;
        for (int i = 0; i < Rows(); ++i) {
            std::string folded = cells[static_cast<size_t>(i)];
            for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (folded.find("ledger") != std::string::npos) shown.push_back(i);
        }
        benchmark::DoNotOptimize(shown);
    }
}

// An indented whole-year ledger answer of about 27 MB, as the viewer shows it.
const std::string& LedgerText() {
    static const std::string text = [] {
        std::string t = "Request : \n=========\n{\n  \"Action\": \"AccountLedger\"\n}\n\nResponse : \n==========\n{\n"
                        "  \"Action\": \"AccountLedger\",\n  \"Status\": 1,\n  \"Data\": [\n";
        for (int i = 0; t.size() < 27u * 1000 * 1000; ++i) {
            t += "    {\n      \"VDt\": \"2025-" + std::to_string(4 + i % 9) + "-" + std::to_string(1 + i % 28) +
                 "\",\n      \"VNo\": \"CR/" + std::to_string(i) +
                 "\",\n      \"Particulars\": \"Cash Sales Counter " + std::to_string(i % 97) +
                 "\",\n      \"Dr\": " + std::to_string(i % 9000) + ".50,\n      \"Cr\": 0,\n      \"Balance\": " +
                 std::to_string(100000 + i) + ".25,\n      \"Narration\": \"Being cash received against bill no. " +
                 std::to_string(i) + "\"\n    },\n";
        }
        t += "  ]\n}";
        return t;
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
        QTimer watch;  // until the window is open
        watch.start(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
            if (!memo) return;
            watch.stop();
            memo->repaint();
            lines = memo->txtMemo()->LineCount();
            held = HeapInUse() - before;
            memo->close();
        });
        open();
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
    const QModelIndex button = form->GridModel()->index(0, 8);  // the newest: the ledger
    OpenWindow window;
    for (auto _ : state) {
        grid->scrollTo(button);
        window.Measure([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(button).center()); });
    }
    window.Report(state);
}

// The reading alone: the entry's texts from the request log, indented.
void BM_Setup_GetRequestAndResponse(benchmark::State& state) {
    clsSetup setup(Month().info.programFolder, clsSetup::Build::Viewer);
    size_t size = 0;
    for (auto _ : state) size = setup.GetRequestAndResponse(Rows() + 1).size();
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}

// The entry's texts read once from the request log with SQLite alone, as they are stored.
void BM_Bare_ReadAnswer(benchmark::State& state) {
    sqlite3* db = OpenLogWithSqlite();
    size_t size = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT RequestJSON, ResponseJSON FROM LogData WHERE RequestID = ?", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, Rows() + 1);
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
    benchmark::RegisterBenchmark("BM_Viewer_FirstGetLogData", BM_Viewer_FirstGetLogData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("BM_Viewer_GetLogData", BM_Viewer_GetLogData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_SortTexts", BM_Bare_SortTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Viewer_SortByColumn", BM_Viewer_SortByColumn)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
    benchmark::RegisterBenchmark("BM_Bare_ScanTexts", BM_Bare_ScanTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Viewer_FilterAndClear", BM_Viewer_FilterAndClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_WindowAndTextCopy", BM_Bare_WindowAndTextCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Bare_ReadAnswer", BM_Bare_ReadAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Setup_GetRequestAndResponse", BM_Setup_GetRequestAndResponse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Viewer_OpenAnswerFromTheGrid", BM_Viewer_OpenAnswerFromTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("BM_Viewer_TextWindow27MB", BM_Viewer_TextWindow27MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
