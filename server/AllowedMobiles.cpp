#include "AllowedMobiles.h"

#include <string_view>

#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {

using Col = clsSetup::MobileCol;

// The row's bound IMEI number, read in place when the cell holds a text (kept in storage otherwise).
std::string_view Bound(const XArray& xMobiles, int row, std::string& storage) {
    const Variant& cell = xMobiles(row, Col::IMEINo);
    if (cell.Type() == VarType::String) return TrimView(cell.RawString());
    storage = cell.ToText();
    return TrimView(storage);
}

}  // namespace

bool AllowedMobiles::IsBindableIMEINo(const std::string& imeiNo) {
    // No character takes more than four bytes: a longer text is too long without counting.
    return imeiNo.size() <= kMaxIMEINoLength ||
           (imeiNo.size() <= 4 * kMaxIMEINoLength && Utf8Length(imeiNo) <= kMaxIMEINoLength);
}

int AllowedMobiles::MatchingRow(const XArray& xMobiles, const std::string& mobileNo, const std::string& imeiNo) {
    for (const int r : RowsWithText(xMobiles, Col::MobileNo, mobileNo)) {
        const Variant& locked = xMobiles(r, Col::Locked);
        if (!locked.IsEmpty() && !locked.IsNull() && locked.ToBool()) continue;
        std::string storage;
        const std::string_view bound = Bound(xMobiles, r, storage);
        if (bound.empty() || bound == imeiNo) return r;
    }
    return -1;
}

std::string AllowedMobiles::BoundIMEINo(const XArray& xMobiles, int row) {
    std::string storage;
    return std::string(Bound(xMobiles, row, storage));
}

bool AllowedMobiles::RegisterIMEINo(XArray& xMobiles, int row, const std::string& imeiNo) {
    if (row < xMobiles.LowerBound(1) || row > xMobiles.UpperBound(1)) return false;
    if (imeiNo.empty() || !BoundIMEINo(xMobiles, row).empty()) return false;
    xMobiles(row, Col::IMEINo) = imeiNo;
    return true;
}

}  // namespace orv
