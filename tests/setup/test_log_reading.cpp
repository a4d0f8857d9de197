#include "SetupFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

using L = clsSetup::LogCol;

class LogReading : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        WriteLogTemplate();
        server_ = MakeSetup(clsSetup::Build::Server);
        viewer_ = MakeSetup(clsSetup::Build::Viewer);
        ASSERT_TRUE(server_->CheckLogData());
        ASSERT_TRUE(viewer_->CheckLogData());
    }
    std::int32_t Store(double when, const std::string& action, const std::string& mobile, const char* answer) {
        clock_->Set(when);
        std::int32_t id = server_->InsertRequest(
            "10.0.0." + mobile, R"({"Action":")" + action + R"(","MobileNo":")" + mobile + R"(","UserID":"u"}<EOF>)");
        if (answer) server_->UpdateRequest(id, std::string(answer) + "<EOF>");
        return id;
    }
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> out;
        for (int r = 0; r <= viewer_->xLogData.UpperBound(1); ++r) out.push_back(viewer_->xLogData(r, col).ToText());
        return out;
    }
    std::unique_ptr<clsSetup> server_, viewer_;
};

TEST_F(LogReading, ARangeOfDaysNewestFirstWhileTheServerWrites) {
    Store(MakeDate({2024, 5, 4, 23, 59, 59}), "Before", "1", nullptr);
    Store(MakeDate({2024, 5, 5, 0, 0, 0}), "First", "2", R"({"Status":1})");
    Store(MakeDate({2024, 5, 6, 12, 0, 0}), "Second", "3", nullptr);
    Store(MakeDate({2024, 5, 7, 0, 0, 1}), "After", "4", nullptr);
    events_.Clear();

    viewer_->nSortColumnNo = 4;
    viewer_->eSortOrder = 0;
    viewer_->GetLogData(DateSerial(2024, 5, 5), DateSerial(2024, 5, 6));
    EXPECT_EQ(Column(L::Action), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(viewer_->nSortColumnNo, 1);
    EXPECT_EQ(viewer_->eSortOrder, 1);
    EXPECT_EQ(events_.rebinds, 1);
    EXPECT_TRUE(events_.lines.empty());
    EXPECT_EQ(viewer_->xLogData.Count(2), 9);
    EXPECT_EQ(viewer_->xLogData(0, L::RequestDateTime).Type(), VarType::Date);
    EXPECT_TRUE(viewer_->xLogData(0, L::ResponseDateTime).IsNull());
    EXPECT_EQ(viewer_->xLogData(1, L::ResponseDateTime).Type(), VarType::Date);
    EXPECT_EQ(viewer_->xLogData(0, L::IPAddress).ToText(), "10.0.0.3");
    EXPECT_EQ(viewer_->xLogData(0, L::RequestAndResponse).ToText(), "Click Button");

    // The server goes on writing between two reads of the viewer.
    Store(MakeDate({2024, 5, 6, 13, 0, 0}), "Third", "5", R"({"Status":0})");
    viewer_->GetLogData(DateSerial(2024, 5, 5), DateSerial(2024, 5, 6));
    EXPECT_EQ(Column(L::Action), (std::vector<std::string>{"Third", "Second", "First"}));

    // A new range empties the hidden rows as well, and resets the sort.
    viewer_->SetFilter("||Second");
    ASSERT_EQ(viewer_->xFilteredLogData.Count(1), 2);
    viewer_->Sort(L::Action);
    viewer_->GetLogData(DateSerial(2024, 6, 1), DateSerial(2024, 6, 30));
    EXPECT_TRUE(viewer_->xLogData.Empty());
    EXPECT_TRUE(viewer_->xFilteredLogData.Empty());
    EXPECT_EQ(viewer_->nSortColumnNo, 1);
    EXPECT_EQ(viewer_->eSortOrder, 1);
    EXPECT_EQ(events_.rebinds, 5);
}

TEST_F(LogReading, AMissingDatabaseIsAnEventLine) {
    std::filesystem::remove(viewer_->cLogDatabaseFilePathName);
    viewer_->GetLogData(DateSerial(2024, 5, 5), DateSerial(2024, 5, 6));
    ASSERT_EQ(events_.lines.size(), 1u);
    EXPECT_EQ(events_.lines[0].rfind("Error while getting LogData. Error No.", 0), 0u);
    EXPECT_EQ(events_.rebinds, 1);
    EXPECT_EQ(viewer_->GetRequestAndResponse(1), "");
    ASSERT_EQ(events_.lines.size(), 2u);
    EXPECT_EQ(events_.lines[1].rfind("Error while getting Request & Response JSON. Error No.", 0), 0u);
}

TEST_F(LogReading, RequestAndResponseTexts) {
    std::int32_t answered = Store(MakeDate({2024, 5, 6, 9, 0, 0}), "Login", "1", R"({"Status":1,"Message":"Success"})");
    std::int32_t open = Store(MakeDate({2024, 5, 6, 9, 0, 1}), "Login", "2", nullptr);
    EXPECT_EQ(viewer_->GetRequestAndResponse(answered),
              "Request : \r\n=========\r\n{\n  \"Action\": \"Login\",\n  \"MobileNo\": \"1\",\n  \"UserID\": \"u\"\n}"
              "\r\n\r\nResponse : \r\n==========\r\n{\n  \"Status\": 1,\n  \"Message\": \"Success\"\n}");
    // A request that got no answer shows its request and an empty answer.
    EXPECT_EQ(viewer_->GetRequestAndResponse(open),
              "Request : \r\n=========\r\n{\n  \"Action\": \"Login\",\n  \"MobileNo\": \"2\",\n  \"UserID\": \"u\"\n}"
              "\r\n\r\nResponse : \r\n==========\r\n");
    EXPECT_EQ(viewer_->GetRequestAndResponse(open + 50), "");
    EXPECT_TRUE(events_.lines.empty());
}

// Rows put straight into the table, for the sort and filter rules.
class LogView : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        setup_ = MakeSetup(clsSetup::Build::Viewer);
        Add(1, MakeDate({2024, 5, 6, 9, 0, 0}), "Login", "98001", "", Variant::Null());
        Add(2, MakeDate({2024, 5, 6, 10, 0, 0}), "dashboard", "98002", "D:\\Data\\Acme",
            Variant::Date(MakeDate({2024, 5, 6, 10, 0, 2})));
        Add(3, MakeDate({2024, 5, 5, 11, 0, 0}), "Document", "97003", "D:\\Data\\Beta",
            Variant::Date(MakeDate({2024, 5, 5, 11, 0, 1})));
        setup_->nSortColumnNo = 1;
        setup_->eSortOrder = 1;
    }
    void Add(int id, double when, const char* action, const char* mobile, const char* folder, const Variant& answered) {
        LogTable& x = setup_->xLogData;
        int r = x.AppendRow();
        x.Set(r, L::RequestID, id);
        x.Set(r, L::RequestDateTime, Variant::Date(when));
        x.Set(r, L::Action, action);
        x.Set(r, L::MobileNo, mobile);
        x.Set(r, L::UserID, "u");
        x.Set(r, L::FolderName, folder);
        x.Set(r, L::IPAddress, "10.0.0.1");
        x.Set(r, L::ResponseDateTime, answered);
        x.Set(r, L::RequestAndResponse, "Click Button");
    }
    template <class Table>
    std::vector<int> Ids(const Table& x) const {
        std::vector<int> out;
        for (int r = 0; r <= x.UpperBound(1); ++r) out.push_back(x(r, L::RequestID).ToLong());
        return out;
    }
    std::unique_ptr<clsSetup> setup_;
};

