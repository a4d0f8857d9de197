#pragma once
#include <cstddef>
#include <string>

#include "platform/table/XArray.h"

namespace orv {

// The sign-in rules over the settings' table of allowed mobiles (columns as clsSetup's).
class AllowedMobiles {
public:
    // The first row listing the mobile, not locked, whose bound IMEI number (trimmed) is
    // blank or the given one; -1 when there is none.
    static int MatchingRow(const XArray& xMobiles, const std::string& mobileNo, const std::string& imeiNo);
    static bool CheckMobileNo(const XArray& xMobiles, const std::string& mobileNo, const std::string& imeiNo) {
        return MatchingRow(xMobiles, mobileNo, imeiNo) >= 0;
    }
    // The IMEI number bound to the row, blanks trimmed ("" while none is).
    static std::string BoundIMEINo(const XArray& xMobiles, int row);
    // Binds the IMEI number to the row when it has none yet; true when the row changed.
    static bool RegisterIMEINo(XArray& xMobiles, int row, const std::string& imeiNo);

    // No device number is longer (an IMEI has 15 digits, other device ids a few dozen
    // characters): a longer one is not bound, so that the settings file stays its size.
    static constexpr std::size_t kMaxIMEINoLength = 64;
    // Whether a first sign-in with this number may bind it: at most kMaxIMEINoLength characters
    // (not bytes: an accented letter is one byte on the wire and in the settings file).
    static bool IsBindableIMEINo(const std::string& imeiNo);
};

}  // namespace orv
