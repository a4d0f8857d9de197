/*
 * Writes a parsed and typed Jet statement as SQLite text. Generate clears the output buffer, walks
 * the statement and hands the buffer back by move. Expression is the hub every node passes
 * through: it brackets a node when the node's binding is below the place it is written in, and it
 * dispatches to Binary, Chain, Concat and the function table's emit routines. Number and AsText
 * wrap operands so that Yes/No values count as Jet's -1 and other values become Jet's text, while
 * Collated and CollateIf add the case-blind text collation. Long chains are written in bracketed
 * runs, and every expression and join calls StackRoom::Check before going deeper.
 */
#include "Generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Functions.h"
#include "Kinds.h"
#include "Operators.h"
#include "StackRoom.h"
#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::db::jet {

namespace {

// Whether Yes/No operands must take Jet's numbers: when one is compared with a number, or two
// are ordered (True < False), or they meet numbers in a list or a range. Operands of unknown
// kind (parameters) are left as they are.
bool AsNumbers(const std::vector<const Expr*>& operands, bool ordered) {
    // Yes = 1 with a Long gives yesNo and number, so numbers are used; Yes = 'x' has text, so it
    // is left alone; Yes < No is ordered, so numbers are used.
    bool yesNo = false, number = false, text = false;
    for (const Expr* e : operands) {
        yesNo = yesNo || e->type == VarType::Boolean;
        // Dates count as numbers here, since Jet compares them as their serial values.
        number = number || (e->type != VarType::Boolean && (IsNumeric(e->type) || e->type == VarType::Date));
        text = text || e->type == VarType::String;
    }
    return yesNo && !text && (number || ordered);
}

// What SQLite is given for a binary node: its operator, or the name of our function. A + of
// two texts joins them.
std::string_view SqlOperator(const Expr& e) {
    // Only when both operands are known to be text; text plus a number keeps the + operator.
    if (e.binary == BinaryOp::Add && e.args[0]->type == VarType::String && e.args[1]->type == VarType::String)
        return "||";
    return SpecOf(e.binary).sql;
}

// How tightly the written node binds; Expression brackets the node when this is below the place
// asked for. A negative date serial is written with a leading minus, so it binds only as a sign.
int BindingOf(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Unary:
        return e.op == "NOT" ? Generator::kNot : Generator::kSign;
    case Expr::Kind::Date:
        return e.number < 0 ? Generator::kSign : Generator::kPrimary;
    case Expr::Kind::Binary:
        // A + written as || binds as ||, not as +.
        return SqlOperator(e) == "||" ? Generator::kJoin : SpecOf(e.binary).binding;
    default:
        return Generator::kPrimary;
    }
}

// The terms of a left-leaning chain of one associative operator (a + b + c, a AND b AND c),
// gathered without recursion.
std::vector<const Expr*> ChainTerms(const Expr& e, std::string_view op) {
    // For (a + b) + c, rights collects c and then b, node stops at a, and terms become a, b, c.
    // Only the left spine is followed, so in a + (b + c) the whole b + c is one term.
    std::vector<const Expr*> rights;
    const Expr* node = &e;
    while (node->kind == Expr::Kind::Binary && SqlOperator(*node) == op) {
        rights.push_back(node->args[1].get());
        node = node->args[0].get();
    }
    std::vector<const Expr*> terms{node};
    terms.insert(terms.end(), rights.rbegin(), rights.rend());
    return terms;
}

// The parts of a & b & c, gathered without recursion.
std::vector<const Expr*> ConcatTerms(const Expr& e) {
    // The right child is pushed first so the left one is popped first, which keeps the parts in
    // written order whichever way the & nodes lean.
    std::vector<const Expr*> parts, stack{&e};
    while (!stack.empty()) {
        const Expr* node = stack.back();
        stack.pop_back();
        if (node->kind == Expr::Kind::Binary && node->binary == BinaryOp::Concat) {
            stack.push_back(node->args[1].get());
            stack.push_back(node->args[0].get());
        } else {
            parts.push_back(node);
        }
    }
    return parts;
}

// SQLite refuses an expression tree deeper than 1,000 and a call with more than 127
// arguments: a longer chain is written in bracketed runs of at most this many terms.
constexpr size_t kRun = 100;

}  // namespace

