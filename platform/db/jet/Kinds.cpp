/*
 * Types Jet expressions from the kinds of their operands. Numeric kinds are ranked from Byte to
 * Double, and the combining functions first fold Null, Date and Boolean into that ranking, then
 * keep the wider kind. Any pair that still holds a non-numeric kind gives Empty: in CombineKinds
 * this applies to unequal pairs, and in ArithmeticKind to every pair.
 */
#include "Kinds.h"

namespace orv::db::jet {

namespace {

// Rank 0 marks a kind that is not a number. Boolean shares Integer's rank.
int NumericRank(VarType t) {
    switch (t) {
    case VarType::Byte: return 1;
    case VarType::Boolean: case VarType::Integer: return 2;
    case VarType::Long: return 3;
    case VarType::Currency: return 4;
    case VarType::Single: return 5;
    case VarType::Double: return 6;
    default: return 0;
    }
}

VarType WiderNumber(VarType a, VarType b) {
    int ra = NumericRank(a), rb = NumericRank(b);
    if (ra == 0 || rb == 0) return VarType::Empty;
    // Boolean is renamed only after ranking, so Boolean beside Byte gives Integer (rank 2 beats
    // rank 1), never Boolean.
    if (a == VarType::Boolean) a = VarType::Integer;
    if (b == VarType::Boolean) b = VarType::Integer;
    // Currency or Long beside Single give Double, as in VB.
    if ((a == VarType::Single && (rb == 3 || rb == 4)) || (b == VarType::Single && (ra == 3 || ra == 4)))
        return VarType::Double;
    return ra >= rb ? a : b;
}

}  // namespace

bool IsNumeric(VarType t) { return NumericRank(t) > 0; }

VarType CombineKinds(VarType a, VarType b) {
    if (a == b) return a;
    if (a == VarType::Null) return b;
    if (b == VarType::Null) return a;
    return WiderNumber(a, b);
}

VarType ArithmeticKind(BinaryOp op, VarType a, VarType b) {
    // A Null operand takes the other operand's kind, so Null - Date is typed as Date - Date, which
    // is a Double.
    if (a == VarType::Null) a = b;
    if (b == VarType::Null) b = a;
    if (op == BinaryOp::Add || op == BinaryOp::Subtract) {
        if (a == VarType::Date && b == VarType::Date) return op == BinaryOp::Subtract ? VarType::Double : VarType::Date;
        if (a == VarType::Date && IsNumeric(b)) return VarType::Date;
        // A number minus a date matches none of these cases, so it falls through to the
        // Date-to-Double conversion below and gives Double.
        if (b == VarType::Date && IsNumeric(a) && op == BinaryOp::Add) return VarType::Date;
    }
    if (a == VarType::Date) a = VarType::Double;
    if (b == VarType::Date) b = VarType::Double;
    return WiderNumber(a, b);
}

VarType SumKind(VarType t) {
    switch (t) {
    case VarType::Byte: case VarType::Boolean: case VarType::Integer: case VarType::Long: return VarType::Long;
    case VarType::Currency: return VarType::Currency;
    case VarType::Single: case VarType::Double: case VarType::Date: return VarType::Double;
    case VarType::Null: return VarType::Null;
    default: return VarType::Empty;
    }
}

// Byte, Integer and Long share one letter, and every kind not listed gets 'V'.
char KindCode(VarType t) {
    switch (t) {
    case VarType::Date: return 'D';
    case VarType::Boolean: return 'B';
    case VarType::Currency: return 'C';
    case VarType::Single: return 'S';
    case VarType::Double: return 'F';
    case VarType::Byte: case VarType::Integer: case VarType::Long: return 'I';
    case VarType::String: return 'T';
    default: return 'V';
    }
}

}  // namespace orv::db::jet
