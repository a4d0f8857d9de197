// Linked into the test, benchmark and replay programs of the build tree, which do not run
// beside the import program as the installed programs do: they take it where it was built.
#include "platform/db/access/ImportProcess.h"

namespace {

const bool kImportProgramSet = [] {
    orv::db::ImportProcess::SetProgram(ORVANDEL_IMPORT_PROGRAM);
    return true;
}();

}  // namespace
