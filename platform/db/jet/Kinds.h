#pragma once
#include "Ast.h"
#include "platform/Variant.h"

namespace orv::db::jet {

// How Jet types the result of an expression from the kinds of its operands. Empty stands
// for "decided by the value", Null for the Null literal.
bool IsNumeric(VarType t);
// The kind both branches of IIF, or the members of a union, fit in.
VarType CombineKinds(VarType a, VarType b);
// The kind of a + b, a - b, a * b (op is the operator).
VarType ArithmeticKind(BinaryOp op, VarType a, VarType b);
// The kind a sum of values of kind t has.
VarType SumKind(VarType t);
// One letter naming a kind for the text conversion of '&' (see JetFunctions).
char KindCode(VarType t);

}  // namespace orv::db::jet
