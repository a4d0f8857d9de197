#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv::db::jet {

enum class TokenKind {
    Word,        // a bare name or keyword
    Name,        // a [bracketed] or `quoted` name: never a keyword
    Number,
    Text,        // 'text' or "text", quotes removed and doubled quotes undone
    Date,        // #...#, the text between the hashes
    Parameter,   // ?
    Symbol,      // operators and punctuation
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    size_t offset = 0;  // where it starts in the statement

    bool IsWord(std::string_view upperWord) const;  // a bare word, compared without regard to case
    bool IsSymbol(std::string_view s) const { return kind == TokenKind::Symbol && text == s; }
};

// Splits a Jet statement into tokens; error 3075 on an unterminated quote, name or date.
std::vector<Token> Tokenize(std::string_view sql);

}  // namespace orv::db::jet
