// orvandel-import SOURCE TARGET SECONDS: copies the Access file SOURCE into a new SQLite file
// TARGET. The server and the viewer start it for each import, so that a damaged file can only
// end this program. Its error goes to descriptor 3 as "number:description"; the exit code is 0
// when the copy is written. SECONDS is the caller's time limit: should the caller be gone, the
// program ends itself a little after it. A copy written with a line for the run log (columns
// read as Null) has that line on descriptor 3.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/DbError.h"
#include "platform/db/access/AccessMirror.h"

namespace {

void Tell(const std::string& message) {
    for (std::size_t at = 0; at < message.size();) {
        const ssize_t n = ::write(3, message.data() + at, message.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    ::alarm(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) + 5);
    try {
        Tell(orv::db::AccessMirror::Build(argv[1], argv[2]));
        return 0;
    } catch (const orv::RuntimeError& e) {
        Tell(std::to_string(e.Number()) + ":" + e.Description());
    } catch (const std::exception&) {
        Tell(std::to_string(orv::db::dberr::CannotOpen) + ":");
    }
    return 1;
}
