#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/json/Json.h"
#include "processor/Facts.h"

namespace orv {

class clsClient;
namespace db {
class Recordset;
}

// How one column of a record becomes one member of an answer row.
enum class As {
    Text,         // the stored text
    TrimmedText,  // without leading and trailing blanks
    Integer,      // a whole number
    Number,       // a number in the answer's number form
    Date,         // "yyyy-mm-dd"; a text (the '' of a constant row) stays as it is
    Narration,    // trimmed, and one line break at its end dropped
    Boolean,      // true or false
};
// What a column without value (Null) gives: a failure (a run-time error), or "" / 0 for
// columns that ordinary data leaves empty.
enum class IfNull { Fail, Empty };

// The tables of row members are made once: each name is quoted as they are, not for every
// query that writes it.
struct RowMember {
    RowMember(const char* member, const char* column, As kind, IfNull ifNull = IfNull::Fail)
        : member(member), column(column), kind(kind), ifNull(ifNull), name(member) {}
    const char* member;
    const char* column;  // none: the member is always ""
    As kind;
    IfNull ifNull;
    JsonName name;  // the member's name as written
};
using RowMembers = std::vector<RowMember>;

// A column that a step reads by name on every record of one query: found by name at the first
// read (which fails as Field fails for a name the query lacks), read by index afterwards.
class RecordColumn {
public:
    explicit RecordColumn(const char* name) : name_(name) {}
    Variant Value(const db::Recordset& rs) {
        if (index_ < 0) index_ = rs.FieldIndex(name_);
        return rs.FieldValue(index_);
    }

private:
    const char* name_;
    int index_ = -1;
};

// A progress line in pieces: a fixed text, what the line is about and a fixed text after it,
// joined only as the line is logged. The pieces must outlive the logging.
struct LogLine {
    LogLine(std::string_view before, std::string_view subject = {}, std::string_view after = {})
        : before(before), subject(subject), after(after) {}
    std::string_view before, subject, after;
};

// The three progress lines of one query: before its text is built, before it is opened
// and before its records become rows.
struct QuerySteps {
    LogLine generating, records, toJson;
    // " Generating Query for " S, " Getting Records for " S, " Getting data of " S " to JSON ".
    static QuerySteps For(std::string_view subject);
};

// The headline of an action's failure answer, read only when a failure needs it: a fixed
// text, pieces joined then (as a LogLine), or a text of the handler's that its body may
// still complete.
struct Headline {
    Headline(const char* text) : before(text) {}
    Headline(const std::string& text) : whole(&text) {}
    Headline(std::string_view before, std::string_view subject, std::string_view after)
        : before(before), subject(subject), after(after) {}
    std::string Text() const;

    const std::string* whole = nullptr;
    std::string_view before, subject, after;
};

// A step that returned False; its message, when it has one, goes in front of the error text.
struct StepFailure {
    std::optional<std::string> message;
};

// One run of the handler shape that every action shares: the request's common members,
// the database, the user check, the success header with its "Data" array, query rows
// and the final text. A handler is its own facts, queries and row members on top of it;
// RunHandler turns a failure into the answer under the action's headline.
class HandlerSkeleton {
public:
    HandlerSkeleton(clsClient& client, const JsonObject& request);

    // The request processor whose connection and look-ups the run uses.
    clsClient& Client() const { return client_; }

    // The request's common members, as StringOf gives them.
    const std::string Action, MobileNo, UserID, Password, FolderName;
    UserFacts User;
    JsonObject Answer;

    // FolderName & "/Orvandel.mdb".
    std::string DatabasePath() const;
    // "Mobile No." & MobileNo & step.
    // Without a run log open (the common case) nothing is joined or handed on.
    void Log(std::string_view step) const {
        if (Logging()) LogNow(LogLine{step});
    }
    void Log(const LogLine& step) const {
        if (Logging()) LogNow(step);
    }

    // The first progress line, then " Opening Database " with the path and the
    // connection, then " Checking User" and the user check.
    void Begin(std::string_view firstLine);
    void Begin(const LogLine& firstLine);
    void OpenDatabase();
    void CheckUser();
    // A step's result: False ends the action with the step message, or with the error
    // text the step left when it has none.
    static void Require(bool ok, std::string_view stepMessage);
    static void Require(bool ok);

