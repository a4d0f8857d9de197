#include "Generator.h"

#include <cmath>
#include <cstdio>

#include "Functions.h"
#include "Kinds.h"
#include "platform/db/SqliteExtensions.h"

namespace orv::db::jet {

namespace {

bool IsComparison(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

void CollectConcat(const Expr& e, std::vector<const Expr*>& parts) {
    if (e.kind == Expr::Kind::Binary && e.op == "&") {
        CollectConcat(*e.args[0], parts);
        CollectConcat(*e.args[1], parts);
    } else {
        parts.push_back(&e);
    }
}

}  // namespace

std::string Generator::Generate(const Statement& st) {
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
    out_ += '[';
    out_ += name;
    out_ += ']';
}

void Generator::TextLiteral(std::string_view text) {
    out_ += '\'';
    for (char c : text) {
        if (c == '\'') out_ += '\'';
        out_ += c;
    }
    out_ += '\'';
}

void Generator::QueryText(const Query& q) {
    bool compound = q.members.size() > 1;
    for (size_t m = 0; m < q.members.size(); ++m) {
        if (m) Write(q.unionAll[m - 1] ? " UNION ALL " : " UNION ");
        const Select& s = q.members[m];
        // SQLite allows ORDER BY and LIMIT only after the last member: a member that has its
        // own becomes a derived table that keeps them.
        bool wrap = compound && (!s.orderBy.empty() || s.top >= 0);
        if (wrap) Write("SELECT * FROM (");
        SelectText(s, !compound || wrap);
        if (wrap) Write(")");
    }
    OrderBy(q.orderBy, true);
}

void Generator::OrderBy(const std::vector<OrderItem>& items, bool bareNames) {
    if (items.empty()) return;
    Write(" ORDER BY ");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) Write(", ");
        const Expr& e = *items[i].expr;
        if (bareNames && e.kind == Expr::Kind::Column) Identifier(e.name);
        else Expression(e);
        if (e.type == VarType::String) Write(" COLLATE " + std::string(kTextCollation));
        if (items[i].descending) Write(" DESC");
    }
}

void Generator::SelectText(const Select& s, bool standalone) {
    Write(s.distinct ? "SELECT DISTINCT " : "SELECT ");
    bool first = true;
    for (const auto& item : s.items) {
        const Expr& e = *item.expr;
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
            Expression(*s.groupBy[i]);
            if (s.groupBy[i]->type == VarType::String) Write(" COLLATE " + std::string(kTextCollation));
        }
    }
    if (s.having) {
        Write(" HAVING ");
        Expression(*s.having);
    }
    if (standalone) {
        OrderBy(s.orderBy, false);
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

void Generator::CollateIf(bool text) {
    if (text) Write(" COLLATE " + std::string(kTextCollation));
}

void Generator::Expression(const Expr& e) {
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
        std::snprintf(buf, sizeof buf, "%.17g", e.number);
        Write(buf);
        if (std::string_view(buf).find_first_of(".e") == std::string_view::npos) Write(".0");
        break;
    }
    case Expr::Kind::Boolean:
        Write(e.number != 0 ? "1" : "0");
        break;
    case Expr::Kind::Null:
        Write("NULL");
        break;
    case Expr::Kind::Parameter:
        Write("?");
        break;
    case Expr::Kind::Unary:
        Write(e.op == "NOT" ? "(NOT " : "(- ");
        Expression(*e.args[0]);
        Write(")");
        break;
    case Expr::Kind::Binary:
        Binary(e);
        break;
    case Expr::Kind::Function:
        FindFunction(e.op)->emit(*this, e);
        break;
    case Expr::Kind::InList: {
        bool text = false;
        for (const auto& a : e.args) text = text || a->type == VarType::String;
        Write("(");
        Expression(*e.args[0]);
        CollateIf(text);
        Write(e.negated ? " NOT IN (" : " IN (");
        Arguments(e, 1);
        Write("))");
        break;
    }
    case Expr::Kind::InQuery: {
        Write("(");
        Expression(*e.args[0]);
        CollateIf(e.args[0]->type == VarType::String ||
                  (!e.query->columns.empty() && e.query->columns[0].type == VarType::String));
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
        Write("(");
        Expression(*e.args[0]);
        CollateIf(e.args[0]->type == VarType::String || e.args[1]->type == VarType::String ||
                  e.args[2]->type == VarType::String);
        Write(e.negated ? " NOT BETWEEN " : " BETWEEN ");
        Expression(*e.args[1]);
        Write(" AND ");
        Expression(*e.args[2]);
        Write(")");
        break;
    }
    case Expr::Kind::IsNull:
        Write("(");
        Expression(*e.args[0]);
        Write(e.negated ? " IS NOT NULL)" : " IS NULL)");
        break;
    }
}

void Generator::Binary(const Expr& e) {
    const std::string& op = e.op;
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    if (op == "&") return Concat(e);
    if (op == "/" || op == "\\" || op == "MOD" || op == "^") {
        Write(op == "/" ? "jet_div(" : op == "\\" ? "jet_idiv(" : op == "MOD" ? "jet_mod(" : "jet_pow(");
        Expression(a);
        Write(", ");
        Expression(b);
        Write(")");
        return;
    }
    if (op == "XOR") {
        Write("((");
        Expression(a);
        Write(" <> 0) <> (");
        Expression(b);
        Write(" <> 0))");
        return;
    }
    Write("(");
    if (op == "LIKE") {
        AsText(a);
        Write(e.negated ? " NOT LIKE " : " LIKE ");
        AsText(b);
        Write(")");
        return;
    }
    Expression(a);
    if (op == "+" && a.type == VarType::String && b.type == VarType::String) {
        Write(" || ");
    } else {
        Write(" ");
        Write(op);
        Write(" ");
    }
    Expression(b);
    if (IsComparison(op)) CollateIf(a.type == VarType::String || b.type == VarType::String);
    Write(")");
}

// a & b & c: Null counts as "" unless every part is Null; values become text as Jet writes them.
void Generator::Concat(const Expr& e) {
    std::vector<const Expr*> parts;
    CollectConcat(e, parts);
    Write("jet_concat(");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) Write(", ");
        AsText(*parts[i]);
    }
    Write(")");
}

void Generator::AsText(const Expr& e) {
    if (e.type == VarType::String || e.type == VarType::Null) return Expression(e);
    Write("jet_str(");
    Expression(e);
    Write(", '");
    out_ += KindCode(e.type);
    Write("')");
}

void Generator::Arguments(const Expr& call, size_t first) {
    for (size_t i = first; i < call.args.size(); ++i) {
        if (i > first) Write(", ");
        Expression(*call.args[i]);
    }
}

}  // namespace orv::db::jet