std::string Generator::Generate(const Statement& st) {
    // Clearing the buffer first and moving it out at the end makes each call start fresh; a Native
    // statement gives "".
    out_.clear();
    switch (st.kind) {
    case Statement::Kind::Select:
        QueryText(*st.query);
        break;
    case Statement::Kind::Insert:
        Write("INSERT INTO ");
        Identifier(st.table);
        if (!st.columns.empty()) {
            Write(" (");
            for (size_t i = 0; i < st.columns.size(); ++i) {
                if (i) Write(", ");
                Identifier(st.columns[i]);
            }
            Write(")");
        }
        // A query takes the place of a VALUES list.
        if (st.query) {
            Write(" ");
            QueryText(*st.query);
        } else {
            Write(" VALUES (");
            for (size_t i = 0; i < st.values.size(); ++i) {
                if (i) Write(", ");
                Expression(*st.values[i]);
            }
            Write(")");
        }
        break;
    case Statement::Kind::Update:
        Write("UPDATE ");
        Identifier(st.table);
        Write(" SET ");
        for (size_t i = 0; i < st.sets.size(); ++i) {
            if (i) Write(", ");
            Identifier(st.sets[i].column);
            Write(" = ");
            Expression(*st.sets[i].value);
        }
        if (st.where) {
            Write(" WHERE ");
            Expression(*st.where);
        }
        break;
    case Statement::Kind::Delete:
        Write("DELETE FROM ");
        Identifier(st.table);
        if (st.where) {
            Write(" WHERE ");
            Expression(*st.where);
        }
        break;
    case Statement::Kind::Native:
        break;
    }
    return std::move(out_);
}

void Generator::Identifier(std::string_view name) {
    // Every name goes in square brackets, which SQLite accepts as identifier quotes.
    out_ += '[';
    out_ += name;
    out_ += ']';
}

void Generator::TextLiteral(std::string_view text) {
    out_ += '\'';
    for (char c : text) {
        // Each quote inside the text is doubled: it's becomes 'it''s'.
        if (c == '\'') out_ += '\'';
        out_ += c;
    }
    out_ += '\'';
}

void Generator::QueryText(const Query& q) {
    bool compound = q.members.size() > 1;
    for (size_t m = 0; m < q.members.size(); ++m) {
        // unionAll[m - 1] tells whether the join between members m - 1 and m is UNION ALL.
        if (m) Write(q.unionAll[m - 1] ? " UNION ALL " : " UNION ");
        const Select& s = q.members[m];
        // SQLite allows ORDER BY and LIMIT only after the last member: a member that has its
        // own becomes a derived table that keeps them.
        bool wrap = compound && (!s.orderBy.empty() || s.top >= 0);
        if (wrap) Write("SELECT * FROM (");
        // A lone select or a wrapped member writes its own ORDER BY and LIMIT; an unwrapped member
        // of a union has neither, so nothing is lost.
        SelectText(s, !compound || wrap);
        if (wrap) Write(")");
    }
    // The query's ORDER BY comes after the last member and is written with bare names.
    OrderBy(q.orderBy, true);
}

void Generator::OrderBy(const std::vector<OrderItem>& items, bool bareNames) {
    if (items.empty()) return;
    Write(" ORDER BY ");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) Write(", ");
        const Expr& e = *items[i].expr;
        // After a compound query, SQLite matches ORDER BY terms to result columns, so a column is
        // written by its bare name without its qualifier.
        if (bareNames && e.kind == Expr::Kind::Column) {
            Identifier(e.name);
            CollateIf(e.type == VarType::String);
        } else {
            Collated(e, e.type == VarType::String, kAny);
        }
        // Yes (-1 to Jet, 1 here) comes before No: the order is turned, Null kept first.
        if (e.type == VarType::Boolean) Write(items[i].descending ? " ASC NULLS LAST" : " DESC NULLS FIRST");
        else if (items[i].descending) Write(" DESC");
    }
}

