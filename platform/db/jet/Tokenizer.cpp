/*
 * Splits a Jet statement into tokens in one left-to-right scan; each token records its starting
 * offset for error messages. The list always ends with an End token at the statement's length. The
 * first character decides the kind of token: a quote, bracket, backquote, hash, digit, name start,
 * ? or symbol. Errors throw the syntax error code with a one-based character position.
 */
#include <cctype>

#include "Token.h"
#include "platform/db/DbError.h"

namespace orv::db::jet {

// upperWord must already be upper case; only the token's text is folded before comparing.
bool Token::IsWord(std::string_view upperWord) const {
    if (kind != TokenKind::Word || text.size() != upperWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upperWord[i]) return false;
    return true;
}

namespace {

[[noreturn]] void Fail(const char* what, size_t offset) {
    throw RuntimeError(dberr::SyntaxError,
                       std::string("Syntax error in the SQL statement: ") + what + " (at character " +
                           std::to_string(offset + 1) + ").");
}

// Bytes from 0x80 up count as name characters, so names written in a multibyte encoding such as
// UTF-8 pass through whole.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNamePart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> out;
    // A guess of one token per four characters, plus room for the End token; the vector still
    // grows when needed.
    out.reserve(sql.size() / 4 + 4);
    size_t i = 0, n = sql.size();
    // Reading past the end yields 0, which no digit, name or quote test matches, so look-ahead
    // needs no bounds checks.
    auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(sql[k]) : 0; };
    while (i < n) {
        unsigned char c = at(i);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.offset = i;
        if (c == '\'' || c == '"') {
            t.kind = TokenKind::Text;
            char q = static_cast<char>(c);
            ++i;
            for (;;) {
                // The error points at the opening quote, not at the end of the statement.
                if (i >= n) Fail("a text is not closed", t.offset);
                if (sql[i] == q) {
                    // A doubled quote of the same kind is one literal quote; the other kind of
                    // quote is ordinary text here.
                    if (at(i + 1) == static_cast<unsigned char>(q)) {
                        t.text += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += sql[i++];
            }
        } else if (c == '[' || c == '`') {
            t.kind = TokenKind::Name;
            char close = c == '[' ? ']' : '`';
            // Brackets neither nest nor escape: the first closing character ends the name.
            size_t end = sql.find(close, i + 1);
            if (end == std::string_view::npos) Fail("a bracketed name is not closed", i);
            t.text.assign(sql.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '#') {
            t.kind = TokenKind::Date;
            size_t end = sql.find('#', i + 1);
            if (end == std::string_view::npos) Fail("a date is not closed", i);
            t.text.assign(sql.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(at(i + 1)))) {
            t.kind = TokenKind::Number;
            size_t s = i;
            while (std::isdigit(at(i))) ++i;
            if (at(i) == '.') {
                ++i;
                while (std::isdigit(at(i))) ++i;
            }
            // An exponent is taken only when digits follow, with an optional sign: 1e5 and 2E-3
            // are numbers. In 1e the e is left over, and the check below fails.
            if ((at(i) == 'e' || at(i) == 'E') &&
                (std::isdigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && std::isdigit(at(i + 2))))) {
                i += 2;
                while (std::isdigit(at(i))) ++i;
            }
            t.text.assign(sql.substr(s, i - s));
            // This also refuses 12abc, which would otherwise split into a number and a word.
            if (IsNameStart(at(i))) Fail("a number runs into a name", i);
        } else if (IsNameStart(c)) {
            t.kind = TokenKind::Word;
            size_t s = i;
            while (IsNamePart(at(i))) ++i;
            t.text.assign(sql.substr(s, i - s));
        } else if (c == '?') {
            t.kind = TokenKind::Parameter;
            t.text = "?";
            ++i;
        } else {
            t.kind = TokenKind::Symbol;
            // Two-character operators are tried first, so <= is not read as < followed by =.
            static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "!="};
            bool two = false;
            for (auto s : kTwo)
                if (sql.substr(i, 2) == s) two = true;
            if (two) {
                t.text.assign(sql.substr(i, 2));
                i += 2;
            } else if (std::string_view("(),.;*+-/\\^&=<>").find(static_cast<char>(c)) != std::string_view::npos) {
                t.text = static_cast<char>(c);
                ++i;
            } else {
                Fail("an unexpected character", i);
            }
        }
        out.push_back(std::move(t));
    }
    Token end;
    // The End token sits at n, the statement's length, so an error at the end reports one past the
    // last character.
    end.offset = n;
    out.push_back(end);
    return out;
}

}  // namespace orv::db::jet
