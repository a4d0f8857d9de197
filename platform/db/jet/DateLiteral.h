#pragma once
#include <string_view>

namespace orv::db::jet {

// Reads the text between the hashes of a Jet date literal: "m/d/yyyy", "m/d/yyyy hh:mm:ss",
// "yyyy-mm-dd", a time alone, blanks anywhere, AM/PM; two-digit years 00-29 are 20xx. A month
// above 12 with a day that could be a month is read day first, as Jet does. False when the
// text is no date.
bool ParseDateLiteral(std::string_view text, double& serial);

}  // namespace orv::db::jet
