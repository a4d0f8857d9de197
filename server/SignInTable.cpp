/*
 * Keeps one sign-in time per mobile and IMEI pair in the XArray, with a hint map from the pair to
 * its row. Each lookup checks the hinted row first and falls back to scanning every row.
 */
#include "SignInTable.h"

namespace orv {

namespace {

// Hours counted from the serial epoch, with minutes dropped, so 09:59 and 10:01 lie one hour
// apart.
long long ClockHour(double serial) {
    const DateParts p = SplitDate(serial);
    const auto days = static_cast<long long>(DateSerial(p.year, p.month, p.day));
    return days * 24 + p.hour;
}

}  // namespace

SignInTable::SignInTable() : xLogins(0, -1, 0, 2) {}

bool SignInTable::Matches(int row, const std::string& mobileNo, const std::string& imeiNo) const {
    // The bounds check makes a hint of -1 or a stale row past the end simply not match.
    return row >= 0 && row <= xLogins.UpperBound(1) && xLogins(row, MobileNo).TextIs(mobileNo) &&
           xLogins(row, IMEINo).TextIs(imeiNo);
}

int SignInTable::HintedRow(const std::string& mobileNo, const std::string& imeiNo) const {
    const auto mobile = rowOf_.find(mobileNo);
    if (mobile == rowOf_.end()) return -1;
    const auto device = mobile->second.find(imeiNo);
    return device == mobile->second.end() ? -1 : device->second;
}

void SignInTable::SaveLoginTime(const std::string& mobileNo, const std::string& imeiNo, double now) {
    int row = HintedRow(mobileNo, imeiNo);
    // A hint that no longer holds the pair falls back to a scan, where the first matching row
    // wins.
    if (!Matches(row, mobileNo, imeiNo)) {
        row = -1;
        for (int r = 0; r <= xLogins.UpperBound(1) && row < 0; ++r)
            if (Matches(r, mobileNo, imeiNo)) row = r;
    }
    if (row < 0) row = xLogins.AppendRow();
    xLogins(row, MobileNo) = mobileNo;
    xLogins(row, IMEINo) = imeiNo;
    xLogins(row, LoginTime) = Variant::Date(now);
    rowOf_[mobileNo][imeiNo] = row;
}

bool SignInTable::HasValidLogin(const std::string& mobileNo, const std::string& imeiNo, double now) const {
    const int hinted = HintedRow(mobileNo, imeiNo);
    if (Matches(hinted, mobileNo, imeiNo) && IsLoginValid(xLogins(hinted, LoginTime).ToDate(), now)) return true;
    for (int r = 0; r <= xLogins.UpperBound(1); ++r) {
        if (Matches(r, mobileNo, imeiNo) && IsLoginValid(xLogins(r, LoginTime).ToDate(), now)) {
            // A hint found by the scan is kept even in this const lookup, through the mutable map.
            rowOf_[mobileNo][imeiNo] = r;
            return true;
        }
    }
    return false;
}

bool SignInTable::IsLoginValid(double loginTime, double now) {
    // With a login at 08:59, a now of 19:59 gives 19-8=11, still valid, while 20:00 gives 12 and
    // fails.
    return ClockHour(now) - ClockHour(loginTime) < 12;
}

}  // namespace orv
