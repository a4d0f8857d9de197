#pragma once
#include <unordered_map>
#include <string>

#include "platform/table/XArray.h"

namespace orv {

// The direct-mode sign-ins since the program started: one row per mobile and IMEI number
// with the time of its latest sign-in. Held in memory only.
class SignInTable {
public:
    enum Column { MobileNo = 0, IMEINo = 1, LoginTime = 2 };

    SignInTable();

    XArray xLogins;

    // Records a sign-in at `now` (serial date), overwriting the pair's earlier time.
    void SaveLoginTime(const std::string& mobileNo, const std::string& imeiNo, double now);
    // True when the pair has a sign-in that is still valid at `now`.
    bool HasValidLogin(const std::string& mobileNo, const std::string& imeiNo, double now) const;

    // A sign-in stays valid while fewer than 12 whole clock hours lie between it and now
    // (both cut to their hour); one later than now (clock set back) counts as valid.
    static bool IsLoginValid(double loginTime, double now);

private:
    bool Matches(int row, const std::string& mobileNo, const std::string& imeiNo) const;
    // The row of the pair as last found (checked before use): a request need not compare the
    // rows of a thousand mobiles.
    int HintedRow(const std::string& mobileNo, const std::string& imeiNo) const;
    mutable std::unordered_map<std::string, std::unordered_map<std::string, int>> rowOf_;
};

}  // namespace orv
