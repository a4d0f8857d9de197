#include "JoinChains.h"

#include <string>
#include <vector>

#include "Operators.h"
#include "StackRoom.h"
#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::db::jet {

namespace {

using Names = std::vector<std::string>;

bool Contains(const Names& names, const std::string& name) {
    for (const auto& n : names)
        if (CompareNoCase(n.data(), static_cast<int>(n.size()), name.data(), static_cast<int>(name.size())) == 0)
            return true;
    return false;
}

// The names a source's columns are qualified with.
void SourceNames(const Source& s, Names& out) {
    if (s.kind == Source::Kind::Join) {
        SourceNames(*s.left, out);
        SourceNames(*s.right, out);
    } else {
        out.push_back(s.Name());
    }
}

// The tables a source reads.
void SourceTables(const Source& s, Names& out) {
    if (s.kind == Source::Kind::Join) {
        SourceTables(*s.left, out);
        SourceTables(*s.right, out);
    } else if (s.kind == Source::Kind::Table) {
        out.push_back(s.table);
    }
}

// The qualifiers of every column the expression reads; false when it reads one that cannot
// be placed from the text alone (an unqualified name, a subquery).
bool Qualifiers(const Expr& e, Names& out) {
    StackRoom::Check(e.offset);
    switch (e.kind) {
    case Expr::Kind::Column:
        if (e.qualifier.empty()) return false;
        out.push_back(e.qualifier);
        return true;
    case Expr::Kind::Star:
    case Expr::Kind::InQuery:
    case Expr::Kind::Exists:
    case Expr::Kind::Subquery:
        return false;
    default:
        for (const auto& a : e.args)
            if (!Qualifiers(*a, out)) return false;
        return true;
    }
}

bool IsColumnOf(const Expr& e, const Names& names) {
    return e.kind == Expr::Kind::Column && Contains(names, e.qualifier);
}

// True when the condition is false or unknown whenever every column of the named sources is
// Null: one of its AND terms compares such a column or asks that it be not Null.
bool RejectsNulls(const Expr& e, const Names& names) {
    StackRoom::Check(e.offset);
    if (e.kind == Expr::Kind::Binary) {
        if (e.binary == BinaryOp::And) return RejectsNulls(*e.args[0], names) || RejectsNulls(*e.args[1], names);
        if (SpecOf(e.binary).form == OperatorForm::Comparison)
            return IsColumnOf(*e.args[0], names) || IsColumnOf(*e.args[1], names);
        return false;
    }
    if (e.kind == Expr::Kind::IsNull) return e.negated && IsColumnOf(*e.args[0], names);
    return false;
}

// SQLite builds the bracketed join in full before looking into it. That is cheaper than
// looking up B row by row while B is a small master, and ruinous when B is a table as large
// as the one driving the query: a table paired with itself, as lines with the other lines of
// their document.
bool WorthFlattening(const Source& a, const Source& b) {
    Names left, right;
    SourceTables(a, left);
    SourceTables(b, right);
    for (const auto& t : right)
        if (Contains(left, t)) return true;
    return false;
}

// s is A LEFT JOIN (B LEFT JOIN C ON p) ON q and may be written as a chain.
bool CanFlatten(const Source& s) {
    if (s.kind != Source::Kind::Join || s.join != Source::JoinType::Left) return false;
    const Source& inner = *s.right;
    if (inner.kind != Source::Kind::Join || inner.join != Source::JoinType::Left) return false;
    Names a, b, c, qNames, pNames;
    SourceNames(*s.left, a);
    SourceNames(*inner.left, b);
    SourceNames(*inner.right, c);
    // A name used on both sides would mean something else once the brackets are gone.
    for (const auto& n : a)
        if (Contains(b, n) || Contains(c, n)) return false;
    if (!Qualifiers(*s.on, qNames) || !Qualifiers(*inner.on, pNames)) return false;
    for (const auto& n : qNames)
        if (Contains(c, n)) return false;
    for (const auto& n : pNames)
        if (!Contains(b, n) && !Contains(c, n)) return false;
    return RejectsNulls(*inner.on, b) && WorthFlattening(*s.left, *inner.left);
}

void Flatten(SourcePtr& s) {
    if (s->kind != Source::Kind::Join) return;
    StackRoom::Check(s->on->offset);
    Flatten(s->left);
    Flatten(s->right);
    while (CanFlatten(*s)) {
        // s = A LEFT JOIN (B LEFT JOIN C ON p) ON q  ->  (A LEFT JOIN B ON q) LEFT JOIN C ON p
        SourcePtr inner = std::move(s->right);
        s->right = std::move(inner->left);
        inner->left = std::move(s);
        s = std::move(inner);
        Flatten(s->left);
    }
}

void WalkQuery(Query& q);

// The queries inside an expression, found with a list rather than by recursion: a chain of
// a thousand terms is a tree that deep.
void WalkExpr(Expr& root) {
    std::vector<Expr*> todo{&root};
    while (!todo.empty()) {
        Expr* e = todo.back();
        todo.pop_back();
        if (e->query) {
            StackRoom::Check(e->offset);
            WalkQuery(*e->query);
        }
        for (auto& a : e->args) todo.push_back(a.get());
    }
}

void WalkSource(Source& s) {
    if (s.on) StackRoom::Check(s.on->offset);
    if (s.query) WalkQuery(*s.query);
    if (s.left) WalkSource(*s.left);
    if (s.right) WalkSource(*s.right);
    if (s.on) WalkExpr(*s.on);
}

void WalkQuery(Query& q) {
    for (auto& m : q.members) {
        for (auto& src : m.from) {
            Flatten(src);
            WalkSource(*src);
        }
        for (auto& item : m.items) WalkExpr(*item.expr);
        if (m.where) WalkExpr(*m.where);
        for (auto& g : m.groupBy) WalkExpr(*g);
        if (m.having) WalkExpr(*m.having);
        for (auto& o : m.orderBy) WalkExpr(*o.expr);
    }
    for (auto& o : q.orderBy) WalkExpr(*o.expr);
}

}  // namespace

void FlattenLeftJoinChains(Statement& statement) {
    if (statement.query) WalkQuery(*statement.query);
    for (auto& v : statement.values) WalkExpr(*v);
    for (auto& a : statement.sets) WalkExpr(*a.value);
    if (statement.where) WalkExpr(*statement.where);
}

}  // namespace orv::db::jet
