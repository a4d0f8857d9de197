/*
 * Lists the Jet functions the translator knows in one table. Each row pairs a name and an
 * argument-count range with one routine that works out the result kind from the typed call and one
 * that writes the call as SQLite text through a Generator. FindFunction looks a name up by
 * scanning the table, and the Generator calls the emit routine of the row found for a Function
 * node.
 */
#include "Functions.h"

#include "Generator.h"
#include "Kinds.h"
#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::db::jet {

namespace {

// The kind of the first argument, or Empty for a call with none.
VarType ArgKind(const Expr& call) { return call.args.empty() ? VarType::Empty : call.args[0]->type; }

// Each instance gives a table row a fixed result kind whatever the arguments are.
template <VarType K>
VarType Fixed(const Expr&) { return K; }

// IIF's kind merges the kinds of its two branches; the condition plays no part.
VarType IifKind(const Expr& call) { return CombineKinds(call.args[1]->type, call.args[2]->type); }

VarType NumberKind(const Expr& call) {
    VarType t = ArgKind(call);
    // Yes/No becomes Integer; any other kind that is neither numeric nor Null, such as text,
    // becomes Double.
    if (t == VarType::Boolean) return VarType::Integer;
    return IsNumeric(t) || t == VarType::Null ? t : VarType::Double;
}

VarType SumOf(const Expr& call) { return SumKind(ArgKind(call)); }

// AVG keeps Currency for a Currency argument and gives Double for everything else.
VarType AvgOf(const Expr& call) { return ArgKind(call) == VarType::Currency ? VarType::Currency : VarType::Double; }

// Writes name(arguments) with the SQLite function of that name.
template <const char* Name>
void Call(Generator& g, const Expr& call) {
    g.Write(Name);
    g.Write("(");
    // Arguments passes each argument through Number, so Yes/No values reach the SQLite function as
    // Jet's -1 or 0.
    g.Arguments(call);
    g.Write(")");
}

void Iif(Generator& g, const Expr& call) {
    g.Write("CASE WHEN ");
    g.Expression(*call.args[0]);
    g.Write(" THEN ");
    // Yes/No branches of a numeric IIF give Jet's numbers.
    bool numbers = call.type != VarType::Boolean;
    if (numbers) g.Number(*call.args[1]);
    else g.Expression(*call.args[1]);
    g.Write(" ELSE ");
    if (numbers) g.Number(*call.args[2]);
    else g.Expression(*call.args[2]);
    g.Write(" END");
}

void IsNullCall(Generator& g, const Expr& call) {
    // The brackets let the IS NULL test stand as a primary wherever the call sits.
    g.Write("(");
    g.Expression(*call.args[0], Generator::kRelation);
    g.Write(" IS NULL)");
}

void Left(Generator& g, const Expr& call) {
    g.Write("substr(");
    // LEFT(s, n) becomes substr(s, 1, n), with s converted to text as Jet writes it.
    g.AsText(*call.args[0]);
    g.Write(", 1, ");
    g.Number(*call.args[1]);
    g.Write(")");
}

void Round(Generator& g, const Expr& call) {
    g.Write("jet_round(");
    g.Number(*call.args[0]);
    g.Write(", ");
    if (call.args.size() > 1) g.Number(*call.args[1]);
    else g.Write("0");
    g.Write(")");
}

// MIN and MAX of texts compare them without regard to case, as every Jet text comparison does.
// Of Yes/No values they take Jet's numbers (Yes, -1, is the lesser) and give the stored value.
template <const char* Name>
void Extreme(Generator& g, const Expr& call) {
    const Expr& arg = *call.args[0];
    // For MIN of Yes and No, the stored 1 and 0 become -1 and 0, min gives -1, and the outer minus
    // gives back the stored 1.
    if (arg.type == VarType::Boolean) {
        g.Write("(- ");
        g.Write(Name);
        g.Write("(");
        g.Number(arg);
        g.Write("))");
        return;
    }
    bool text = arg.type == VarType::String;
    g.Write(Name);
    g.Write("(");
    // A text argument is bracketed as a primary so that COLLATE covers all of it, not only its
    // last operand.
    g.Expression(arg, text ? Generator::kPrimary : Generator::kAny);
    if (text) g.Write(" COLLATE " + std::string(kTextCollation));
    g.Write(")");
}

void Count(Generator& g, const Expr& call) {
    g.Write("count(");
    // COUNT(*) keeps its star; any other argument is written as an expression.
    if (call.args[0]->kind == Expr::Kind::Star) g.Write("*");
    else g.Expression(*call.args[0]);
    g.Write(")");
}

constexpr char kAbs[] = "abs";
constexpr char kSum[] = "sum";
constexpr char kAvg[] = "avg";
constexpr char kMin[] = "min";
constexpr char kMax[] = "max";
constexpr char kChr[] = "jet_chr";
constexpr char kDateAdd[] = "jet_dateadd";
constexpr char kDateDiff[] = "jet_datediff";
constexpr char kDateValue[] = "jet_datevalue";

// FindFunction compares names exactly, so every name here is in capitals; ROUND is the one row
// whose argument count ranges, from one to two.
constexpr FunctionSpec kFunctions[] = {
    {"ABS", 1, 1, NumberKind, Call<kAbs>},
    {"AVG", 1, 1, AvgOf, Call<kAvg>},
    {"CHR", 1, 1, Fixed<VarType::String>, Call<kChr>},
    {"COUNT", 1, 1, Fixed<VarType::Long>, Count},
    {"DATEADD", 3, 3, Fixed<VarType::Date>, Call<kDateAdd>},
    {"DATEDIFF", 3, 3, Fixed<VarType::Long>, Call<kDateDiff>},
    {"DATEVALUE", 1, 1, Fixed<VarType::Date>, Call<kDateValue>},
    {"IIF", 3, 3, IifKind, Iif},
    {"ISNULL", 1, 1, Fixed<VarType::Boolean>, IsNullCall},
    {"LEFT", 2, 2, Fixed<VarType::String>, Left},
    {"MAX", 1, 1, ArgKind, Extreme<kMax>},
    {"MIN", 1, 1, ArgKind, Extreme<kMin>},
    {"ROUND", 1, 2, NumberKind, Round},
    {"SUM", 1, 1, SumOf, Call<kSum>},
};

}  // namespace

// Returns the first row whose name equals upperName exactly, so a name in lower case is not found.
const FunctionSpec* FindFunction(std::string_view upperName) {
    for (const auto& f : kFunctions)
        if (f.name == upperName) return &f;
    return nullptr;
}

}  // namespace orv::db::jet