void Generator::SelectText(const Select& s, bool standalone) {
    Write(s.distinct ? "SELECT DISTINCT " : "SELECT ");
    bool first = true;
    for (const auto& item : s.items) {
        const Expr& e = *item.expr;
        // A star the type pass expanded is written column by column with its qualifier; an
        // unexpanded star goes through Expression as *.
        if (e.kind == Expr::Kind::Star && !e.starColumns.empty()) {
            for (const auto& c : e.starColumns) {
                if (!first) Write(", ");
                first = false;
                Identifier(c.qualifier);
                Write(".");
                Identifier(c.name);
            }
            continue;
        }
        if (!first) Write(", ");
        first = false;
        Expression(e);
        if (!item.alias.empty()) {
            Write(" AS ");
            Identifier(item.alias);
        }
    }
    if (!s.from.empty()) {
        Write(" FROM ");
        for (size_t i = 0; i < s.from.size(); ++i) {
            if (i) Write(", ");
            // Each FROM entry counts as the left side of a join, so top-level joins get no
            // brackets.
            SourceText(*s.from[i], true);
        }
    }
    if (s.where) {
        Write(" WHERE ");
        Expression(*s.where);
    }
    if (!s.groupBy.empty()) {
        Write(" GROUP BY ");
        for (size_t i = 0; i < s.groupBy.size(); ++i) {
            if (i) Write(", ");
            Collated(*s.groupBy[i], s.groupBy[i]->type == VarType::String, kAny);
        }
    }
    if (s.having) {
        Write(" HAVING ");
        Expression(*s.having);
    }
    if (standalone) {
        OrderBy(s.orderBy, false);
        // TOP n becomes LIMIT n.
        if (s.top >= 0) Write(" LIMIT " + std::to_string(s.top));
    }
}

// Joins nest to the left without brackets (joins associate to the left anyway); a join on
// the right side keeps its brackets.
void Generator::SourceText(const Source& s, bool leftOfJoin) {
    switch (s.kind) {
    case Source::Kind::Table:
        Identifier(s.table);
        if (!s.alias.empty()) {
            Write(" AS ");
            Identifier(s.alias);
        }
        break;
    case Source::Kind::Derived:
        Write("(");
        QueryText(*s.query);
        Write(") AS ");
        Identifier(s.alias);
        break;
    case Source::Kind::Join:
        // Nested joins recurse here, so the stack is checked at the ON expression's offset before
        // going down.
        StackRoom::Check(s.on->offset);
        if (!leftOfJoin) Write("(");
        SourceText(*s.left, true);
        Write(s.join == Source::JoinType::Left ? " LEFT JOIN " : s.join == Source::JoinType::Right ? " RIGHT JOIN "
                                                                                                 : " INNER JOIN ");
        SourceText(*s.right, false);
        Write(" ON ");
        Expression(*s.on);
        if (!leftOfJoin) Write(")");
        break;
    }
}

// Text is bracketed as a primary before COLLATE, so in a + b the collation does not attach to b
// alone.
void Generator::Collated(const Expr& e, bool text, int place) {
    Expression(e, text ? kPrimary : place);
    CollateIf(text);
}

void Generator::CollateIf(bool text) {
    if (text) Write(" COLLATE " + std::string(kTextCollation));
}

