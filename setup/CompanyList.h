#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The accounting package's company list (Orvandel4/System/CompanyList.txt): one company a
// line, fields separated by "|": 0 name, 1 start date, 2 last date, 3 unused, 4 location,
// 5 path of the company's database.
namespace companylist {

constexpr int kName = 0, kStartDate = 1, kLastDate = 2, kLocation = 4, kDatabasePath = 5;

// The lines of the file's text (split at CR LF); empty lines, such as the one after a final
// line break, are left out.
std::vector<std::string> Lines(const std::string& text);

// The fields of one line, read where the line's text lies. A field the line does not have
// raises error 9 when read.
class Line {
public:
    explicit Line(std::string text);
    int FieldCount() const { return fieldCount_; }
    std::string_view FieldView(int index) const;
    std::string Field(int index) const { return std::string(FieldView(index)); }
    // The company's data folder: the folder that holds the database of field 5.
    std::string_view FolderName() const;
    // Field 5, the path of the company's database, ready to be opened at every request.
    const std::string& DatabasePath() const;
    // Fields 1 and 2 read as dates (ReadPackageDate), with their errors.
    double StartDate() const;
    double LastDate() const;
    // The same dates as "yyyy-mm-dd" (FormatDateIso), with the same errors.
    const std::string& StartDateIso() const;
    const std::string& LastDateIso() const;

private:
    static constexpr int kKnown = kDatabasePath + 1;  // the fields the system reads

    std::string text_;
    int fieldCount_ = 0;
    // Where each field the system reads starts, and past the last of them the start the next
    // field would have: found in one pass, as every field is asked for at every request.
    std::array<std::size_t, kKnown + 1> start_{};
    // Worked out once: the server's folder check asks them of the same lines at every request.
    std::size_t folderStart_ = 0, folderSize_ = 0;  // FolderName, within the text
    std::string databasePath_;
    // Read once, as the list's lines are kept and asked at every request. None: the field is
    // missing or no date (raised when asked).
    struct Date {
        double serial;
        std::string iso;
    };
    std::optional<Date> startDate_, lastDate_;
    const Date& DateOf(const std::optional<Date>& date, int index) const;
};

}  // namespace companylist

// The package's date texts: "yyyy-mm-dd", or day first "dd/mm/yyyy", "dd-mm-yyyy" or
// "dd.mm.yyyy" (one- or two-digit day and month). Anything else raises error 13.
double ReadPackageDate(std::string_view text);

// Whether a "|"-joined list names the entry as one of its entries, letters compared without
// regard to case and a trailing path separator ignored on either side.
bool IsListEntry(std::string_view joinedList, std::string_view entry);

// Which companies of the list the settings let a mobile see. The company list answer, the
// server's folder check and the setup window's company grid all ask this one rule, so that a
// mobile is offered exactly the folders it may then use.
struct CompanyFilter {
    std::string locations;  // the selected locations joined by "|"; "" allows every location
    std::string companies;  // the mobile's allowed company folders joined by "|"; "" allows all
    bool currentYearOnly = false;
    double today = 0;  // with currentYearOnly, a company's last date must lie after this day

    // The company's location is field 4, as the package gives it; its folder is the one that
    // holds the database of field 5. Field 2 is read only for the current-year rule.
    bool Allows(const companylist::Line& line) const;
};

}  // namespace orv
