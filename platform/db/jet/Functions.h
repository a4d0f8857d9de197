#pragma once
#include <string_view>

#include "Ast.h"

namespace orv::db::jet {

class Generator;

// One Jet function: how many arguments it takes, the kind of its result and how it is
// written in SQLite. Every Jet function the layer knows is one row of the table.
struct FunctionSpec {
    std::string_view name;  // in capitals
    int minArgs;
    int maxArgs;
    VarType (*type)(const Expr& call);
    void (*emit)(Generator& out, const Expr& call);
};

// The function of that name (in capitals); null when Jet's dialect has none we know.
const FunctionSpec* FindFunction(std::string_view upperName);

}  // namespace orv::db::jet