    // The success header (Action, MobileNo, Status 1, Message "Success", then the
    // action's own pairs) loaded into Answer; StartAnswer also adds the empty "Data".
    void StartHeader(const std::vector<Variant>& headerPairs = {});
    JsonArray StartAnswer(const std::vector<Variant>& headerPairs = {});
    // The answer's header from its pairs, as BuildJSONString would write them and Load read
    // them back (as written, where Load cannot read them); loadingLine is logged after they
    // are made and before they are taken in.
    void LoadHeader(const std::vector<Variant>& pairs, std::string_view loadingLine);
    // The same for the success header's own four pairs, then the handler's.
    void LoadSuccessHeader(std::string_view loadingLine, const std::vector<Variant>& ownPairs = {});

    // One query of the handler: its progress lines, its text (sql() builds it), its records
    // as rows of target; the recordset is closed afterwards.
    template <class Sql>
    void Query(const QuerySteps& steps, Sql&& sql, JsonArray& target, const RowMembers& row) {
        Log(steps.generating);
        const auto& text = sql();
        Log(steps.records);
        Open(text);
        Log(steps.toJson);
        AddRows(target, row);
    }
    void Open(const std::string& sql);
    bool HasRecord() const;
    // The open query's records, from the current one to the last, as rows of target; with
    // unlessZero, the records whose column of that name is 0 or Null are left out. row is a
    // table kept for the program's life (its columns are found once per kept query).
    void AddRows(JsonArray& target, const RowMembers& row, const char* unlessZero = nullptr);
    // Calls each for every record of the open query from the current one on, then closes it.
    void ForEachRecord(const std::function<void(const db::Recordset&)>& each);
    // The records that keep accepts, as rows of target; keep may also tally the record.
    using RecordTest = std::function<bool(const db::Recordset&)>;
    void AddRows(JsonArray& target, const RowMembers& row, const RecordTest& keep);
    void CloseRecordset();

    // The last progress line and the answer text with the end marker.
    std::string Finish(std::string_view returnLine);
    std::string Finish(const LogLine& returnLine);

    // Appends one member to a row from its column's value.
    static void AppendMember(JsonObjectWriter& row, const RowMember& member, const Variant& value);
    // The same from a value read in place, under its name quoted once: a text is written
    // without a copy.
    static void AppendMember(JsonObjectWriter& row, const JsonName& name, const RowMember& member,
                             const db::ColumnValue& value);
    // Whether an amount is 0 or has no value.
    static bool IsZeroOrNull(const Variant& value);

    // The end of a run that did not succeed (called from a handler of RunHandler): what was
    // thrown, a failed step or an error, becomes the failure answer under headline; anything
    // else goes on up.
    std::string FailureAnswer(const Headline& headline);
    // Closes the records a successful run may have left open.
    void EndRun();

private:
    // " Adding Data Array to JSON" and the answer's empty "Data".
    JsonArray AddDataArray();

    bool Logging() const { return logFile_ && !logFile_->empty(); }
    void LogNow(const LogLine& step) const;

    clsClient& client_;
    // The run log's file name, "" while none is open, read at every line (a log may be opened or
    // closed while the request runs); none without the program's setup.
    const std::string* logFile_;
    // The header's members as text, ahead of Answer's: written once, never a tree, unless
    // its text would read back otherwise (then Answer holds what Load reads of it).
    JsonObjectWriter header_;
    mutable std::string line_;  // a progress line joined from its pieces, its room reused
    // AddRows' row writer, its room reused by the next query.
    JsonObjectWriter row_;
};

// Runs body on a new skeleton: a failed step or an error becomes the failure answer under
// headline (the failed steps' messages, then an error that no step trapped as
// "Error number-description"), with the records and the database closed.
template <class Body>
std::string RunHandler(clsClient& client, const JsonObject& request, const Headline& headline, Body&& body) {
    HandlerSkeleton run(client, request);
    try {
        std::string answer = body(run);
        run.EndRun();
        return answer;
    } catch (...) {
        return run.FailureAnswer(headline);
    }
}

}  // namespace orv
