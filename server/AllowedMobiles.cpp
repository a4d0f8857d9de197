#include "AllowedMobiles.h"

#include "setup/clsSetup.h"

namespace orv {

namespace {

using Col = clsSetup::MobileCol;

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

int AllowedMobiles::MatchingRow(const XArray& xMobiles, const std::string& mobileNo, const std::string& imeiNo) {
    for (const int r : RowsWithText(xMobiles, Col::MobileNo, mobileNo)) {
        const Variant& locked = xMobiles(r, Col::Locked);
        if (!locked.IsEmpty() && !locked.IsNull() && locked.ToBool()) continue;
        const std::string bound = BoundIMEINo(xMobiles, r);
        if (bound.empty() || bound == imeiNo) return r;
    }
    return -1;
}

std::string AllowedMobiles::BoundIMEINo(const XArray& xMobiles, int row) {
    return TrimBlanks(xMobiles(row, Col::IMEINo).ToText());
}

bool AllowedMobiles::RegisterIMEINo(XArray& xMobiles, int row, const std::string& imeiNo) {
    if (row < xMobiles.LowerBound(1) || row > xMobiles.UpperBound(1)) return false;
    if (imeiNo.empty() || !BoundIMEINo(xMobiles, row).empty()) return false;
    xMobiles(row, Col::IMEINo) = imeiNo;
    return true;
}

}  // namespace orv
