/*
 * Gives each expression of a parsed statement a VarType, and each query its result columns. Column
 * names are resolved against the sources in scope, read from the schema's tables. Scopes chain
 * through parent pointers, so a subquery can see the columns of the queries around it. Each select
 * member is typed on its own, and later union members widen the first member's kinds through
 * CombineKinds. Expressions are walked with an explicit list; nested queries and joins recurse.
 * Unknown functions and wrong argument counts throw.
 */
#include "TypePass.h"

#include <cctype>

#include "Functions.h"
#include "Kinds.h"
#include "Operators.h"
#include "StackRoom.h"
#include "platform/db/DbError.h"
#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::db::jet {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return CompareNoCase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())) == 0;
}

// A source visible in a query: its name and its columns (unknown when its table is not in
// the schema).
struct ScopeSource {
    std::string name;
    // Null when the table is not in the schema; lookups in it then find nothing, and such columns
    // type as Empty.
    const std::vector<ResultColumn>* columns = nullptr;
};

struct Scope {
    const Scope* parent = nullptr;
    std::vector<ScopeSource> sources;
    const std::vector<ResultColumn>* aliases = nullptr;  // the select list, for ORDER BY
};

class TypePass {
public:
    TypePass(const Schema& schema, sqlite3* db) : schema_(schema), db_(db) {}

    void Run(Statement& st) {
        switch (st.kind) {
        case Statement::Kind::Select:
            TypeQuery(*st.query, nullptr);
            break;
        case Statement::Kind::Insert: {
            // Inserted values are typed with an empty scope, so any column name among them types
            // as Empty.
            Scope scope;
            for (auto& v : st.values) TypeExpr(*v, scope);
            if (st.query) TypeQuery(*st.query, nullptr);
            break;
        }
        case Statement::Kind::Update:
        case Statement::Kind::Delete: {
            Scope scope;
            // UPDATE and DELETE see only their target table, under its own name.
            scope.sources.push_back({st.table, TableColumns(st.table)});
            for (auto& a : st.sets) TypeExpr(*a.value, scope);
            if (st.where) TypeExpr(*st.where, scope);
            break;
        }
        case Statement::Kind::Native:
            break;
        }
    }

private:
    const Schema& schema_;
    sqlite3* db_;
    // Column lists of schema tables, kept for the life of the pass.
    std::vector<std::unique_ptr<std::vector<ResultColumn>>> tableColumns_;

    // Builds a fresh list on each call, owned by tableColumns_, so pointers held by scopes stay
    // valid for the whole pass; null for a name that is neither a table nor a view.
    const std::vector<ResultColumn>* TableColumns(const std::string& table) {
        const TableSchema* t = schema_.Table(db_, table);
        if (!t) return nullptr;
        auto cols = std::make_unique<std::vector<ResultColumn>>();
        for (const auto& c : t->columns) cols->push_back({c.name, VarTypeOf(c.type), false});
        tableColumns_.push_back(std::move(cols));
        return tableColumns_.back().get();
    }

    void TypeQuery(Query& q, const Scope* parent) {
        for (size_t m = 0; m < q.members.size(); ++m) {
            std::vector<ResultColumn> cols = TypeSelect(q.members[m], parent);
            // The first member names the columns; later members count only through their kinds,
            // matched by position up to the shorter list.
            if (m == 0) {
                q.columns = std::move(cols);
            } else {
                for (size_t i = 0; i < q.columns.size() && i < cols.size(); ++i)
                    q.columns[i].type = CombineKinds(q.columns[i].type, cols[i].type);
            }
        }
        if (!q.orderBy.empty()) {
            // A query-level ORDER BY sees the result columns as one unnamed source, plus any outer
            // scopes.
            Scope scope;
            scope.parent = parent;
            scope.sources.push_back({"", &q.columns});
            for (auto& o : q.orderBy) TypeExpr(*o.expr, scope);
        }
    }

