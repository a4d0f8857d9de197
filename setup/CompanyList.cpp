/*
 * Reads the accounting package's company list and decides which companies a mobile may see. Lines
 * splits the file's text into non-empty lines. Each Line records where its first seven fields
 * start, and works out its folder, database path and two dates once, when it is built. A date that
 * fails is kept as none, so its accessor raises the field's error only when asked. ReadPackageDate
 * parses the two date shapes, and CompanyFilter::Allows combines IsListEntry on location and
 * folder with the last-date rule.
 */
#include "CompanyList.h"

#include <cctype>
#include <string_view>

#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Split.h"
#include "platform/text/Trim.h"

namespace orv {

namespace companylist {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachPart(text, "\r\n", [&lines](std::string_view line) {
        if (!line.empty()) lines.emplace_back(line);
    });
    return lines;
}

Line::Line(std::string text) : text_(std::move(text)) {
    // Offsets are taken as field.data() minus text_.data(), so the parts ForEachPart passes must
    // lie within text_ itself; only the starts of fields 0 to 6 are stored.
    ForEachPart(text_, "|", [this](std::string_view field) {
        if (fieldCount_ <= kKnown) start_[fieldCount_] = static_cast<size_t>(field.data() - text_.data());
        ++fieldCount_;
    });
    // With six fields or fewer, the entry after the last field gets size() + 1, the start a field
    // after one more "|" would have. E.g. "a|bc": starts 0 and 2, start_[2] = 5, and field 1 is
    // substr(2, 5 - 1 - 2) = "bc".
    if (fieldCount_ <= kKnown) start_[fieldCount_] = text_.size() + 1;
    if (FieldCount() > kDatabasePath) {
        const std::string_view database = FieldView(kDatabasePath);
        folderStart_ = static_cast<size_t>(database.data() - text_.data());
        // FolderName is kept as an offset and length into text_: the first folderSize_ characters
        // of field 5, as many as ParentFolderView's result has.
        folderSize_ = fs::ParentFolderView(database).size();
        databasePath_ = database;
    }
    // Each date raises its error again when it is asked for.
    const auto date = [this](int index) -> std::optional<Date> {
        try {
            const double serial = ReadPackageDate(FieldView(index));
            return Date{serial, FormatDateIso(DateOnly(serial))};
        } catch (const RuntimeError&) {
            return std::nullopt;
        }
    };
    startDate_ = date(kStartDate);
    lastDate_ = date(kLastDate);
}

std::string_view Line::FieldView(int index) const {
    if (index < 0 || index >= FieldCount()) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    if (index < kKnown) return std::string_view(text_).substr(start_[index], start_[index + 1] - 1 - start_[index]);
    std::string_view found;
    int at = kKnown;
    // Fields from 7 on have no stored start, so the text is walked from field 6 and the callback
    // answers true at the wanted one.
    ForEachPart(std::string_view(text_).substr(start_[kKnown]), "|", [&](std::string_view field) {
        if (at++ != index) return false;
        found = field;
        return true;
    });
    return found;
}

std::string_view Line::FolderName() const {
    FieldView(kDatabasePath);  // error 9 when the line has no such field
    return std::string_view(text_).substr(folderStart_, folderSize_);
}

const Line::Date& Line::DateOf(const std::optional<Date>& date, int index) const {
    if (!date) {
        ReadPackageDate(FieldView(index));  // raises the error the field gives
        // Reached only if the reread raises nothing, so a date kept as none never yields a value.
        throw RuntimeError(err::TypeMismatch, "Type mismatch");
    }
    return *date;
}

const std::string& Line::DatabasePath() const {
    FieldView(kDatabasePath);  // error 9 when the line has no such field
    return databasePath_;
}

double Line::StartDate() const { return DateOf(startDate_, kStartDate).serial; }
double Line::LastDate() const { return DateOf(lastDate_, kLastDate).serial; }
const std::string& Line::StartDateIso() const { return DateOf(startDate_, kStartDate).iso; }
const std::string& Line::LastDateIso() const { return DateOf(lastDate_, kLastDate).iso; }

}  // namespace companylist