TEST_F(LogView, SortingByColumn) {
    struct Step { int col; std::vector<int> ids; int sortCol; int order; };
    const Step steps[] = {
        {1, {3, 1, 2}, 1, 0},  // same column: the order turns
        {1, {2, 1, 3}, 1, 1},
        {2, {1, 3, 2}, 2, 1},  // a new column keeps the order: descending, letters without case
        {2, {2, 3, 1}, 2, 0},
        {7, {1, 3, 2}, 7, 0},  // the unanswered first
        {0, {1, 2, 3}, 0, 0},
    };
    for (auto& s : steps) {
        events_.Clear();
        setup_->Sort(static_cast<std::int16_t>(s.col));
        EXPECT_EQ(Ids(setup_->xLogData), s.ids) << "column " << s.col;
        EXPECT_EQ(setup_->nSortColumnNo, s.sortCol);
        EXPECT_EQ(setup_->eSortOrder, s.order);
        EXPECT_EQ(events_.rebinds, 1);
    }
    events_.Clear();
    setup_->Sort(8);  // the button column does not sort
    EXPECT_EQ(Ids(setup_->xLogData), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(setup_->nSortColumnNo, 0);
    EXPECT_EQ(events_.rebinds, 0);
}

TEST_F(LogView, Filtering) {
    struct Case { const char* filter; std::vector<int> shown; std::vector<int> hidden; };
    const Case cases[] = {
        {"||DASH", {2}, {1, 3}},                      // anywhere in the cell, without case
        {"|||98||", {2, 1}, {3}},                     // empty parts filter nothing
        {"|||98||acme", {2}, {1, 3}},
        {"|2024-05-05", {3}, {1, 2}},                 // dates as their text
        {"|||||||10:00:02", {2, 1}, {3}},             // a cell without value stays shown
        {"||||||||||||Login", {2, 1, 3}, {}},        // parts past the last column are ignored
        {"", {2, 1, 3}, {}},                          // every row back
    };
    for (auto& c : cases) {
        events_.Clear();
        setup_->SetFilter(c.filter);
        EXPECT_EQ(Ids(setup_->xLogData), c.shown) << c.filter;
        std::vector<int> hidden = Ids(setup_->xFilteredLogData);
        std::sort(hidden.begin(), hidden.end());
        EXPECT_EQ(hidden, c.hidden) << c.filter;
        EXPECT_EQ(events_.rebinds, 1);
        EXPECT_TRUE(events_.messages.empty());
    }
}

// A month of requests: each filter shows exactly the rows whose cells contain every part of
// their column, without regard to case, re-sorted on the sort column; the others are hidden in
// the order they were shown; an empty filter brings every row back.
TEST_F(LogView, FilteringAMonthOfRequests) {
    constexpr int kRows = 40000;
    LogTable& x = setup_->xLogData;
    x.Clear();
    const char* actions[] = {"Login", "DashBoard", "AccountLedger", "itemSummary", "ACCOUNTSUMMARY", "Document"};
    const double start = MakeDate({2024, 4, 1, 0, 0, 0});
    for (int i = 0; i < kRows; ++i) {
        // Ids in a mixed order, so that the sort on the date column is seen to run.
        const int id = (i * 7919) % kRows + 1;
        Add(id, start + id / 4000.0, actions[id % 6], ("98" + std::to_string(id % 997)).c_str(),
            id % 3 ? "D:\\Data\\Acme" : "D:\\Data\\Beta",
            id % 5 ? Variant::Date(start + id / 4000.0 + 1e-5) : Variant::Null());
    }
    // The rule written plainly: a part is found in its cell's text, letters folded.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto matches = [&](int id, const std::vector<std::string>& parts) {
        const std::string cells[] = {std::to_string(id), "", actions[id % 6], "98" + std::to_string(id % 997), "u",
                                     id % 3 ? "D:\\Data\\Acme" : "D:\\Data\\Beta"};
        for (size_t j = 0; j < parts.size(); ++j)
            if (!parts[j].empty() && lower(cells[j]).find(lower(parts[j])) == std::string::npos) return false;
        return true;
    };
    struct Case { const char* filter; std::vector<std::string> parts; };
    const Case cases[] = {
        {"||ledger", {"", "", "ledger"}},
        {"||ACCOUNT|98|U|beta", {"", "", "account", "98", "u", "beta"}},
        {"7||summary", {"7", "", "summary"}},
        {"||no such action", {"", "", "no such action"}},
    };
    // Rows are examined in the order shown, then those hidden before (they come back at the end).
    std::vector<int> examined = Ids(x);
    for (const auto& c : cases) {
        setup_->SetFilter(c.filter);
        std::vector<int> shown, hidden;
        for (int id = kRows; id >= 1; --id)
            if (matches(id, c.parts)) shown.push_back(id);  // the newest first: column 1, descending
        for (int id : examined)
            if (!matches(id, c.parts)) hidden.push_back(id);
        EXPECT_EQ(Ids(x), shown) << c.filter;
        EXPECT_EQ(Ids(setup_->xFilteredLogData), hidden) << c.filter;
        examined = shown;
        examined.insert(examined.end(), hidden.begin(), hidden.end());
    }
    setup_->SetFilter("");
    std::vector<int> all(kRows);
    for (int i = 0; i < kRows; ++i) all[static_cast<size_t>(i)] = kRows - i;
    EXPECT_EQ(Ids(x), all);
    EXPECT_TRUE(setup_->xFilteredLogData.Empty());
}