    void AddSource(Source& s, Scope& scope, const Scope* parent) {
        switch (s.kind) {
        case Source::Kind::Table:
            // The source is known in the scope by s.Name(), while its columns are read under
            // s.table.
            scope.sources.push_back({s.Name(), TableColumns(s.table)});
            break;
        case Source::Kind::Derived:
            // A derived table is typed against the outer scope, not this select's sources, and
            // exposes its result columns under its alias.
            TypeQuery(*s.query, parent);
            scope.sources.push_back({s.alias, &s.query->columns});
            break;
        case Source::Kind::Join:
            // Each join level recurses into both sides, so the check refuses a chain too deep for
            // the thread's stack.
            StackRoom::Check(s.on->offset);
            AddSource(*s.left, scope, parent);
            AddSource(*s.right, scope, parent);
            // ON is typed after both sides are added, so it can name columns of either side.
            TypeExpr(*s.on, scope);
            break;
        }
    }

    std::vector<ResultColumn> TypeSelect(Select& s, const Scope* parent) {
        Scope scope;
        scope.parent = parent;
        for (auto& src : s.from) AddSource(*src, scope, parent);
        std::vector<ResultColumn> cols;
        // Unnamed expressions are numbered from 1000 in select-list order; aliased items and plain
        // columns take no number. SELECT a+1, b, c*2 gives Expr1000, b, Expr1001.
        int unnamed = 1000;
        for (auto& item : s.items) {
            Expr& e = *item.expr;
            if (e.kind == Expr::Kind::Star) {
                ExpandStar(e, scope);
                for (const auto& sc : e.starColumns) cols.push_back({sc.name, sc.type, false});
                continue;
            }
            TypeExpr(e, scope);
            ResultColumn rc;
            rc.type = e.type;
            if (!item.alias.empty()) {
                rc.name = item.alias;
                rc.aliased = true;
            } else if (e.kind == Expr::Kind::Column) {
                rc.name = e.name;
            } else {
                rc.name = "Expr" + std::to_string(unnamed++);
            }
            cols.push_back(std::move(rc));
        }
        // WHERE, GROUP BY and HAVING see the sources but not the select's aliases, which are
        // attached only before ORDER BY.
        if (s.where) TypeExpr(*s.where, scope);
        for (auto& g : s.groupBy) TypeExpr(*g, scope);
        if (s.having) TypeExpr(*s.having, scope);
        scope.aliases = &cols;
        for (auto& o : s.orderBy) TypeExpr(*o.expr, scope);
        return cols;
    }

    // Fills the star's columns; leaves them empty when a source is not known, and the star
    // is then written as it stands.
    void ExpandStar(Expr& star, const Scope& scope) {
        star.starColumns.clear();
        bool found = false;
        for (const auto& src : scope.sources) {
            if (!star.qualifier.empty() && !SameName(src.name, star.qualifier)) continue;
            found = true;
            // A matching source with unknown columns, or the unnamed source of a query ORDER BY,
            // makes the whole star unknown, even after other sources were expanded.
            if (!src.columns || src.name.empty()) {
                star.starColumns.clear();
                return;
            }
            for (const auto& c : *src.columns) star.starColumns.push_back({src.name, c.name, c.type});
        }
        // A qualifier that matches no source also leaves the star unknown.
        if (!found) star.starColumns.clear();
    }

    static const ResultColumn* FindIn(const std::vector<ResultColumn>* cols, const std::string& name) {
        if (!cols) return nullptr;
        for (const auto& c : *cols)
            if (SameName(c.name, name)) return &c;
        return nullptr;
    }

    static VarType ResolveColumn(const Expr& e, const Scope& scope) {
        // The innermost scope wins; within a scope, the first source in FROM order holding the
        // name wins.
        for (const Scope* s = &scope; s; s = s->parent) {
            for (const auto& src : s->sources) {
                if (!e.qualifier.empty() && !SameName(src.name, e.qualifier)) continue;
                if (const ResultColumn* c = FindIn(src.columns, e.name)) return c->type;
                // A qualified name missing from its source stops the search; outer scopes are not
                // tried.
                if (!e.qualifier.empty()) return VarType::Empty;
            }
            // Aliases are checked after this scope's sources, so a source column of the same name
            // wins.
            if (e.qualifier.empty())
                if (const ResultColumn* c = FindIn(s->aliases, e.name)) return c->type;
        }
        return VarType::Empty;
    }

