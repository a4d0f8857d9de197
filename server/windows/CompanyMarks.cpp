/*
 * Keeps the companies grid's Selected column and a mobile's "|"-joined list of company folders in
 * step, in both directions. Show turns a list into marks, and Join turns the marks back into a
 * list. Folders are matched through a text search of the FolderName column that ignores case. A
 * search that finds nothing gives a row below the table's lower bound, and both directions test
 * for that.
 */
#include "CompanyMarks.h"

#include <QString>
#include <QStringList>

#include "setup/clsSetup.h"

namespace orv {

namespace {
using Col = clsSetup::CompanyCol;

QStringList Parts(const std::string& list) {
    return QString::fromStdString(list).split('|');
}

int FindFolder(const XArray& xCompanies, const QString& folder) {
    return xCompanies.Find(xCompanies.LowerBound(1), Col::FolderName, Variant(folder.toStdString()),
                           XArray::CompareType::TextNoCase);
}

// A cell that is null or empty, or whose value cannot be read as a boolean, counts as unmarked
// instead of stopping the join.
bool IsMarked(const Variant& v) {
    try {
        return !v.IsNull() && !v.IsEmpty() && v.ToBool();
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

void CompanyMarks::Show(XArray& xCompanies, const std::string& allowedCompanies) {
    if (xCompanies.Count(1) == 0) return;
    // Every mark is cleared first, so a folder missing from the list never stays marked from an
    // earlier mobile.
    for (int r = xCompanies.LowerBound(1); r <= xCompanies.UpperBound(1); ++r) xCompanies(r, Col::Selected) = false;
    for (const QString& part : Parts(allowedCompanies)) {
        const int row = FindFolder(xCompanies, part);
        if (row >= xCompanies.LowerBound(1)) xCompanies(row, Col::Selected) = true;
    }
}

// Example: the table holds folders A and B with only B marked, and the earlier list is "a|C". The
// join gives "B|C": "a" matches A, which is now unmarked, so it is dropped, while C is not in the
// table and is kept.
std::string CompanyMarks::Join(const XArray& xCompanies, const std::string& earlierList) {
    QStringList joined;
    for (int r = xCompanies.LowerBound(1); r <= xCompanies.UpperBound(1); ++r)
        if (IsMarked(xCompanies(r, Col::Selected)))
            joined << QString::fromStdString(xCompanies(r, Col::FolderName).ToText());
    for (const QString& part : Parts(earlierList))
        if (!part.isEmpty() && FindFolder(xCompanies, part) < xCompanies.LowerBound(1)) joined << part;
    return joined.join('|').toStdString();
}

}  // namespace orv
