// orvandel-import SOURCE TARGET SECONDS: copies the Access file SOURCE into a new SQLite file
// TARGET. The server and the viewer start it for each import, so that a damaged file can only
// end this program. Its error goes to descriptor 3 as "number:description"; the exit code is 0
// when the copy is written. SECONDS is the caller's time limit: should the caller be gone, the
// program ends itself a little after it. Running out of memory is no verdict on the file: it
// ends with exit code 3 and no message.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/DbError.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/db/access/ImportProcess.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVANDEL_IMPORT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANDEL_IMPORT_SANITIZED 1
#endif
#endif

#ifdef ORVANDEL_IMPORT_SANITIZED
// A sanitizer's report ends the program with a signal, as the crash it stands for would: the
// reader's crash on the bytes is its verdict, whereas a plain exit without a message is not.
// (Leaks of a program that ends at once are not looked for: a report would end a good import.)
extern "C" const char* __asan_default_options() { return "abort_on_error=1:detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }
#endif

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
        orv::db::AccessMirror::Build(argv[1], argv[2]);
        return 0;
    } catch (const orv::RuntimeError& e) {
        Tell(std::to_string(e.Number()) + ":" + e.Description());
    } catch (const std::bad_alloc&) {
        return orv::db::ImportProcess::kOutOfMemory;
    } catch (const std::exception&) {
        // Anything else the reader throws is about the bytes it met.
        Tell(std::to_string(orv::db::dberr::CannotOpen) + ":The Access file '" + argv[1] +
             "' is damaged and cannot be read.");
    }
    return 1;
}
