#pragma once
#include <cstddef>
#include <string_view>

namespace orv {

struct JsonNode;

// A place in a JSON text and the steps over its blanks and fixed words, shared by the readers
// that walk a text byte by byte.
struct JsonCursor {
    std::string_view s_;
    std::size_t at_;

    // The next byte past blanks; '\0' at the end, which no valid token starts with.
    char Next() {
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
            ++at_;
        }
        return '\0';
    }
    bool Take(char c) {
        if (Next() != c) return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view word) {
        if (s_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
};

// Reads the JSON value that starts at text[at] (blanks first allowed) into node: strict JSON
// (RFC 8259, the strings well-formed UTF-8), numbers keeping their digits (an integer's "-0"
// reads "0", a number beyond a double's range is refused), what follows the value left
// unread. False when the text holds no such value there; node is then partly filled. stop,
// when given, is where the reading stopped: just past the value, or where the text stopped
// being one (its end when it breaks off).
bool ReadJsonValue(std::string_view text, std::size_t at, JsonNode& node, std::size_t* stop = nullptr);

// The end of the JSON number that starts at `at` (-? int frac? exp?), or npos when none
// starts there; integer: it has neither fraction nor exponent.
std::size_t JsonNumberEnd(std::string_view text, std::size_t at, bool& integer);

}  // namespace orv
