#include "processor/HandlerSkeleton.h"

#include <algorithm>

#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/text/Trim.h"
#include "processor/clsClient.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {

// A value's text, without a copy when it is a text (CStr otherwise).
const std::string& TextOf(const Variant& v, std::string& converted) {
    if (v.Type() == VarType::String) return v.RawString();
    converted = v.ToString();
    return converted;
}

// A narration as a row shows it: trimmed, and one line break at its end dropped.
std::string_view NarrationText(std::string_view text) {
    text = TrimView(text);
    if (text.ends_with("\r\n")) text.remove_suffix(2);
    return text;
}

// A member of a row, under its name quoted once or a name quoted for it.
template <class Row, class Name>
void AppendTo(Row& row, const Name& name, const RowMember& m, const Variant& v) {
    static const std::string kNone;
    const bool empty = m.ifNull == IfNull::Empty && (v.IsNull() || v.IsEmpty());
    std::string converted;
    switch (m.kind) {
    case As::Text:
        row.AppendString(name, empty ? kNone : TextOf(v, converted));
        break;
    case As::TrimmedText:
        row.AppendString(name, empty ? std::string() : Trim(TextOf(v, converted)));
        break;
    case As::Integer:
        row.AppendInt(name, empty ? 0 : v.ToLong());
        break;
    case As::Number:
        row.AppendNumber(name, empty ? "0" : JsonNumberText(v.IsNumberKind() ? v : Variant(v.ToDouble())));
        break;
    case As::Date:
        row.AppendString(name, empty ? FormatDateIso(0)
                                   : v.Type() == VarType::String && v.RawString().empty() ? std::string()
                                                                                           : FormatDateIso(DateOnly(v.ToDate())));
        break;
    case As::Narration:
        row.AppendString(name, empty ? std::string() : std::string(NarrationText(TextOf(v, converted))));
        break;
    case As::Boolean:
        row.AppendBool(name, !empty && v.ToBool());
        break;
    }
}

// The same from a value read in place: texts, the bulk of a large answer, are written
// without a copy.
void AppendView(JsonObjectWriter& row, const JsonName& name, const RowMember& m, const db::ColumnValue& v) {
    if (v.type == VarType::String) {
        switch (m.kind) {
        case As::Text:
            row.AppendString(name, v.text);
            return;
        case As::TrimmedText:
            row.AppendString(name, TrimView(v.text));
            return;
        case As::Narration:
            row.AppendString(name, NarrationText(v.text));
            return;
        default:
            break;
        }
    }
    AppendTo(row, name, m, v.ToVariant());
}

// The columns of a row's members in the open query (-1 for a member without one); a column
// the query lacks fails as FieldIndex fails for it.
std::vector<int> ColumnsOf(const db::Recordset& rs, const RowMembers& row) {
    std::vector<int> found(row.size(), -1);
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i].column) found[i] = rs.FieldIndex(row[i].column);
    return found;
}

}  // namespace

QuerySteps QuerySteps::For(std::string_view subject) {
    return {{" Generating Query for ", subject}, {" Getting Records for ", subject}, {" Getting data of ", subject, " to JSON "}};
}

HandlerSkeleton::HandlerSkeleton(clsClient& client, const JsonObject& request)
    : Action(request.StringOf("Action")),
      MobileNo(request.StringOf("MobileNo")),
      UserID(request.StringOf("UserID")),
      Password(request.StringOf("Password")),
      FolderName(request.StringOf("FolderName")),
      client_(client),
      logFile_(client.Setup ? &client.Setup->LogFilePathName() : nullptr) {
    client_.cErrorMessage.clear();  // the failure answer holds the failed steps of this run only
}

std::string HandlerSkeleton::DatabasePath() const {
    constexpr std::string_view kFile = "/Orvandel.mdb";
    std::string path;
    path.reserve(FolderName.size() + kFile.size());
    return path.append(FolderName).append(kFile);
}

void HandlerSkeleton::LogNow(const LogLine& step) const {
    line_.assign(step.before).append(step.subject).append(step.after);
    client_.Setup->AppendLog("Mobile No.", MobileNo, line_);
}

void HandlerSkeleton::Begin(std::string_view firstLine) { Begin(LogLine{firstLine}); }

void HandlerSkeleton::Begin(const LogLine& firstLine) {
    Log(firstLine);
    OpenDatabase();
    CheckUser();
}

void HandlerSkeleton::OpenDatabase() {
    const std::string path = DatabasePath();
    Log(LogLine{" Opening Database ", path});
    client_.OpenConnection(path);
}

void HandlerSkeleton::CheckUser() {
    Log(" Checking User");
    Require(client_.CheckUser(UserID, Password, User), "User doesn't exist or Locked.");
}

void HandlerSkeleton::Require(bool ok, std::string_view stepMessage) {
    if (!ok) throw StepFailure{std::string(stepMessage)};
}

void HandlerSkeleton::Require(bool ok) {
    if (!ok) throw StepFailure{};
}

void HandlerSkeleton::StartHeader(const std::vector<Variant>& headerPairs) {
    Log(" Generating Main Data for JSON Text");
    LoadSuccessHeader(" Loading Main Data to JSON Object", headerPairs);
}

