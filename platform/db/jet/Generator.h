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

    void Write(std::string_view s) { out_ += s; }
    void Expression(const Expr& e);
    // The expression as text, as Jet turns a value into text (for '&', LIKE, Left).
    void AsText(const Expr& e);
    // The arguments from the first one on, separated by commas.
    void Arguments(const Expr& call, size_t first = 0);
    void Identifier(std::string_view name);
    void TextLiteral(std::string_view text);
    void QueryText(const Query& q);

private:
    std::string out_;

    void SelectText(const Select& s, bool standalone);
    void SourceText(const Source& s, bool leftOfJoin);
    void Binary(const Expr& e);
    void Concat(const Expr& e);
    void CollateIf(bool text);
    void OrderBy(const std::vector<OrderItem>& items, bool bareNames);
};

}  // namespace orv::db::jet
