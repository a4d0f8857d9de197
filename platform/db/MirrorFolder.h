#pragma once
#include <string>

namespace orv::db {

// The folder for Access mirrors: the chosen one, or the temporary folder's "orvandel-mirrors"
// when none is chosen (error 3051 when the temporary folder does not exist).
std::string MirrorFolder(const std::string& chosen);

}  // namespace orv::db