// place is the binding the surrounding text needs. For example, a + b written where a tighter
// place is asked for comes out as (a + b).
void Generator::Expression(const Expr& e, int place) {
    StackRoom::Check(e.offset);
    bool bracket = BindingOf(e) < place;
    if (bracket) Write("(");
    switch (e.kind) {
    case Expr::Kind::Column:
        if (!e.qualifier.empty()) {
            Identifier(e.qualifier);
            Write(".");
        }
        Identifier(e.name);
        break;
    case Expr::Kind::Star:
        if (!e.qualifier.empty()) {
            Identifier(e.qualifier);
            Write(".");
        }
        Write("*");
        break;
    case Expr::Kind::Number:
        Write(e.text);
        break;
    case Expr::Kind::Text:
        TextLiteral(e.text);
        break;
    case Expr::Kind::Date: {
        char buf[40];
        // %.17g keeps every digit of the double; a whole serial gains ".0" (3 becomes 3.0) so
        // SQLite reads it as a real, not an integer.
        std::snprintf(buf, sizeof buf, "%.17g", e.number);
        Write(buf);
        if (std::string_view(buf).find_first_of(".e") == std::string_view::npos) Write(".0");
        break;
    }
    case Expr::Kind::Boolean:
        // A Yes/No literal is written as its stored 1 or 0; Number adds the minus wherever Jet's
        // -1 is needed.
        Write(e.number != 0 ? "1" : "0");
        break;
    case Expr::Kind::Null:
        Write("NULL");
        break;
    case Expr::Kind::Parameter:
        Write("?");
        break;
    case Expr::Kind::Unary:
        if (e.op == "NOT") {
            Write("NOT ");
            Expression(*e.args[0], kNot);
        } else {
            // Number turns a Yes/No operand into -1 or 0 under the sign. The space after the minus
            // keeps "- - x" from becoming "--x", which SQL reads as a comment.
            Write("- ");
            Number(*e.args[0], kSign);
        }
        break;
    case Expr::Kind::Binary:
        Binary(e);
        break;
    case Expr::Kind::Function:
        // Precondition: e.op names a row of the function table, since the result is used without a
        // null check.
        FindFunction(e.op)->emit(*this, e);
        break;
    case Expr::Kind::InList: {
        bool text = false;
        // One text operand anywhere makes the left side collate as text.
        for (const auto& a : e.args) text = text || a->type == VarType::String;
        std::vector<const Expr*> operands;
        for (const auto& a : e.args) operands.push_back(a.get());
        bool numbers = AsNumbers(operands, false);
        Write("(");
        if (numbers) Number(*e.args[0], kRelation);
        else Collated(*e.args[0], text, kRelation);
        Write(e.negated ? " NOT IN (" : " IN (");
        for (size_t i = 1; i < e.args.size(); ++i) {
            if (i > 1) Write(", ");
            if (numbers) Number(*e.args[i]);
            else Expression(*e.args[i]);
        }
        Write("))");
        break;
    }
    case Expr::Kind::InQuery: {
        Write("(");
        // Text on either side, in the left operand or in the subquery's first column, makes the
        // left side collate as text.
        Collated(*e.args[0], e.args[0]->type == VarType::String ||
                                 (!e.query->columns.empty() && e.query->columns[0].type == VarType::String),
                 kRelation);
        Write(e.negated ? " NOT IN (" : " IN (");
        QueryText(*e.query);
        Write("))");
        break;
    }
    case Expr::Kind::Exists:
        Write("EXISTS (");
        QueryText(*e.query);
        Write(")");
        break;
    case Expr::Kind::Subquery:
        Write("(");
        QueryText(*e.query);
        Write(")");
        break;
    case Expr::Kind::Between: {
        // BETWEEN orders its operands, so a Yes/No operand is taken as a number even without a
        // numeric partner.
        bool numbers = AsNumbers({e.args[0].get(), e.args[1].get(), e.args[2].get()}, true);
        Write("(");
        if (numbers) Number(*e.args[0], kRelation);
        else Collated(*e.args[0], e.args[0]->type == VarType::String || e.args[1]->type == VarType::String ||
                                      e.args[2]->type == VarType::String,
                      kRelation);
        Write(e.negated ? " NOT BETWEEN " : " BETWEEN ");
        // Number changes only Yes/No bounds, so text and other bounds are written as they are.
        Number(*e.args[1], kRelation);
        Write(" AND ");
        Number(*e.args[2], kRelation);
        Write(")");
        break;
    }
    case Expr::Kind::IsNull:
        Write("(");
        Expression(*e.args[0], kRelation);
        Write(e.negated ? " IS NOT NULL)" : " IS NULL)");
        break;
    }
    if (bracket) Write(")");
}

void Generator::Binary(const Expr& e) {
    const OperatorSpec& spec = SpecOf(e.binary);
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    const int binding = BindingOf(e);
    const std::string_view sqlOp = SqlOperator(e);
    // The written form of the operator picks the shape; Comparison falls through to Infix when
    // Yes/No values must count as numbers.
    switch (spec.form) {
    case OperatorForm::Concat:
        return Concat(e);
    case OperatorForm::Call:
        Write(spec.sql);
        Write("(");
        Number(a);
        Write(", ");
        Number(b);
        Write(")");
        return;
    case OperatorForm::Xor:
        // Each side becomes a truth value through <> 0, and two truth values differ exactly when
        // one of them is true: 1 XOR 0 gives (1 <> 0) <> (0 <> 0), which is 1.
        Write("((");
        Expression(a, kRelation);
        Write(" <> 0) <> (");
        Expression(b, kRelation);
        Write(" <> 0))");
        return;
    case OperatorForm::Like:
        AsText(a, binding);
        Write(e.negated ? " NOT LIKE " : " LIKE ");
        // The right operand is written at binding + 1, so a right operand of equal binding is
        // bracketed and the left-to-right reading is kept.
        AsText(b, binding + 1);
        return;
    case OperatorForm::Chain: {
        std::vector<const Expr*> terms = ChainTerms(e, sqlOp);
        std::string spaced = " " + std::string(sqlOp) + " ";
        // Arithmetic chains take Yes/No terms as Jet's numbers; AND, OR and a text || leave them
        // as they are.
        return Chain(terms, 0, terms.size(), spaced.c_str(), binding,
                     spec.result == OperatorResult::Arithmetic && sqlOp != "||");
    }
    case OperatorForm::Comparison:
        // = and <> of Yes/No values with no numeric partner compare the stored values directly;
        // ordering them, or meeting a number, switches to Jet's numbers.
        if (!AsNumbers({&a, &b}, e.binary != BinaryOp::Equal && e.binary != BinaryOp::NotEqual)) {
            Expression(a, binding);
            Write(" ");
            Write(sqlOp);
            Write(" ");
            // COLLATE on the right operand still governs the comparison in SQLite.
            Collated(b, a.type == VarType::String || b.type == VarType::String, binding + 1);
            return;
        }
        [[fallthrough]];  // Yes/No among numbers: compared as the numbers Jet takes them for
    case OperatorForm::Infix:
        Number(a, binding);
        Write(" ");
        Write(sqlOp);
        Write(" ");
        Number(b, binding + 1);
        return;
    }
}

