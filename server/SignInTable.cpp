#include "SignInTable.h"

namespace orv {

namespace {

long long ClockHour(double serial) {
    const DateParts p = SplitDate(serial);
    const auto days = static_cast<long long>(DateSerial(p.year, p.month, p.day));
    return days * 24 + p.hour;
}

}  // namespace

SignInTable::SignInTable() : xLogins(0, -1, 0, 2) {}

void SignInTable::SaveLoginTime(const std::string& mobileNo, const std::string& imeiNo, double now) {
    int row = -1;
    for (int r = 0; r <= xLogins.UpperBound(1); ++r) {
        if (xLogins(r, MobileNo).TextIs(mobileNo) && xLogins(r, IMEINo).TextIs(imeiNo)) {
            row = r;
            break;
        }
    }
    if (row < 0) row = xLogins.AppendRow();
    xLogins(row, MobileNo) = mobileNo;
    xLogins(row, IMEINo) = imeiNo;
    xLogins(row, LoginTime) = Variant::Date(now);
}

bool SignInTable::HasValidLogin(const std::string& mobileNo, const std::string& imeiNo, double now) const {
    for (int r = 0; r <= xLogins.UpperBound(1); ++r) {
        if (xLogins(r, MobileNo).TextIs(mobileNo) && xLogins(r, IMEINo).TextIs(imeiNo) &&
            IsLoginValid(xLogins(r, LoginTime).ToDate(), now))
            return true;
    }
    return false;
}

bool SignInTable::IsLoginValid(double loginTime, double now) {
    return ClockHour(now) - ClockHour(loginTime) < 12;
}

}  // namespace orv
