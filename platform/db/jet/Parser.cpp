/*
 * A recursive-descent parser that turns Jet SQL text into a Statement tree for SELECT (with
 * unions, joins and derived tables), INSERT, UPDATE and DELETE. Any other statement comes back as
 * Native, with nothing after its first token read. The Parser owns the token vector and a cursor
 * that stops at the last token. Expressions are read by precedence climbing over the operator
 * table, while NOT, the comparisons, signs and powers each get a step of their own. Two counters,
 * nesting_ and height_, bound the recursion depth and the tree height, and every syntax error is
 * thrown as a RuntimeError giving the character position.
 */
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "DateLiteral.h"
#include "Operators.h"
#include "StackRoom.h"
#include "Token.h"
#include "platform/db/DbError.h"

namespace orv::db::jet {

namespace {

// Words that end an expression or a name list where an alias could otherwise stand.
bool IsClauseWord(const Token& t) {
    // AtName never takes a word from this list as a bare name or alias. A table or column spelled
    // like one of these words is therefore reachable only as a Name token, or after a dot in
    // ParseColumn.
    static constexpr std::string_view kWords[] = {
        "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "ON",  "LEFT", "RIGHT", "INNER", "JOIN", "OUTER",
        "AS",   "AND",   "OR",    "NOT",    "IN",    "LIKE",  "BETWEEN", "IS", "SELECT", "INTO", "VALUES",
        "SET",  "ASC",   "DESC",  "XOR",    "MOD",   "BY"};
    for (auto w : kWords)
        if (t.IsWord(w)) return true;
    return false;
}

std::string Upper(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Statements nested deeper than this (brackets, subqueries, NOT and sign runs) are refused
// before the parser recurses further, and so are expressions whose tree would be deeper than
// kMaxHeight: every later pass walks the tree recursively, so these two bound the stack a
// statement can take, whatever its length. Where a level costs more stack than a thread has
// room for, StackRoom refuses first.
constexpr int kMaxNesting = 64;
constexpr int kMaxHeight = 1500;

// Parse builds a fresh instance for each statement. pos_ and the counters are never reset, so a
// second ParseStatement call on the same instance would start where the first one stopped.
class Parser {
public:
    explicit Parser(std::string_view sql) : tokens_(Tokenize(sql)) {}

    Statement ParseStatement() {
        Statement st;
        // A statement opening with '(' SELECT is a bracketed query, possibly the first member of a
        // union. A bracket opening anything else falls through to Native.
        if (Peek().IsWord("SELECT") || (Peek().IsSymbol("(") && PeekAt(1).IsWord("SELECT"))) {
            st.kind = Statement::Kind::Select;
            st.query = ParseQuery();
        } else if (Peek().IsWord("INSERT")) {
            ParseInsert(st);
        } else if (Peek().IsWord("UPDATE")) {
            ParseUpdate(st);
        } else if (Peek().IsWord("DELETE")) {
            ParseDelete(st);
        } else {
            // Native statements are handed on untouched. No later token is examined, so no syntax
            // error can be raised for them.
            st.kind = Statement::Kind::Native;
            return st;
        }
        // One trailing semicolon is allowed, and any other leftover token is an error, so 'SELECT
        // 1; SELECT 2' fails here.
        if (Peek().IsSymbol(";")) Next();
        if (Peek().kind != TokenKind::End) Fail("unexpected words after the end of the statement");
        return st;
    }

private:
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // The number of Nested guards currently alive, compared against kMaxNesting.
    int nesting_ = 0;
    int height_ = 0;  // the greatest height finished so far in the query being parsed

    // Counts one level of the parser's recursion for as long as it lives.
    class Nested {
    public:
        explicit Nested(Parser& p) : p_(p) {
            // The count is raised before the test, so with kMaxNesting at 64 the 65th live level
            // is refused. StackRoom is then asked with the current token's offset.
            if (++p_.nesting_ > kMaxNesting) p_.TooDeep();
            StackRoom::Check(p_.Peek().offset);
        }
        ~Nested() { --p_.nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& p_;
    };

    [[noreturn]] void TooDeep() const { TooDeeplyNested(Peek().offset); }
    // height_ holds the maximum over the query being parsed only, because ParseQuery saves and
    // resets it. Any height above kMaxHeight is refused immediately.
    void Reach(int height) {
        if (height > kMaxHeight) TooDeep();
        height_ = std::max(height_, height);
    }
    // Sets the node's height from what it holds.
    ExprPtr Finish(ExprPtr e) {
        int h = e->query ? e->query->height : 0;
        for (const auto& a : e->args) h = std::max(h, a->height);
        e->height = h + 1;
        Reach(e->height);
        return e;
    }

    const Token& Peek() const { return tokens_[pos_]; }
    // Clamped to the last token, so looking ahead past the end sees the last token again instead
    // of reading out of range.
    const Token& PeekAt(size_t k) const { return tokens_[std::min(pos_ + k, tokens_.size() - 1)]; }
    const Token& Next() {
        const Token& t = tokens_[pos_];
        // The cursor stays on the last token, so every later Next returns it again and
        // ParseStatement's End check still sees it.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return t;
    }
    bool AcceptWord(std::string_view w) {
        if (!Peek().IsWord(w)) return false;
        Next();
        return true;
    }
    bool AcceptSymbol(std::string_view s) {
        if (!Peek().IsSymbol(s)) return false;
        Next();
        return true;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        // Token offsets start at zero, while the message counts characters from 1.
        throw RuntimeError(dberr::SyntaxError, "Syntax error in the SQL statement: " + what + " (at character " +
                                                   std::to_string(Peek().offset + 1) + ").");
    }
    void ExpectWord(std::string_view w) {
        if (!AcceptWord(w)) Fail("expected " + std::string(w));
    }
    void ExpectSymbol(std::string_view s) {
        if (!AcceptSymbol(s)) Fail("expected \"" + std::string(s) + "\"");
    }
    bool AtName() const {
        // A bare word counts as a name unless it is a clause word. This lets an alias without AS
        // be recognised without swallowing FROM or WHERE.
        return Peek().kind == TokenKind::Name || (Peek().kind == TokenKind::Word && !IsClauseWord(Peek()));
    }
    std::string ExpectName(const char* what) {
        if (!AtName()) Fail(std::string("expected ") + what);
        return Next().text;
    }

    // ---- statements ----

    void ParseInsert(Statement& st) {
        // Accepts INSERT INTO t [(columns)] VALUES (...) or INSERT INTO t [(columns)] SELECT ....
        // The number of columns is not checked against the number of values here.
        st.kind = Statement::Kind::Insert;
        ExpectWord("INSERT");
        ExpectWord("INTO");
        st.table = ExpectName("a table name");
        if (AcceptSymbol("(")) {
            do st.columns.push_back(ColumnName());
            while (AcceptSymbol(","));
            ExpectSymbol(")");
        }
        if (AcceptWord("VALUES")) {
            ExpectSymbol("(");
            do st.values.push_back(ParseExpr());
            while (AcceptSymbol(","));
            ExpectSymbol(")");
        } else if (Peek().IsWord("SELECT") || Peek().IsSymbol("(")) {
            st.query = ParseQuery();
        } else {
            Fail("expected VALUES or SELECT");
        }
    }

    void ParseUpdate(Statement& st) {
        st.kind = Statement::Kind::Update;
        ExpectWord("UPDATE");
        st.table = ExpectName("a table name");
        ExpectWord("SET");
        do {
            Assignment a;
            a.column = ColumnName();
            ExpectSymbol("=");
            a.value = ParseExpr();
            st.sets.push_back(std::move(a));
        } while (AcceptSymbol(","));
        if (AcceptWord("WHERE")) st.where = ParseExpr();
    }

    void ParseDelete(Statement& st) {
        st.kind = Statement::Kind::Delete;
        ExpectWord("DELETE");
        // Both DELETE * FROM t and DELETE t.* FROM t are accepted. The name before .* is read and
        // dropped, so it is never compared with the table after FROM.
        if (!Peek().IsWord("FROM")) {  // DELETE * FROM t, DELETE t.* FROM t
            if (!AcceptSymbol("*")) {
                ExpectName("a table name");
                ExpectSymbol(".");
                ExpectSymbol("*");
            }
        }
        ExpectWord("FROM");
        st.table = ExpectName("a table name");
        if (AcceptWord("WHERE")) st.where = ParseExpr();
    }

    // A column of INSERT or UPDATE, possibly qualified with its table.
    std::string ColumnName() {
        // Only the part after a dot is kept, so t.Amount yields Amount.
        std::string name = ExpectName("a column name");
        if (AcceptSymbol(".")) name = ExpectName("a column name");
        return name;
    }

    // ---- queries ----

    QueryPtr ParseQuery() {
        Nested nested(*this);
        // height_ is saved and reset so that this query's height is measured from its own contents
        // only. The outer value is restored before Reach reports the finished query to the
        // enclosing level.
        int outer = height_;
        height_ = 0;
        auto q = std::make_unique<Query>();
        for (;;) {
            if (Peek().IsSymbol("(") && PeekAt(1).IsWord("SELECT")) {
                Next();
                QueryPtr inner = ParseQuery();
                ExpectSymbol(")");
                // A bracketed member may be a union only if it has a single member. When it has
                // one, its ORDER BY moves to that member.
                if (inner->members.size() != 1) Fail("a parenthesised union cannot be a union member");
                q->members.push_back(std::move(inner->members[0]));
                if (!inner->orderBy.empty()) q->members.back().orderBy = std::move(inner->orderBy);
            } else {
                q->members.push_back(ParseSelect());
            }
            if (!AcceptWord("UNION")) break;
            // unionAll gets one flag per UNION, so it always holds one entry fewer than members.
            q->unionAll.push_back(AcceptWord("ALL"));
        }
        // With several members, the last member's ORDER BY is moved to the whole query. In A UNION
        // B ORDER BY x, the ordering applies to the combined result, not to B.
        if (q->members.size() > 1) q->orderBy = std::move(q->members.back().orderBy);
        q->height = height_ + 1;
        height_ = outer;
        Reach(q->height);
        return q;
    }

    Select ParseSelect() {
        Select s;
        ExpectWord("SELECT");
        // DISTINCTROW is read as DISTINCT, and ALL is accepted with no effect.
        if (AcceptWord("DISTINCT") || AcceptWord("DISTINCTROW")) s.distinct = true;
        else AcceptWord("ALL");
        if (AcceptWord("TOP")) {
            if (Peek().kind != TokenKind::Number) Fail("expected a number after TOP");
            const std::string& digits = Next().text;
            long long n = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // from_chars must consume every character of the token, so TOP 1.5 stops at the dot
            // and is refused. A count beyond long long's range is refused as well.
            if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || n < 0) Fail("TOP needs a whole number");
            s.top = n;
            if (Peek().IsWord("PERCENT")) Fail("TOP n PERCENT is not supported");
        }
        do s.items.push_back(ParseSelectItem());
        while (AcceptSymbol(","));
        if (AcceptWord("FROM")) {
            // Comma-separated sources stay as separate entries in from, and each one may be a
            // chain of joins.
            do s.from.push_back(ParseJoin());
            while (AcceptSymbol(","));
        }
        if (AcceptWord("WHERE")) s.where = ParseExpr();
        if (AcceptWord("GROUP")) {
            ExpectWord("BY");
            do s.groupBy.push_back(ParseExpr());
            while (AcceptSymbol(","));
        }
        if (AcceptWord("HAVING")) s.having = ParseExpr();
        if (AcceptWord("ORDER")) {
            ExpectWord("BY");
            do {
                OrderItem o;
                o.expr = ParseExpr();
                if (AcceptWord("DESC")) o.descending = true;
                else AcceptWord("ASC");
                s.orderBy.push_back(std::move(o));
            } while (AcceptSymbol(","));
        }
        return s;
    }

    SelectItem ParseSelectItem() {
        SelectItem item;
        // A bare * takes no alias, and the item is returned straight away.
        if (Peek().IsSymbol("*")) {
            item.expr = std::make_unique<Expr>(Expr::Kind::Star);
            item.expr->offset = Next().offset;
            return item;
        }
        item.expr = ParseExpr();
        if (AcceptWord("AS")) item.alias = ExpectName("an alias");
        else if (AtName()) item.alias = Next().text;
        return item;
    }

    SourcePtr ParseJoin() {
        SourcePtr left = ParseSourcePrimary();
        for (int joins = 1;; ++joins) {
            // Reach is given the count of sources seen so far, which feeds this query's height.
            // After the 1500th join the loop calls Reach(1501), so a chain of 1499 joins is
            // accepted and a chain of 1500 is refused.
            Reach(joins);
            Source::JoinType type;
            if (AcceptWord("INNER")) type = Source::JoinType::Inner;
            else if (AcceptWord("LEFT")) type = Source::JoinType::Left;
            else if (AcceptWord("RIGHT")) type = Source::JoinType::Right;
            else break;
            // OUTER is optional after LEFT and RIGHT, and is not accepted after INNER.
            if (type != Source::JoinType::Inner) AcceptWord("OUTER");
            ExpectWord("JOIN");
            auto join = std::make_unique<Source>();
            join->kind = Source::Kind::Join;
            join->join = type;
            // Joins nest to the left: A LEFT JOIN B ON p LEFT JOIN C ON q becomes (A LEFT JOIN B)
            // LEFT JOIN C. A bracketed right side keeps its own subtree.
            join->left = std::move(left);
            join->right = ParseSourcePrimary();
            ExpectWord("ON");
            join->on = ParseExpr();
            left = std::move(join);
        }
        return left;
    }

    // At "((SELECT ...) ...": a parenthesised query (its group is followed by ")" or UNION) is one
    // derived table; anything else, as in "((SELECT ...) AS X LEFT JOIN t ON ...)", is a join group
    // whose first source is the derived table.
    bool StartsJoinGroup() const {
        // Runs with the cursor on the inner '(' (the outer one has already been consumed), skips
        // that balanced group and looks at the token after it. ((SELECT 1) AS X LEFT JOIN t ON
        // ...) sees AS and is a join group, while ((SELECT 1) UNION (SELECT 2)) sees UNION and is
        // a derived table.
        size_t k = 0;
        int depth = 0;
        do {
            const Token& t = PeekAt(k);
            // An unbalanced group that reaches End is not treated as a join group, so the
            // derived-table path reports the error.
            if (t.kind == TokenKind::End) return false;
            if (t.IsSymbol("(")) ++depth;
            else if (t.IsSymbol(")")) --depth;
            ++k;
        } while (depth > 0);
        const Token& after = PeekAt(k);
        return !after.IsSymbol(")") && !after.IsWord("UNION");
    }

    SourcePtr ParseSourcePrimary() {
        Nested nested(*this);
        if (AcceptSymbol("(")) {
            if (Peek().IsWord("SELECT") || (Peek().IsSymbol("(") && PeekAt(1).IsWord("SELECT") && !StartsJoinGroup())) {
                auto s = std::make_unique<Source>();
                s->kind = Source::Kind::Derived;
                s->query = ParseQuery();
                ExpectSymbol(")");
                AcceptWord("AS");
                // A derived table must have an alias, but the AS before it is optional.
                s->alias = ExpectName("an alias for the derived table");
                return s;
            }
            // A bracket that holds no query is a bracketed join. It is returned as its inner tree,
            // with no node of its own.
            SourcePtr inner = ParseJoin();
            ExpectSymbol(")");
            return inner;
        }
        auto s = std::make_unique<Source>();
        s->kind = Source::Kind::Table;
        s->table = ExpectName("a table name");
        if (AcceptWord("AS")) s->alias = ExpectName("an alias");
        else if (AtName()) s->alias = Next().text;
        return s;
    }

    // ---- expressions, in VB's order of precedence ----

    ExprPtr Make(Expr::Kind k, size_t offset) {
        auto e = std::make_unique<Expr>(k);
        e->offset = offset;
        return e;
    }
    ExprPtr Binary(BinaryOp op, ExprPtr a, ExprPtr b) {
        // The node takes the offset of its left operand, so errors and stack checks point at where
        // the whole expression began.
        auto e = Make(Expr::Kind::Binary, a->offset);
        e->binary = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return Finish(std::move(e));
    }

    ExprPtr ParseExpr() {
        Nested nested(*this);
        return ParseLevel(kOrLevel);
    }

    // The binary levels of the operator table from `level` (OR or &) up to the next step of
    // their own (NOT, the sign), each chaining to the left. NOT, the comparisons, the sign and
    // the power have steps of their own. The levels between are climbed in a loop rather than
    // a call each, so that a bracket costs a few frames of stack, not one per level.
    ExprPtr ParseLevel(int level) {
        // The levels below NOT (OR, XOR, AND) climb up to AND, with NOT-expressions as operands.
        // The levels from & upward climb up to the product, with signed operands. So
        // ParseLevel(kOrLevel) covers OR through AND, and ParseLevel(kComparisonLevel + 1) covers
        // & through *.
        const int highest = level < kNotLevel ? kNotLevel - 1 : kSignLevel - 1;
        return Climb(level, highest, highest < kNotLevel ? ParseNot() : ParseUnary());
    }
    // Operators from level `lowest` to `highest` after the operand `left`: an operator takes
    // as its right side what the operators that bind tighter make of the next operand.
    ExprPtr Climb(int lowest, int highest, ExprPtr left) {
        // For a + b * c: + is found and b is read, then *, which lies above the sum level, makes
        // Climb build b * c, giving a + (b * c). For a - b - c, no tighter operator follows b, so
        // the loop builds (a - b) and then (a - b) - c. Recursion depth grows with the number of
        // levels, not with the number of terms.
        while (const OperatorSpec* spec = OperatorBetween(lowest, highest)) {
            Next();
            ExprPtr right = highest < kNotLevel ? ParseNot() : ParseUnary();
            if (OperatorBetween(spec->level + 1, highest)) right = Climb(spec->level + 1, highest, std::move(right));
            left = Binary(spec->op, std::move(left), std::move(right));
        }
        return left;
    }
    const OperatorSpec* OperatorBetween(int lowest, int highest) const {
        for (int level = lowest; level <= highest; ++level)
            if (const OperatorSpec* spec = OperatorAt(Peek(), level)) return spec;
        return nullptr;
    }

    ExprPtr ParseNot() {
        // Each NOT nests one Unary node and counts against kMaxNesting, so a run of NOTs cannot
        // recurse without limit.
        if (Peek().IsWord("NOT")) {
            Nested nested(*this);
            auto e = Make(Expr::Kind::Unary, Next().offset);
            e->op = "NOT";
            e->args.push_back(ParseNot());
            return Finish(std::move(e));
        }
        return ParseComparison();
    }

    // Only one comparison is taken, and its right side is read above the comparison level. In a =
    // b = c the trailing '= c' is therefore left unread and is refused afterwards.
    ExprPtr ParseComparison() { return ComparedWith(ParseLevel(kComparisonLevel + 1)); }
    // What follows the left side of a comparison, if anything (kept out of the frames that
    // a bracket nests through).
    ExprPtr ComparedWith(ExprPtr left) {
        // LIKE is skipped here so that it shares the path that also handles NOT LIKE.
        if (const OperatorSpec* spec = OperatorAt(Peek(), kComparisonLevel); spec && spec->op != BinaryOp::Like) {
            Next();
            return Binary(spec->op, std::move(left), ParseLevel(kComparisonLevel + 1));
        }
        if (Peek().IsWord("IS")) {
            Next();
            auto e = Make(Expr::Kind::IsNull, left->offset);
            // Only IS NULL and IS NOT NULL are read, and IS followed by anything else fails.
            e->negated = AcceptWord("NOT");
            ExpectWord("NULL");
            e->args.push_back(std::move(left));
            return Finish(std::move(e));
        }
        bool negated = false;
        // Two tokens are examined, so a NOT that does not introduce IN, LIKE or BETWEEN is left
        // unread.
        if (Peek().IsWord("NOT") &&
            (PeekAt(1).IsWord("IN") || PeekAt(1).IsWord("LIKE") || PeekAt(1).IsWord("BETWEEN"))) {
            Next();
            negated = true;
        }
        if (AcceptWord("LIKE")) {
            ExprPtr e = Binary(BinaryOp::Like, std::move(left), ParseLevel(kComparisonLevel + 1));
            e->negated = negated;
            return e;
        }
        if (AcceptWord("BETWEEN")) {
            auto e = Make(Expr::Kind::Between, left->offset);
            e->negated = negated;
            e->args.push_back(std::move(left));
            // Both bounds are read above the comparison level, so the separating AND is not taken
            // as the logical operator. x BETWEEN 1 AND 2 AND y becomes (x BETWEEN 1 AND 2) AND y.
            e->args.push_back(ParseLevel(kComparisonLevel + 1));
            ExpectWord("AND");
            e->args.push_back(ParseLevel(kComparisonLevel + 1));
            return Finish(std::move(e));
        }
        if (AcceptWord("IN")) {
            ExpectSymbol("(");
            ExprPtr e;
            // In both forms args[0] is the tested value. For IN (SELECT ...) the query is held
            // apart from args, while for a list the items follow the tested value in args.
            if (Peek().IsWord("SELECT")) {
                e = Make(Expr::Kind::InQuery, left->offset);
                e->args.push_back(std::move(left));
                e->query = ParseQuery();
            } else {
                e = Make(Expr::Kind::InList, left->offset);
                e->args.push_back(std::move(left));
                do e->args.push_back(ParseExpr());
                while (AcceptSymbol(","));
            }
            ExpectSymbol(")");
            e->negated = negated;
            return Finish(std::move(e));
        }
        if (negated) Fail("expected IN, LIKE or BETWEEN after NOT");
        return left;
    }

    ExprPtr ParseUnary() {
        // Each minus sign nests as a Unary node counted by Nested. A plus sign makes no node but
        // still counts, so +++x is limited just as ---x is.
        if (Peek().IsSymbol("-")) {
            Nested nested(*this);
            auto e = Make(Expr::Kind::Unary, Next().offset);
            e->op = "-";
            e->args.push_back(ParseUnary());
            return Finish(std::move(e));
        }
        if (AcceptSymbol("+")) {
            Nested nested(*this);
            return ParseUnary();
        }
        return ParsePower();
    }
    // The power binds tighter than a sign, yet its right side may carry one: 2 ^ -1.
    ExprPtr ParsePower() { return PowersOf(ParsePrimary()); }
    ExprPtr PowersOf(ExprPtr e) {
        while (const OperatorSpec* spec = OperatorAt(Peek(), kPowerLevel)) {
            Next();
            ExprPtr right;
            if (Peek().IsSymbol("-")) {
                right = Make(Expr::Kind::Unary, Next().offset);
                right->op = "-";
                right->args.push_back(ParsePrimary());
                right = Finish(std::move(right));
            } else {
                right = ParsePrimary();
            }
            e = Binary(spec->op, std::move(e), std::move(right));
        }
        return e;
    }

    // A bracketed expression or subquery, or a value. The brackets are how statements nest
    // deep: the values are read in a frame of their own, off that path.
    ExprPtr ParsePrimary() {
        if (!Peek().IsSymbol("(")) return ParseValue();
        const size_t offset = Next().offset;
        if (Peek().IsWord("SELECT")) {
            auto e = Make(Expr::Kind::Subquery, offset);
            e->query = ParseQuery();
            ExpectSymbol(")");
            return Finish(std::move(e));
        }
        // A bracket adds no node: (a + b) returns the inner tree, whose shape already holds the
        // grouping.
        ExprPtr inner = ParseExpr();
        ExpectSymbol(")");
        return inner;
    }

    // Literals, parameters and columns are leaves and return without Finish.
    ExprPtr ParseValue() {
        const Token& t = Peek();
        size_t offset = t.offset;
        switch (t.kind) {
        case TokenKind::Number: {
            auto e = Make(Expr::Kind::Number, offset);
            e->text = Next().text;
            return e;
        }
        case TokenKind::Text: {
            auto e = Make(Expr::Kind::Text, offset);
            e->text = Next().text;
            return e;
        }
        case TokenKind::Date: {
            auto e = Make(Expr::Kind::Date, offset);
            // The date is read while its token is still current, so a failure reports the date's
            // own position.
            if (!ParseDateLiteral(t.text, e->number)) Fail("a date between # signs cannot be read");
            Next();
            return e;
        }
        case TokenKind::Parameter:
            Next();
            return Make(Expr::Kind::Parameter, offset);
        case TokenKind::Symbol:
            Fail("expected a value");
        case TokenKind::End:
            Fail("the statement ends too early");
        case TokenKind::Word:
            // A word followed by '(' is a function call, unless it is NOT, EXISTS or SELECT, which
            // open forms of their own.
            if (PeekAt(1).IsSymbol("(") && !t.IsWord("NOT") && !t.IsWord("EXISTS") && !t.IsWord("SELECT"))
                return ParseFunction();
            if (t.IsWord("TRUE") || t.IsWord("FALSE")) {
                auto e = Make(Expr::Kind::Boolean, offset);
                e->number = t.IsWord("TRUE") ? 1 : 0;
                Next();
                return e;
            }
            if (t.IsWord("NULL")) {
                Next();
                return Make(Expr::Kind::Null, offset);
            }
            if (t.IsWord("EXISTS")) {
                Next();
                auto e = Make(Expr::Kind::Exists, offset);
                ExpectSymbol("(");
                e->query = ParseQuery();
                ExpectSymbol(")");
                return Finish(std::move(e));
            }
            // A clause word cannot stand as a value, so 'WHERE AND' fails here instead of reading
            // AND as a column.
            if (IsClauseWord(t)) Fail("expected a value");
            return ParseColumn();
        case TokenKind::Name:
            return ParseColumn();
        }
        Fail("expected a value");
    }

    ExprPtr ParseFunction() {
        auto e = Make(Expr::Kind::Function, Peek().offset);
        // The function name is upper-cased, so the COUNT test below also matches count(*).
        e->op = Upper(Next().text);
        ExpectSymbol("(");
        // An empty argument list returns at once without Finish, so the call keeps a leaf's
        // height.
        if (AcceptSymbol(")")) return e;
        // Only COUNT accepts *, and the * must then be its only argument.
        if (e->op == "COUNT" && Peek().IsSymbol("*")) {
            auto star = Make(Expr::Kind::Star, Next().offset);
            e->args.push_back(std::move(star));
            ExpectSymbol(")");
            return Finish(std::move(e));
        }
        do e->args.push_back(ParseExpr());
        while (AcceptSymbol(","));
        ExpectSymbol(")");
        return Finish(std::move(e));
    }

    ExprPtr ParseColumn() {
        size_t offset = Peek().offset;
        std::string first = Next().text;
        // The three forms are a bare name for a column, t.* for a qualified star, and t.col for a
        // qualified column.
        if (!AcceptSymbol(".")) {
            auto e = Make(Expr::Kind::Column, offset);
            e->name = std::move(first);
            return e;
        }
        if (AcceptSymbol("*")) {
            auto e = Make(Expr::Kind::Star, offset);
            e->qualifier = std::move(first);
            return e;
        }
        auto e = Make(Expr::Kind::Column, offset);
        e->qualifier = std::move(first);
        // Unlike AtName, this allows any word after the dot, so a column spelled like a clause
        // word can still be reached through its qualifier.
        if (Peek().kind != TokenKind::Name && Peek().kind != TokenKind::Word) Fail("expected a column name");
        e->name = Next().text;
        return e;
    }
};

}  // namespace

// Each call builds a fresh Parser, so no cursor or counter carries over from one statement to the
// next.
Statement Parse(std::string_view sql) { return Parser(sql).ParseStatement(); }

}  // namespace orv::db::jet
