#pragma once
#include <string>

#include "platform/table/XArray.h"

namespace orv {

// The companies grid's marks (xCompanies.Selected): a working copy of the allowed companies
// of the mobile that is current in the mobiles grid, a "|"-joined list of company folders.
class CompanyMarks {
public:
    // Marks the companies whose folder the list names (ignoring case) and clears the others.
    static void Show(XArray& xCompanies, const std::string& allowedCompanies);
    // The mobile's list after the user changed marks: the marked folders in table order, then
    // the folders of the earlier list that the table does not hold, kept as they were (a
    // company of a location not shown now stays allowed).
    static std::string Join(const XArray& xCompanies, const std::string& earlierList);
};

}  // namespace orv
