/*
 * Each check here tests typed text, or the mobiles table, against a fixed set of rules. It returns
 * the message of the first rule that fails and an empty string when everything passes. The message
 * text itself is what the setup window shows in its warning box.
 */
#include "SettingRules.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Split.h"
#include "platform/text/Trim.h"
#include "setup/clsSetup.h"

namespace orv {

std::string SettingRules::PortError(const std::string& text) {
    // Digits only: a number text such as "1E10" or a port above 65535 would pass the general
    // number test and only fail once listening starts.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    // Length and digits are checked before the number is read, so stol only ever sees 4 or 5
    // digits. Those always fit a long, and stol cannot throw on them.
    if (!(text.size() == 4 || text.size() == 5) || !digits) return "Port must be numeric and length must be 4 or 5 digit.";
    const long port = std::stol(text);
    // Example: "0000" passes the form test but gives 0, and "70000" gives 70000, so both get the
    // range message instead of the form message.
    if (port < 1 || port > 65535) return "Port must be between 1 and 65535.";
    return {};
}

std::string SettingRules::IPAddressError(const std::string& text) {
    const auto parts = SplitAt(text, ".");
    // Example: "1.2.3" splits into 3 parts and "1.2.3.4.5" into 5, so both fail here before any
    // part is examined.
    if (parts.size() != 4) return "IP Address must be in 999.999.999.999 format.";
    for (const auto& part : parts) {
        // The trim comparison rejects a part with leading or trailing blanks, such as " 12", which
        // a numeric test alone might accept.
        if (!Variant(part).IsNumeric() || Trim(part).size() != part.size())
            return "IP Address must be numeric and without any space character.";
        const double value = Variant(part).ToDouble();
        if (value < 0 || value > 255) return "IP Address must between 0 to 255.";
    }
    return {};
}

std::string SettingRules::MobilesError(const XArray& xMobiles) {
    if (xMobiles.Count(1) == 0) return "No Allowed Mobile Nos are found.";
    for (int r = xMobiles.LowerBound(1); r <= xMobiles.UpperBound(1); ++r) {
        const std::string number = Trim(xMobiles(r, clsSetup::MobileCol::MobileNo).ToText());
        // The number is trimmed before every test, so a cell of blanks counts as blank, and a
        // 9-digit number fails on its length.
        if (number.empty() || !Variant(number).IsNumeric() || number.size() < 10) return "Blank or Invalid Mobile No.";
    }
    return {};
}

}  // namespace orv