namespace {

// Reads 1 to maxDigits digits at pos; false when there are none.
bool ReadNumber(std::string_view s, size_t& pos, int maxDigits, int& out) {
    size_t start = pos;
    out = 0;
    while (pos < s.size() && pos - start < static_cast<size_t>(maxDigits) &&
           std::isdigit(static_cast<unsigned char>(s[pos])))
        out = out * 10 + (s[pos++] - '0');
    return pos > start;
}

std::string_view WithoutTrailingSeparator(std::string_view s) {
    if (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.remove_suffix(1);
    return s;
}

}  // namespace

double ReadPackageDate(std::string_view text) {
    const std::string_view t = TrimView(text);
    int a = 0, b = 0, c = 0;
    size_t pos = 0;
    bool ok = false;
    int year = 0, month = 0, day = 0;
    // The first number, up to four digits, picks the shape: exactly four then "-" is year first,
    // one or two then "/", "-" or "." is day first. Three digits, or another separator, match
    // neither. E.g. "05-03-2024" stops at pos 2 and is 5 March.
    if (ReadNumber(t, pos, 4, a) && pos < t.size()) {
        char sep = t[pos];
        if (pos == 4 && sep == '-') {  // yyyy-mm-dd
            ++pos;
            ok = ReadNumber(t, pos, 2, b) && pos < t.size() && t[pos] == '-' && (++pos, ReadNumber(t, pos, 2, c));
            year = a, month = b, day = c;
        } else if (pos <= 2 && (sep == '/' || sep == '-' || sep == '.')) {  // dd/mm/yyyy
            ++pos;
            size_t yearStart = 0;
            ok = ReadNumber(t, pos, 2, b) && pos < t.size() && t[pos] == sep && (++pos, yearStart = pos, true) &&
                 ReadNumber(t, pos, 4, c) && pos - yearStart == 4;
            day = a, month = b, year = c;
        }
    }
    // The whole trimmed text must be used, so "2024-03-07x" fails; years below 100, as in
    // "0099-01-01", are refused.
    if (!ok || pos != t.size() || !IsValidCalendarDate(year, month, day) || year < 100)
        throw RuntimeError(err::TypeMismatch, "Type mismatch");
    return DateSerial(year, month, day);
}

bool IsListEntry(std::string_view joinedList, std::string_view entry) {
    const std::string_view wanted = WithoutTrailingSeparator(entry);
    // An entry that is empty, or only a separator, matches nothing.
    if (wanted.empty()) return false;
    const bool wantedAscii = cp1252::SameInBoth(wanted);
    return ForEachPart(joinedList, "|", [&](std::string_view listed) {
        const std::string_view part = WithoutTrailingSeparator(listed);
        if (part == wanted) return true;  // as written: the company list's own text, as a rule
        // Plain ASCII on both sides: the collation's comparison is plain letter case there.
        if (wantedAscii && cp1252::SameInBoth(part)) return SameAsciiNoCase(part, wanted);
        return db::CompareNoCase(part.data(), static_cast<int>(part.size()), wanted.data(),
                                 static_cast<int>(wanted.size())) == 0;
    });
}

bool CompanyFilter::Allows(const companylist::Line& line) const {
    // Field 4 is read only when locations are set; a line without it then raises error 9 rather
    // than being refused.
    if (!locations.empty() && !IsListEntry(locations, line.FieldView(companylist::kLocation))) return false;
    if (!companies.empty() && !IsListEntry(companies, line.FolderName())) return false;
    // The last date must lie strictly after today; a field 2 that is no date raises its error here
    // rather than leaving the line out.
    return !currentYearOnly || line.LastDate() > today;
}

}  // namespace orv
