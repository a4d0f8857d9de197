/*
 * Holds one row per binary operator, recording its Jet spelling, its precedence level, its result
 * kind, how the generator writes it and how tightly that SQLite form binds. The table is indexed
 * directly by BinaryOp, so SpecOf is a plain array lookup, and a compile-time check keeps the rows
 * in enum order. The parser calls OperatorAt level by level to learn which row, if any, the
 * current token spells.
 */
#include "Operators.h"

#include <cctype>
#include <iterator>

#include "Generator.h"
#include "Token.h"

namespace orv::db::jet {

namespace {

using R = OperatorResult;
using F = OperatorForm;
using G = Generator;

// In the order of BinaryOp.
constexpr OperatorSpec kOperators[] = {
    {BinaryOp::Or, "OR", kOrLevel, R::Boolean, F::Chain, "OR", G::kOr},
    {BinaryOp::Xor, "XOR", kXorLevel, R::Boolean, F::Xor, "", G::kPrimary},
    {BinaryOp::And, "AND", kAndLevel, R::Boolean, F::Chain, "AND", G::kAnd},
    {BinaryOp::Equal, "=", kComparisonLevel, R::Boolean, F::Comparison, "=", G::kEquality},
    {BinaryOp::NotEqual, "<>", kComparisonLevel, R::Boolean, F::Comparison, "<>", G::kEquality, "!="},
    {BinaryOp::Less, "<", kComparisonLevel, R::Boolean, F::Comparison, "<", G::kRelation},
    {BinaryOp::LessOrEqual, "<=", kComparisonLevel, R::Boolean, F::Comparison, "<=", G::kRelation},
    {BinaryOp::Greater, ">", kComparisonLevel, R::Boolean, F::Comparison, ">", G::kRelation},
    {BinaryOp::GreaterOrEqual, ">=", kComparisonLevel, R::Boolean, F::Comparison, ">=", G::kRelation},
    {BinaryOp::Like, "LIKE", kComparisonLevel, R::Boolean, F::Like, "LIKE", G::kEquality},
    {BinaryOp::Concat, "&", kConcatLevel, R::Text, F::Concat, "jet_concat", G::kPrimary},
    {BinaryOp::Add, "+", kSumLevel, R::Arithmetic, F::Chain, "+", G::kSum},
    {BinaryOp::Subtract, "-", kSumLevel, R::Arithmetic, F::Infix, "-", G::kSum},
    {BinaryOp::Mod, "MOD", kModLevel, R::Long, F::Call, "jet_mod", G::kPrimary},
    {BinaryOp::IntDivide, "\\", kIntDivideLevel, R::Long, F::Call, "jet_idiv", G::kPrimary},
    {BinaryOp::Multiply, "*", kProductLevel, R::Arithmetic, F::Chain, "*", G::kProduct},
    {BinaryOp::Divide, "/", kProductLevel, R::Double, F::Call, "jet_div", G::kPrimary},
    {BinaryOp::Power, "^", kPowerLevel, R::Double, F::Call, "jet_pow", G::kPrimary},
};

constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kOperators); ++i)
        if (static_cast<size_t>(kOperators[i].op) != i) return false;
    return true;
}
// Each row must sit at its enum value's index, and the table must cover every value up to Power,
// or SpecOf would return the wrong operator. A misordered or missing row stops the build.
static_assert(InOrder() && std::size(kOperators) == static_cast<size_t>(BinaryOp::Power) + 1);

// The first character decides how the spelling is matched: MOD and XOR are matched as words, and
// everything else as symbols. An empty spelling, as in the rows without a second spelling, matches
// nothing.
bool Spells(const Token& token, std::string_view text) {
    if (text.empty()) return false;
    return std::isalpha(static_cast<unsigned char>(text[0])) ? token.IsWord(text) : token.IsSymbol(text);
}

}  // namespace

const OperatorSpec& SpecOf(BinaryOp op) { return kOperators[static_cast<size_t>(op)]; }

// Scans the rows in table order and returns the first match at the level. At the comparison level,
// both '<>' and '!=' find the NotEqual row.
const OperatorSpec* OperatorAt(const Token& token, int level) {
    for (const OperatorSpec& spec : kOperators)
        if (spec.level == level && (Spells(token, spec.text) || Spells(token, spec.otherText))) return &spec;
    return nullptr;
}

}  // namespace orv::db::jet