void HandlerSkeleton::LoadHeader(const std::vector<Variant>& pairs, std::string_view loadingLine) {
    header_.Clear();
    Answer.Clear();
    const bool asIs = WriteJSONPairs(header_, pairs);
    Log(loadingLine);
    if (asIs) return;
    // A text that reads back otherwise (a repeated name, a number in another form) is taken as
    // the reader gives it. One it cannot read (a text that is no UTF-8) keeps its members as
    // written, as a failure answer carries them: the answer never goes without its header.
    if (Answer.Load(std::string(WithoutEOFMarker(BuildJSONString(pairs))))) header_.Clear();
}

void HandlerSkeleton::LoadSuccessHeader(std::string_view loadingLine, const std::vector<Variant>& ownPairs) {
    std::vector<Variant> pairs;
    pairs.reserve(8 + ownPairs.size());
    pairs.insert(pairs.end(), {"Action", Action, "MobileNo", MobileNo, "Status", 1, "Message", "Success"});
    pairs.insert(pairs.end(), ownPairs.begin(), ownPairs.end());
    LoadHeader(pairs, loadingLine);
}

JsonArray HandlerSkeleton::AddDataArray() {
    Log(" Adding Data Array to JSON");
    return Answer.AppendArray("Data");
}

JsonArray HandlerSkeleton::StartAnswer(const std::vector<Variant>& headerPairs) {
    StartHeader(headerPairs);
    return AddDataArray();
}

// A handler's query is walked once, its rows written as they come: none is held whole.
void HandlerSkeleton::Open(const std::string& sql) { client_.rsData.OpenForward(sql, client_.cnnDatabase); }

bool HandlerSkeleton::HasRecord() const { return !client_.rsData.Eof(); }

void HandlerSkeleton::AddRows(JsonArray& target, const RowMembers& row, const char* unlessZero) {
    if (!unlessZero) return AddRows(target, row, RecordTest());
    RecordColumn column(unlessZero);
    AddRows(target, row, [&column](const db::Recordset& rs) { return !IsZeroOrNull(column.Value(rs)); });
}

void HandlerSkeleton::AddRows(JsonArray& target, const RowMembers& row, const RecordTest& keep) {
    // Each row is written straight as text: a ledger's rows run to the hundred thousand.
    JsonObjectWriter& writer = row_;
    writer.Clear();  // a row an error cut short is not carried on
    auto& rs = client_.rsData;
    std::vector<int> columns;  // found at the first record kept
    for (; !rs.Eof(); rs.MoveNext()) {
        if (keep && !keep(rs)) continue;
        if (columns.size() != row.size()) columns = ColumnsOf(rs, row);
        for (size_t i = 0; i < row.size(); ++i) {
            const RowMember& m = row[i];
            if (!m.column) AppendTo(writer, m.name, m, Variant(""));
            else AppendView(writer, m.name, m, rs.FieldView(columns[i]));
        }
        target.AddWrittenObject(writer);
    }
    client_.CloseRecordset();
}

void HandlerSkeleton::ForEachRecord(const std::function<void(const db::Recordset&)>& each) {
    auto& rs = client_.rsData;
    for (; !rs.Eof(); rs.MoveNext()) each(rs);
    client_.CloseRecordset();
}

bool HandlerSkeleton::IsZeroOrNull(const Variant& v) { return v.IsNull() || v.IsEmpty() || v.ToDouble() == 0; }

void HandlerSkeleton::CloseRecordset() { client_.CloseRecordset(); }

std::string HandlerSkeleton::Finish(std::string_view returnLine) { return Finish(LogLine{returnLine}); }

std::string HandlerSkeleton::Finish(const LogLine& returnLine) {
    Log(returnLine);
    return EmitJsonAfter(header_, *Answer.Node(), EOFMarker);
}

void HandlerSkeleton::AppendMember(JsonObjectWriter& row, const RowMember& m, const Variant& v) {
    AppendTo(row, m.name, m, v);
}

void HandlerSkeleton::AppendMember(JsonObjectWriter& row, const JsonName& name, const RowMember& m,
                                   const db::ColumnValue& v) {
    AppendView(row, name, m, v);
}

std::string Headline::Text() const {
    if (whole) return *whole;
    std::string text;
    text.reserve(before.size() + subject.size() + after.size());
    text.append(before).append(subject).append(after);
    return text;
}

void HandlerSkeleton::EndRun() { client_.CloseRecordset(); }  // a walk left unfinished keeps its file read-locked

// The failure answer's message: the headline, the failed steps' messages and, for an error
// that no step trapped, its number and description.
std::string HandlerSkeleton::FailureAnswer(const Headline& headline) {
    std::optional<ErrorInfo> untrapped;
    try {
        throw;
    } catch (const StepFailure& f) {
        if (f.message) client_.cErrorMessage = *f.message + "\r\n" + client_.cErrorMessage;
    } catch (const std::exception& e) {
        untrapped = DescribeError(e);
    }
    client_.CloseRecordset();
    client_.CloseConnection();
    client_.cErrorMessage = headline.Text() + "\r\n" + client_.cErrorMessage;
    if (untrapped) client_.cErrorMessage += "\r\n" + ErrorNumberDash(*untrapped);
    return BuildJSONString({"Action", Action, "MobileNo", MobileNo, "Status", 0, "Message", client_.cErrorMessage});
}

}  // namespace orv