// Terms [first, last) of a chain: flat up to kRun terms, else in bracketed runs, so that
// neither SQLite's parser nor its tree depth limit is reached by a long chain. The runs
// change nothing for AND, OR and ||; a sum of more than kRun terms is added run by run.
void Generator::Chain(const std::vector<const Expr*>& terms, size_t first, size_t last, const char* op,
                      int binding, bool numbers) {
    // With 250 terms, size is (250 + 99) / 100 = 3, so the chain is written as 84 bracketed runs,
    // three terms each and one term in the last.
    size_t n = last - first;
    if (n <= kRun) {
        for (size_t i = first; i < last; ++i) {
            if (i > first) Write(op);
            // The first term takes the chain's own binding and later ones take binding + 1, as in
            // Binary.
            if (numbers) Number(*terms[i], i == first ? binding : binding + 1);
            else Expression(*terms[i], i == first ? binding : binding + 1);
        }
        return;
    }
    size_t size = (n + kRun - 1) / kRun;
    for (size_t start = first; start < last; start += size) {
        if (start > first) Write(op);
        Write("(");
        Chain(terms, start, std::min(start + size, last), op, binding, numbers);
        Write(")");
    }
}

// a & b & c: Null counts as "" unless every part is Null; values become text as Jet writes them.
// More parts than one call takes are joined in calls of calls, which keeps that meaning.
void Generator::Concat(const Expr& e) {
    std::vector<const Expr*> parts = ConcatTerms(e);
    ConcatParts(parts, 0, parts.size());
}

void Generator::ConcatParts(const std::vector<const Expr*>& parts, size_t first, size_t last) {
    size_t n = last - first;
    Write("jet_concat(");
    // Parts are split the same way as in Chain: 101 parts give 51 inner calls of two parts each,
    // with one part in the last.
    if (n <= kRun) {
        for (size_t i = first; i < last; ++i) {
            if (i > first) Write(", ");
            AsText(*parts[i]);
        }
    } else {
        size_t size = (n + kRun - 1) / kRun;
        for (size_t start = first; start < last; start += size) {
            if (start > first) Write(", ");
            ConcatParts(parts, start, std::min(start + size, last));
        }
    }
    Write(")");
}

void Generator::AsText(const Expr& e, int place) {
    // Text and Null go out unchanged; any other value is wrapped in jet_str, with its kind's code
    // passed as a second, text argument.
    if (e.type == VarType::String || e.type == VarType::Null) return Expression(e, place);
    Write("jet_str(");
    // The value sits alone inside the call's argument list, so it needs no brackets.
    Expression(e);
    Write(", '");
    out_ += KindCode(e.type);
    Write("')");
}

void Generator::Number(const Expr& e, int place) {
    if (e.type != VarType::Boolean) return Expression(e, place);
    // The minus binds as a sign, so brackets are added only where a place tighter than a sign is
    // asked for.
    bool bracket = place > kSign;
    if (bracket) Write("(");
    Write("- ");
    // The operand is written at sign place, so a wider operand such as a + b comes out as - (a +
    // b).
    Expression(e, kSign);
    if (bracket) Write(")");
}

void Generator::Arguments(const Expr& call, size_t first) {
    // Arguments from index first onward go through Number, so Yes/No arguments become Jet's
    // numbers.
    for (size_t i = first; i < call.args.size(); ++i) {
        if (i > first) Write(", ");
        Number(*call.args[i]);
    }
}

}  // namespace orv::db::jet
