#pragma once
#include <string>
#include <string_view>

#include "Ast.h"

namespace orv::db::jet {

// Writes a typed statement as SQLite SQL that keeps Jet's meaning. The dialect's functions
// are written by the rows of the function table, which call back into the helpers here.
class Generator {
public:
    std::string Generate(const Statement& st);

    // How tightly SQLite binds what an expression is written as: an operand is bracketed only
    // where its own binding is looser than its place asks for, so that long chains stay flat.
    enum Binding : int {
        kAny = 0, kOr = 1, kAnd = 2, kNot = 3, kEquality = 4, kRelation = 5, kSum = 7, kProduct = 8,
        kJoin = 9, kSign = 10, kPrimary = 12,
    };

    void Write(std::string_view s) { out_ += s; }
    void Expression(const Expr& e, int place = kAny);
    // The expression as text, as Jet turns a value into text (for '&', LIKE, Left).
    void AsText(const Expr& e, int place = kAny);
    // The expression as a number: Yes/No values are stored as 1 and 0, and Yes is -1 to Jet.
    void Number(const Expr& e, int place = kAny);
    // The arguments from the first one on as numbers, separated by commas.
    void Arguments(const Expr& call, size_t first = 0);
    void Identifier(std::string_view name);
    void TextLiteral(std::string_view text);
    void QueryText(const Query& q);

private:
    std::string out_;

    void SelectText(const Select& s, bool standalone);
    void SourceText(const Source& s, bool leftOfJoin);
    void Binary(const Expr& e);
    void Chain(const std::vector<const Expr*>& terms, size_t first, size_t last, const char* op, int binding,
               bool numbers);
    void Concat(const Expr& e);
    void ConcatParts(const std::vector<const Expr*>& parts, size_t first, size_t last);
    // The operand with the text collation when text is true (which binds it tightly).
    void Collated(const Expr& e, bool text, int place);
    void CollateIf(bool text);
    void OrderBy(const std::vector<OrderItem>& items, bool bareNames);
};

}  // namespace orv::db::jet
