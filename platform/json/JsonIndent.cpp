// The request and answer view of the log viewer: a text of many megabytes indented in one
// pass over it, without a tree of nodes; its printable ASCII, most of an answer, is copied as
// it lies.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Json.h"
#include "JsonEscapes.h"
#include "JsonReader.h"

namespace orv {

namespace {

// The bytes of a string literal that need no look: printable ASCII that AppendQuoted writes as
// it stands (not the quote, the backslash, nor the "<" that may start an end marker).
constexpr std::array<bool, 256> kAsWritten = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\' && c != '<';
    return plain;
}();

// Writes the indented text of the JSON object at text[at] as it reads it, checking it as
// strictly as the tree's reader does. It gives up (and the caller reads the text into a tree
// instead) wherever the tree could come out otherwise than the text reads: a member name
// repeated in one object, which keeps its first place and takes the last value, or written
// with an escape (two spellings may be one name); nesting beyond the tree's depth; and text
// that is no JSON, which the tree refuses.
class Indenter : JsonCursor {
public:
    Indenter(std::string_view text, std::size_t at, std::string& out) : JsonCursor{text, at}, out_(out) {}

    bool Indent() { return Value(0); }

private:
    // Names are compared one by one up to this many members of an object, hashed beyond.
    static constexpr std::size_t kScanned = 16;

    void Line(std::size_t depth) {
        out_ += '\n';
        out_.append(depth * 2, ' ');
    }

    // depth as the tree's reader counts it: the containers around the value.
    bool Value(std::size_t depth) {
        switch (Next()) {
        case '{': return depth < kJsonMaxDepth && Object(depth + 1);
        case '[': return depth < kJsonMaxDepth && Array(depth + 1);
        case '"': return String();
        case 't': return Word("true");
        case 'f': return Word("false");
        case 'n': return Word("null");
        default: return Number();
        }
    }

    // Past the opening bracket, which is written; true when the container is empty (its
    // closing bracket written too).
    bool Empty(char open, char close) {
        ++at_;
        out_ += open;
        if (!Take(close)) return false;
        out_ += close;
        return true;
    }
    // The closing bracket, on a line of its own.
    bool Close(char close, std::size_t depth) {
        if (!Take(close)) return false;
        Line(depth - 1);
        out_ += close;
        return true;
    }

    bool Object(std::size_t depth) {
        if (Empty('{', '}')) return true;
        // This object's names follow those of the objects around it, and go when it closes.
        const std::size_t first = names_.size();
        std::unordered_set<std::string_view> hashed;  // allocates nothing until used
        do {
            Literal name;
            if (Next() != '"' || !ReadLiteral(name) || name.escaped || Repeated(name.text, first, hashed)) return false;
            if (names_.size() > first) out_ += ',';
            names_.push_back(name.text);
            Line(depth);
            Write(name);
            if (!Take(':')) return false;
            out_ += ": ";
            if (!Value(depth)) return false;
        } while (Take(','));
        names_.resize(first);
        return Close('}', depth);
    }

    // Whether the name is one of this object's names so far (those from first on).
    bool Repeated(std::string_view name, std::size_t first, std::unordered_set<std::string_view>& hashed) const {
        if (names_.size() - first < kScanned) return std::find(names_.begin() + first, names_.end(), name) != names_.end();
        if (hashed.empty()) hashed.insert(names_.begin() + first, names_.end());
        return !hashed.insert(name).second;
    }

    bool Array(std::size_t depth) {
        if (Empty('[', ']')) return true;
        bool first = true;
        do {
            if (!std::exchange(first, false)) out_ += ',';
            Line(depth);
            if (!Value(depth)) return false;
        } while (Take(','));
        return Close(']', depth);
    }

    bool Word(std::string_view word) {
        if (!JsonCursor::Word(word)) return false;
        out_ += word;
        return true;
    }

    // A string literal as written, and its text.
    struct Literal {
        std::string_view written;
        std::string_view text;  // where it lies, or decoded into spill_ (until the next literal)
        bool escaped = false;
        bool asWritten = true;  // written again as it stands
    };

    bool String() {
        Literal literal;
        if (!ReadLiteral(literal)) return false;
        Write(literal);
        return true;
    }

    // The string literal at its opening quote. Printable ASCII is taken as it lies; a literal
    // with anything else is read by the tree's reader, which checks and decodes it.
    bool ReadLiteral(Literal& literal) {
        const std::size_t open = at_++;
        bool ascii = true;
        for (;;) {
            while (at_ < s_.size() && kAsWritten[static_cast<unsigned char>(s_[at_])]) ++at_;
            if (at_ >= s_.size()) return false;
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') break;
            if (c < 0x20) return false;
            literal.asWritten = false;
            if (c == '\\') {
                literal.escaped = true;
                ++at_;  // the escaped character is no closing quote
            } else if (c >= 0x80) {
                ascii = false;
            }
            ++at_;
        }
        ++at_;  // the closing quote
        literal.written = s_.substr(open, at_ - open);
        literal.text = literal.written.substr(1, literal.written.size() - 2);
        if (ascii && !literal.escaped) return true;
        JsonNode node;
        if (!ReadJsonValue(literal.written, 0, node)) return false;
        if (literal.escaped) {
            spill_ = std::move(node.text);
            literal.text = spill_;
        }
        return true;
    }

    void Write(const Literal& literal) {
        if (literal.asWritten)
            out_ += literal.written;
        else
            AppendQuoted(out_, literal.text);
    }

    // A number as the tree keeps it: its digits, but "0" for "-0".
    bool Number() {
        bool integer = false;
        const std::size_t end = JsonNumberEnd(s_, at_, integer);
        if (end == std::string_view::npos) return false;
        const std::string_view digits = s_.substr(at_, end - at_);
        at_ = end;
        // Digits that no double overflows and that the tree keeps as written; the others are
        // the tree reader's to judge.
        if (integer ? digits.size() <= 18 && digits != "-0"
                    : digits.size() <= 300 && digits.find_first_of("eE") == std::string_view::npos) {
            out_ += digits;
            return true;
        }
        JsonNode node;
        if (!ReadJsonValue(digits, 0, node)) return false;
        out_ += node.text;
        return true;
    }

    std::string& out_;
    std::vector<std::string_view> names_;  // the names of the objects open, outermost first
    std::string spill_;
};

}  // namespace

void AppendIndentedFirstObject(std::string& out, std::string_view text) {
    const std::size_t start = text.find('{');
    if (start != std::string_view::npos) {
        const std::size_t mark = out.size();
        if (Indenter(text, start, out).Indent()) return;
        out.resize(mark);
    }
    JsonObject tree;
    tree.EmitCompact = false;
    tree.Load(std::string(text));
    out += tree.Emit();
}

std::string IndentFirstObject(const std::string& text) {
    std::string out;
    AppendIndentedFirstObject(out, text);
    return out;
}

}  // namespace orv
