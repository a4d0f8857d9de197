#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orv {

// The program's INI file (OrvandelMobileClient.ini beside the executable): what the
// settings file does not hold. Missing file or keys give the defaults.
struct ProgramConfig {
    static constexpr std::int16_t kDefaultPasswordShift = 17;

    std::int16_t passwordShift = kDefaultPasswordShift;      // [General] PasswordShift
    std::string appVersionBaseUrl;                           // [General] AppVersionBaseUrl
    std::map<std::string, std::string> driveMap;             // [DriveMap] D=/srv/data
    // Bytes of request-log rows that may wait for another program's lock before new requests
    // wait too (RequestLogWriter::SetWaitingBound); none: the writer's own. A whole number of
    // bytes from 1 to kMaxWaitingBound, nothing else.
    std::optional<std::size_t> requestLogWaitingBound;       // [General] RequestLogWaitingBound
    static constexpr std::size_t kMaxWaitingBound = std::size_t{1} << 40;
    // A value of the key that is not such a number: the line for the run log, which names the
    // value used instead (defaultBound), else empty.
    std::string requestLogWaitingBoundProblem;

    // Reads programFolder/OrvandelMobileClient.ini and applies the drive map to fs.
    static ProgramConfig Load(const std::string& programFolder, std::size_t defaultBound = std::size_t{64} << 20);
    static std::string FileName() { return "OrvandelMobileClient.ini"; }
};

}  // namespace orv
