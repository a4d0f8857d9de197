#pragma once
#include <string_view>

#include "Ast.h"

namespace orv::db::jet {

struct Token;

// Jet's binding levels, loosest first. NOT binds between AND and the comparisons, a sign
// between the products and the power; neither is a binary operator. The comparisons do not
// chain: a = b = c is no expression.
enum OperatorLevel : int {
    kOrLevel = 1, kXorLevel, kAndLevel, kNotLevel, kComparisonLevel, kConcatLevel, kSumLevel, kModLevel,
    kIntDivideLevel, kProductLevel, kSignLevel, kPowerLevel,
};

// The kind of an operator's value (the type pass).
enum class OperatorResult {
    Boolean,     // comparisons, LIKE, AND, OR, XOR
    Text,        // &
    Double,      // / and ^
    Long,        // \ and MOD
    Arithmetic,  // +, - and *: decided by the operands' kinds (+ of two texts joins them)
};

// How the generator writes an operator for SQLite.
enum class OperatorForm {
    Chain,       // SQLite's operator of the same meaning; a run of it is written flat
    Infix,       // SQLite's operator between the operands as numbers
    Comparison,  // SQLite's comparison, on numbers or on texts with the text collation
    Like,        // LIKE between the operands as text
    Call,        // a function of ours on the operands as numbers (Jet's errors and rounding)
    Concat,      // jet_concat over every part of a & chain
    Xor,         // (a <> 0) <> (b <> 0)
};

struct OperatorSpec {
    BinaryOp op;
    std::string_view text;  // as Jet writes it; a word in capitals
    int level;              // OperatorLevel
    OperatorResult result;
    OperatorForm form;
    std::string_view sql;   // SQLite's operator, or the name of our function
    int binding;            // how tightly SQLite binds what is written (Generator::Binding)
    std::string_view otherText = {};  // a second spelling
};

const OperatorSpec& SpecOf(BinaryOp op);
// The operator of the level that the token spells, or null.
const OperatorSpec* OperatorAt(const Token& token, int level);

}  // namespace orv::db::jet