// The log's packed table sorts exactly as an XArray of the same cells: every column (numbers,
// dates, texts differing in case only, Null and Empty among them, numbers of mixed kinds), every
// comparison and both orders, equal cells keeping their order.
TEST(LogTable, SortsAsAnXArrayOfTheSameCells) {
    constexpr int kRows = 300;
    const Variant texts[] = {Variant("abc"), Variant("ABC"), Variant("Abd"), Variant(""), Variant::Null(), Variant(),
                             Variant("D:\\Data\\Acme"), Variant("d:\\data\\acme"), Variant("10"), Variant("9")};
    // Numbers of several kinds: compared by value, or as their texts. (A column holding both
    // numbers and texts has no order: XArray compares a number and a text as texts, two numbers
    // by value. The log's columns hold one kind each, or Null.)
    const Variant mixed[] = {Variant(5), Variant(2.5), Variant::Date(3.25), Variant(std::int16_t{-3}), Variant::Null(),
                             Variant(), Variant(true), Variant(false), Variant(5.0)};
    XArray plain(0, kRows - 1, 0, 4);
    LogTable packed(5);
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int r = 0; r < kRows; ++r) {
        const Variant cells[] = {
            Variant(static_cast<int>(next(40))),
            next(10) == 0 ? Variant::Null() : Variant::Date(45000 + static_cast<double>(next(50)) / 8),
            texts[next(std::size(texts))],
            mixed[next(std::size(mixed))],
            Variant(r),  // the row's own number, to tell the order
        };
        packed.AppendRow();
        for (int c = 0; c < 5; ++c) {
            plain(r, c) = cells[c];
            packed.Set(r, c, cells[c]);
        }
    }
    using T = XArray::CompareType;
    using O = XArray::SortOrder;
    for (int col = 0; col < 4; ++col)
        for (T type : {T::Default, T::Date, T::TextNoCase})
            for (O order : {O::Ascending, O::Descending}) {
                XArray a = plain;
                LogTable b = packed;
                a.QuickSort(0, kRows - 1, col, order, type);
                b.QuickSort(0, kRows - 1, col, order, type);
                for (int r = 0; r < kRows; ++r) {
                    ASSERT_EQ(b(r, 4).ToLong(), a(r, 4).ToLong()) << "column " << col << " row " << r;
                    ASSERT_EQ(b(r, col).Type(), a(r, col).Type());
                    ASSERT_EQ(b(r, col).ToText(), a(r, col).ToText());
                }
            }
}

TEST_F(LogView, CopyingRows) {
    XArray target(0, -1, 0, 8);
    EXPECT_EQ(clsSetup::xAryCopy(setup_->xLogData, target, 1, 5), 2);  // only the rows left
    EXPECT_EQ(Ids(target), (std::vector<int>{2, 3}));
    EXPECT_EQ(clsSetup::xAryCopy(setup_->xLogData, target, 0, -1), 3);
    EXPECT_EQ(Ids(target), (std::vector<int>{2, 3, 1, 2, 3}));
    EXPECT_EQ(clsSetup::xAryCopy(setup_->xLogData, target, 2, 1), 1);
    EXPECT_EQ(target.Count(1), 6);
    EXPECT_EQ(Ids(setup_->xLogData), (std::vector<int>{1, 2, 3}));  // the source stays

    XArray narrow(0, -1, 0, 4);
    EXPECT_EQ(clsSetup::xAryCopy(setup_->xLogData, narrow, 0, -1), 0);
    EXPECT_TRUE(narrow.Empty());
}

}  // namespace
