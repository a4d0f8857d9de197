// The request and answer view of the log viewer: a text of many megabytes indented in one
// pass over it, on nlohmann's SAX parser (requests, read at every arrival, go through our own
// reader; here its speed is not what counts).
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Json.h"
#include "JsonEscapes.h"

namespace orv {

namespace {

// Writes the indented text of the SAX events as they come. It gives up (and the caller reads
// the text into a tree instead) where the tree would differ from the events in order: a
// member name repeated in one object, which keeps its first place and takes the last value;
// nesting beyond the tree's depth and malformed text, which the tree refuses.
class IndentWriter : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit IndentWriter(std::string& out) : out_(out) {}

    bool null() override { return Value("null"); }
    bool boolean(bool val) override { return Value(val ? "true" : "false"); }
    bool number_integer(number_integer_t val) override { return Value(std::to_string(val)); }
    bool number_unsigned(number_unsigned_t val) override { return Value(std::to_string(val)); }
    bool number_float(number_float_t, const string_t& s) override { return Value(s); }
    bool string(string_t& val) override {
        if (!Item()) return false;
        AppendQuoted(out_, val);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open('{'); }
    bool key(string_t& val) override {
        Level& top = levels_.back();
        if (!top.names.insert(val).second) return false;
        if (top.count++) out_ += ',';
        Indent(levels_.size());
        AppendQuoted(out_, val);
        out_ += ": ";
        return true;
    }
    bool end_object() override { return Close('}'); }
    bool start_array(std::size_t) override { return Open('['); }
    bool end_array() override { return Close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Level {
        bool object;
        std::size_t count = 0;
        std::unordered_set<std::string> names;
    };
    void Indent(std::size_t depth) {
        out_ += '\n';
        out_.append(depth * 2, ' ');
    }
    // Before a value: in an array, its separator and line; in an object the name wrote them.
    bool Item() {
        if (levels_.empty()) return false;  // the first value is an object
        Level& top = levels_.back();
        if (!top.object) {
            if (top.count++) out_ += ',';
            Indent(levels_.size());
        }
        return true;
    }
    bool Value(const std::string& text) {
        if (!Item()) return false;
        out_ += text;
        return true;
    }
    bool Open(char bracket) {
        if (levels_.size() >= kJsonMaxDepth) return false;
        if (levels_.empty()) {
            if (std::exchange(rootDone_, true) || bracket != '{') return false;
        } else if (!Item()) {
            return false;
        }
        out_ += bracket;
        levels_.push_back(Level{bracket == '{', 0, {}});
        return true;
    }
    bool Close(char bracket) {
        if (levels_.back().count) Indent(levels_.size() - 1);
        out_ += bracket;
        levels_.pop_back();
        return true;
    }
    std::string& out_;
    std::vector<Level> levels_;
    bool rootDone_ = false;
};

// Hands the events of the first value from start on to the handler; what follows is ignored.
bool ParseFirstValue(const std::string& text, size_t start, nlohmann::json_sax<nlohmann::json>& handler) {
    try {
        return nlohmann::json::sax_parse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), &handler,
                                         nlohmann::json::input_format_t::json, false);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string IndentFirstObject(const std::string& text) {
    const size_t start = text.find('{');
    if (start != std::string::npos) {
        std::string out;
        // Room for the indenting of a text of short members; pages never written cost nothing.
        out.reserve(2 * (text.size() - start) + 64);
        IndentWriter writer(out);
        if (ParseFirstValue(text, start, writer)) return out;
    }
    JsonObject tree;
    tree.EmitCompact = false;
    tree.Load(text);
    return tree.Emit();
}

}  // namespace orv
