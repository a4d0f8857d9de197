#pragma once
// A large Access file for tests and benchmarks, grown from a real one: the fixture
// DateTestDatabase.mdb (Jet 4) with the one data page of its table DateTest repeated, the
// table's page map made a map of its own pages that lists the copies, and its row count set to
// match. Each copy holds the same 6 rows.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace orv::test {

inline std::string GrownAccessFile(std::size_t megabytes) {
    constexpr std::size_t kPage = 4096;
    // Where the fixture keeps its table (read from its table definition).
    constexpr std::size_t kTableDefinition = 18, kDataPage = 20, kMapPage = 19;
    constexpr std::size_t kRowsPerPage = 6, kMapRowStart = 4027, kMapRowSize = 69;
    constexpr std::size_t kRowCountAt = 16;  // in the table definition
    std::ifstream in(std::string(ORVANDEL_FIXTURES_DIR) + "/access/DateTestDatabase.mdb", std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t pages = file.size() / kPage;
    // One page of the map covers (kPage - 4) * 8 pages.
    std::size_t copies = megabytes * (1 << 20) / kPage;
    if (pages + copies + 1 > (kPage - 4) * 8) copies = (kPage - 4) * 8 - pages - 1;
    const std::string data = file.substr(kDataPage * kPage, kPage);
    for (std::size_t i = 0; i < copies; ++i) file += data;
    const std::size_t mapPage = pages + copies;
    std::string map(kPage, '\0');
    map[0] = 0x05;
    map[1] = 0x01;
    const auto mark = [&](std::size_t page) { map[4 + page / 8] = static_cast<char>(map[4 + page / 8] | (1 << (page % 8))); };
    mark(kDataPage);
    for (std::size_t i = 0; i < copies; ++i) mark(pages + i);
    file += map;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The table's page map: kind 1 (pages of its own), naming the one page.
    const std::size_t row = kMapPage * kPage + kMapRowStart;
    std::memset(file.data() + row, 0, kMapRowSize);
    file[row] = 0x01;
    put32(row + 1, static_cast<std::uint32_t>(mapPage));
    put32(kTableDefinition * kPage + kRowCountAt, static_cast<std::uint32_t>(kRowsPerPage * (copies + 1)));
    return file;
}

}  // namespace orv::test
