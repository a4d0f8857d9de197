// The Access importer on damaged copies of the Access fixtures. An input is a recipe of
// damage, so that saved inputs stay small: byte 0 picks the fixture, byte 1 how many whole
// pages to cut from its end, then patches of [offset: 3 bytes, little-endian][length: 1 byte]
// [bytes]. The fuzzer runs the import in its own process, where a fault shows at once; the
// importer refuses what would send the reader round in circles (more rows than a table holds,
// catalogue properties whose records do not move it on) before the reader meets it, so a loop
// it still reports is a new one. The replay runs it as the server does, in the import program,
// where a damaged file must end in the written error (a numbered RuntimeError), never in a
// fault of the caller.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzCheck.h"
#include "platform/RuntimeError.h"
#include "platform/db/FileKind.h"
#include "platform/db/access/AccessMirror.h"

namespace {

namespace fsys = std::filesystem;

struct Fixture {
    std::string bytes;
    std::size_t page;
};

std::string ReadAll(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Place {
    fsys::path dir;
    Fixture fixtures[2];
    Place() {
        dir = fsys::temp_directory_path() / ("orv_fuzz_access_" + std::to_string(::getpid()));
        fsys::create_directories(dir);
        const fsys::path fixtures_dir = ORVANDEL_FIXTURES_DIR "/access";
        fixtures[0] = {ReadAll(fixtures_dir / "DateTestDatabase.mdb"), 4096};
        fixtures[1] = {ReadAll(fixtures_dir / "ASampleDatabase.accdb"), 4096};
        FUZZ_CHECK(!fixtures[0].bytes.empty() && !fixtures[1].bytes.empty(), "the fixtures are there");
    }
    ~Place() {
        std::error_code ec;
        fsys::remove_all(dir, ec);
    }
};

Place& ThePlace() {
    static Place place;
    return place;
}

// The damaged copy the recipe describes.
std::string Damage(const std::uint8_t* data, std::size_t size, const Fixture*& fixture) {
    const Place& place = ThePlace();
    fixture = &place.fixtures[size > 0 ? data[0] & 1 : 0];
    std::string file = fixture->bytes;
    if (size > 1 && data[1]) {
        const std::size_t pages = file.size() / fixture->page;
        file.resize((pages - data[1] % pages) * fixture->page);
    }
    for (std::size_t at = 2; at + 4 <= size;) {
        const std::size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % file.size();
        std::size_t length = data[at + 3];
        at += 4;
        length = std::min({length, size - at, file.size() - offset});
        file.replace(offset, length, reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return file;
}

void CheckError(const orv::RuntimeError& e) {
    FUZZ_CHECK(e.Number() != 0 && !e.Description().empty(), "a damaged file ends in a numbered error with its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Place& place = ThePlace();
    const Fixture* fixture = nullptr;
    const std::string file = Damage(data, size, fixture);
    const bool ace = fixture == &place.fixtures[1];
    // A name of its own for each input: the failure of an import is remembered by the file.
    static unsigned long inputs = 0;
    const std::string name = "Damaged" + std::to_string(++inputs);
    const fsys::path path = place.dir / (name + (ace ? ".accdb" : ".mdb"));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
#ifdef ORVANDEL_FUZZ_REPLAY
    // As the server does: the kind from the header, the import in the import program.
    const fsys::path mirrors = place.dir / "Mirrors";
    try {
        const orv::db::FileKind kind = orv::db::DetectFileKind(path.string());
        if (orv::db::IsAccess(kind)) (void)orv::db::AccessMirror::Ensure(path.string(), kind, mirrors.string());
    } catch (const orv::RuntimeError& e) {
        CheckError(e);
    }
    std::error_code ec;
    fsys::remove_all(mirrors, ec);
    fsys::remove(path, ec);
#else
    try {
        orv::db::AccessMirror::Build(path.string(), ":memory:");
    } catch (const orv::RuntimeError& e) {
        CheckError(e);
    }
    std::error_code ec;
    fsys::remove(path, ec);
#endif
    return 0;
}
