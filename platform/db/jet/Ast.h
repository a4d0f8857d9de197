#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Variant.h"

namespace orv::db::jet {

struct Query;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using QueryPtr = std::unique_ptr<Query>;

// One column that a star stands for, filled in by the type pass.
struct StarColumn {
    std::string qualifier;  // the source's alias or table name
    std::string name;
    VarType type = VarType::Empty;
};

// The binary operators of the dialect; Operators.h gives each its text, level, result and
// written form.
enum class BinaryOp {
    Or, Xor, And,
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Like,
    Concat, Add, Subtract, Mod, IntDivide, Multiply, Divide, Power,
};

// An expression node. `type` is the Variant kind Jet gives the value (Empty: decided by the
// value itself, Null: the Null literal), set by the type pass.
struct Expr {
    enum class Kind {
        Column,     // qualifier.name or name
        Star,       // * or qualifier.*
        Number,     // text: the digits as written
        Text,       // text: the value
        Date,       // number: the serial day number
        Boolean,    // number: 1 or 0
        Null,
        Parameter,  // ?
        Unary,      // op: "-", "NOT"
        Binary,     // binary: the operator; negated for NOT LIKE
        Function,   // name in capitals, args
        InList,     // args[0] IN (args[1..]); negated for NOT IN
        InQuery,    // args[0] IN (query)
        Exists,     // EXISTS (query)
        Subquery,   // (query) as a value
        Between,    // args[0] BETWEEN args[1] AND args[2]
        IsNull,     // args[0] IS [NOT] NULL
    };

    Kind kind;
    std::string op;         // Unary: "-" or "NOT"; Function: the name in capitals
    BinaryOp binary = BinaryOp::Or;  // Binary
    std::string qualifier;  // Column, Star
    std::string name;       // Column
    std::string text;       // Number, Text
    double number = 0;      // Date, Boolean
    bool negated = false;   // NOT IN, NOT BETWEEN, IS NOT NULL, NOT LIKE
    size_t offset = 0;      // where it starts in the statement, for messages
    int height = 1;         // the longest path down from here, queries inside included
    std::vector<ExprPtr> args;
    QueryPtr query;
    VarType type = VarType::Empty;
    std::vector<StarColumn> starColumns;  // Star: what it expands to

    explicit Expr(Kind k) : kind(k) {}
    // Takes a deep tree (a long chain) apart without recursing down it.
    ~Expr() {
        std::vector<ExprPtr> pending;
        for (auto& a : args)
            if (a) pending.push_back(std::move(a));
        while (!pending.empty()) {
            ExprPtr e = std::move(pending.back());
            pending.pop_back();
            for (auto& a : e->args)
                if (a) pending.push_back(std::move(a));
        }
    }
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
};

struct SelectItem {
    ExprPtr expr;
    std::string alias;  // "" when none was written
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

// A FROM source: a table, a derived table or a join of two sources.
struct Source {
    enum class Kind { Table, Derived, Join };
    enum class JoinType { Inner, Left, Right };
    Kind kind = Kind::Table;
    std::string table;  // Table
    std::string alias;  // Table, Derived
    QueryPtr query;     // Derived
    JoinType join = JoinType::Inner;
    std::unique_ptr<Source> left, right;  // Join
    ExprPtr on;                           // Join

    // The name the source's columns are qualified with.
    const std::string& Name() const { return alias.empty() ? table : alias; }
};
using SourcePtr = std::unique_ptr<Source>;

// One column of a query's result, as the type pass names and types it.
struct ResultColumn {
    std::string name;
    VarType type = VarType::Empty;
    bool aliased = false;  // named with AS: wins over a same-named plain column
};

struct Select {
    bool distinct = false;
    long long top = -1;  // TOP n, -1 for none
    std::vector<SelectItem> items;
    std::vector<SourcePtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;  // a member's own ORDER BY
};

// A SELECT or a UNION of SELECTs, with the ORDER BY that follows the last member.
struct Query {
    std::vector<Select> members;
    std::vector<bool> unionAll;  // between member i and i+1
    std::vector<OrderItem> orderBy;
    std::vector<ResultColumn> columns;  // set by the type pass
    int height = 1;                     // the longest path down through its members
};

struct Assignment {
    std::string column;
    ExprPtr value;
};

struct Statement {
    enum class Kind { Select, Insert, Update, Delete, Native };
    Kind kind = Kind::Native;
    QueryPtr query;                  // Select; Insert ... SELECT
    std::string table;               // Insert, Update, Delete
    std::vector<std::string> columns;  // Insert
    std::vector<ExprPtr> values;       // Insert ... VALUES
    std::vector<Assignment> sets;      // Update
    ExprPtr where;                     // Update, Delete
};

}  // namespace orv::db::jet
