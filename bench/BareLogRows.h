#pragma once

namespace orv::bench {

// The statement with which SQLite alone reads the rows and columns the viewer's grid shows, in
// its order, for the baselines beside the viewer's own reading; ? and ? are the first day and
// the day after the last.
inline constexpr const char* kBareLogRowsSql =
    "SELECT RequestID, RequestDateTime, Action, MobileNo, UserID, FolderName, IPAddress, "
    "ResponseDateTime, 'Click Button' FROM LogData WHERE RequestDateTime >= ? AND "
    "RequestDateTime < ? ORDER BY RequestDateTime DESC";

}  // namespace orv::bench