    // Operands before the node, whose kind theirs decide; walked with a list rather than by
    // recursion: a chain of a thousand terms is a tree that deep.
    void TypeExpr(Expr& root, const Scope& scope) {
        // Each node is visited twice. On the first visit its operands are pushed in reverse, so
        // they are popped left to right. On the second visit the node is typed, once its operands
        // are done.
        std::vector<std::pair<Expr*, bool>> todo{{&root, false}};  // node, operands listed
        while (!todo.empty()) {
            Expr* e = todo.back().first;
            if (!todo.back().second) {
                todo.back().second = true;
                for (auto a = e->args.rbegin(); a != e->args.rend(); ++a) todo.emplace_back(a->get(), false);
                continue;
            }
            todo.pop_back();
            // A node's subquery is typed with the current scope as its parent, so it can refer to
            // outer columns.
            if (e->query) {
                StackRoom::Check(e->offset);
                TypeQuery(*e->query, &scope);
            }
            TypeNode(*e, scope);
        }
    }

    void TypeNode(Expr& e, const Scope& scope) {
        switch (e.kind) {
        case Expr::Kind::Column: e.type = ResolveColumn(e, scope); break;
        case Expr::Kind::Star: e.type = VarType::Empty; break;
        case Expr::Kind::Number:
            // Integers of up to nine characters are Long; 1234567890 has ten and becomes Double,
            // as does any number with a point or an exponent.
            e.type = e.text.find_first_of(".eE") == std::string::npos && e.text.size() < 10 ? VarType::Long
                                                                                          : VarType::Double;
            break;
        case Expr::Kind::Text: e.type = VarType::String; break;
        case Expr::Kind::Date: e.type = VarType::Date; break;
        case Expr::Kind::Boolean: e.type = VarType::Boolean; break;
        case Expr::Kind::Null: e.type = VarType::Null; break;
        case Expr::Kind::Parameter: e.type = VarType::Empty; break;
        case Expr::Kind::Unary:
            if (e.op == "NOT") e.type = VarType::Boolean;
            else e.type = e.args[0]->type == VarType::Boolean ? VarType::Integer : e.args[0]->type;
            break;
        case Expr::Kind::Binary: e.type = BinaryKind(e); break;
        case Expr::Kind::Function: e.type = FunctionKind(e); break;
        case Expr::Kind::InList:
        case Expr::Kind::InQuery:
        case Expr::Kind::Exists:
        case Expr::Kind::Between:
        case Expr::Kind::IsNull: e.type = VarType::Boolean; break;
        case Expr::Kind::Subquery:
            // A scalar subquery takes the kind of its first column, or Empty when no column is
            // known.
            e.type = e.query->columns.empty() ? VarType::Empty : e.query->columns[0].type;
            break;
        }
    }

    static VarType BinaryKind(const Expr& e) {
        VarType a = e.args[0]->type, b = e.args[1]->type;
        // Most operators have a fixed result kind in their spec; Arithmetic ones depend on the
        // operands.
        switch (SpecOf(e.binary).result) {
        case OperatorResult::Boolean: return VarType::Boolean;
        case OperatorResult::Text: return VarType::String;
        case OperatorResult::Double: return VarType::Double;
        case OperatorResult::Long: return VarType::Long;
        case OperatorResult::Arithmetic: break;
        }
        // + on two strings is concatenation and stays String: 'a' + 'b'.
        if (e.binary == BinaryOp::Add && a == VarType::String && b == VarType::String) return VarType::String;
        return ArithmeticKind(e.binary, a, b);
    }

    static VarType FunctionKind(const Expr& e) {
        const FunctionSpec* f = FindFunction(e.op);
        // The argument count is checked against the spec before the function's own kind rule runs.
        if (!f) throw RuntimeError(dberr::UndefinedFunction, "Undefined function '" + e.op + "' in expression.");
        int n = static_cast<int>(e.args.size());
        if (n < f->minArgs || n > f->maxArgs)
            throw RuntimeError(dberr::SyntaxError, "Wrong number of arguments used with function '" + e.op +
                                                       "' in query expression.");
        return f->type(e);
    }
};

}  // namespace

void AnnotateTypes(Statement& statement, const Schema& schema, sqlite3* db) { TypePass(schema, db).Run(statement); }

}  // namespace orv::db::jet
