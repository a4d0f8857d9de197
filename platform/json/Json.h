#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class JsonArray;
class JsonObjectWriter;

// One JSON value; numbers keep the digits they were given. A Written node is an array item
// holding one or more objects as the compact text JsonObjectWriters wrote (texts, numbers,
// flags and lists of such objects), comma-separated (the rows of a large answer in one block
// rather than a node per value); it emits as those objects. An array's first written objects
// are held the same way in its own text, ahead of its items (a short list's rows then need no
// item at all). An array whose items are read or inserted by position first splits its written
// text into one Written item per object (found by reading the text: rows are rarely read back,
// and no row pays for a record of where it ends), and an object read as one becomes an Object node.
struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object, Written };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // the string, the number's digits, or written objects' text
    std::vector<std::shared_ptr<JsonNode>> items;                           // array
    std::vector<std::pair<std::string, std::shared_ptr<JsonNode>>> members;  // object, in order
    std::size_t moreObjects = 0;    // array: objects its written texts hold beyond one each

    std::shared_ptr<JsonNode> DeepCopy() const;
};

// A JSON object with members in insertion order. Handles share the underlying node, so
// an array or object obtained from a member is changed in place.
class JsonObject {
public:
    JsonObject();
    explicit JsonObject(std::shared_ptr<JsonNode> node) : node_(std::move(node)) {}

    // Parses the first JSON object of the text and ignores what follows ("<EOF>").
    // A text that is no JSON object leaves the object without members; returns 1 or 0.
    int Load(const std::string& text);
    // The same from a file read in the 8-bit character set.
    int LoadFile(const std::string& path);

    std::string StringOf(const std::string& name) const;  // "" when missing; true/false for booleans
    // The same text, read where the object holds it when it is a text, a number, a flag or
    // nothing; only an array or object is written out, into spill.
    std::string_view TextOf(std::string_view name, std::string& spill) const;
    // The same of a member's value already found.
    static std::string_view TextOfValue(const JsonNode& value, std::string& spill);
    int IntOf(const std::string& name) const;             // 0 when missing or not a number
    bool BoolOf(const std::string& name) const;           // false when missing
    JsonArray ArrayOf(const std::string& name) const;     // error 424 when missing or not an array
    JsonObject ObjectOf(const std::string& name) const;   // error 424 when missing or not an object
    int HasMember(const std::string& name) const;         // 1 or 0
    int Size() const;
    std::string NameAt(int index) const;

    void AppendString(const std::string& name, const std::string& value);
    void AppendInt(const std::string& name, long long value);
    void AppendBool(const std::string& name, bool value);
    void AppendNumber(const std::string& name, const std::string& digits);
    JsonArray AppendArray(const std::string& name);
    JsonObject AppendObject(const std::string& name);
    void AddArrayCopyAt(int position, const std::string& name, const JsonArray& array);
    // Replaces the value of a string member, or appends it.
    void UpdateString(const std::string& name, const std::string& value);

    bool EmitCompact = true;
    std::string Emit() const;
    void Clear();

    const std::shared_ptr<JsonNode>& Node() const { return node_; }

private:
    const std::shared_ptr<JsonNode>& Find(std::string_view name) const;
    std::shared_ptr<JsonNode> node_;
};

class JsonArray {
public:
    JsonArray();
    explicit JsonArray(std::shared_ptr<JsonNode> node) : node_(std::move(node)) {}

    int Size() const;
    std::string StringAt(int index) const;
    int IntAt(int index) const;
    bool BoolAt(int index) const;
    JsonArray ArrayAt(int index) const;
    JsonObject ObjectAt(int index) const;

    void AddStringAt(int index, const std::string& value);
    void AddIntAt(int index, long long value);
    void AddBoolAt(int index, bool value);
    void AddNumberAt(int index, const std::string& digits);
    JsonArray AddArrayAt(int index);
    JsonObject AddObjectAt(int index);
    // Appends the object the writer holds and empties the writer for the next one.
    void AddWrittenObject(JsonObjectWriter& writer);
    // Inserts a node at index (appends it when index is outside the items).
    void AddNodeAt(int index, std::shared_ptr<JsonNode> node);

    bool EmitCompact = true;
    std::string Emit() const;

    const std::shared_ptr<JsonNode>& Node() const { return node_; }

private:
    std::shared_ptr<JsonNode> At(int index) const;
    std::shared_ptr<JsonNode> node_;
};

// A member name written once as it stands in a JSON text ("name":), for writing the same
// members row after row.
class JsonName {
public:
    explicit JsonName(std::string_view name);

private:
    friend class JsonObjectWriter;
    std::string_view Text() const { return {text_.data(), size_}; }
    std::string text_;  // the name as written, then up to a word of padding: copied a word at a time
    std::size_t size_;
};

// Writes one object as compact JSON text member after member, without a node per member: the
// text is what Emit gives for a JsonObject with the same members appended in the same order.
class JsonObjectWriter {
public:
    JsonObjectWriter() = default;
    // Its text may sit in the writer itself.
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

    void AppendString(const JsonName& name, std::string_view value);
    void AppendInt(const JsonName& name, long long value);
    void AppendBool(const JsonName& name, bool value);
    void AppendNumber(const JsonName& name, std::string_view digits);
    // A member whose value is a list of the objects that other writers wrote, given as the
    // text AppendObjectTo made of them ("" for none).
    void AppendObjects(const JsonName& name, std::string_view objects);
    // Members whose JSON text is already made, joined from its pieces in one copy.
    void AppendWritten(std::initializer_list<std::string_view> pieces);
    // The same with a name quoted for this one member, straight into the text.
    void AppendString(std::string_view name, std::string_view value);
    void AppendInt(std::string_view name, long long value);
    void AppendBool(std::string_view name, bool value);
    void AppendNumber(std::string_view name, std::string_view digits);
    // The object written so far, with its braces, and its members without them.
    std::string Text() const;
    std::string_view Members() const { return {data_, used_}; }
    void Clear() { used_ = 0; }
    // Appends that object to the text of a list of objects, after a comma when the list holds
    // one already, and empties the writer for the next one.
    void AppendObjectTo(std::string& list);

private:
    friend class JsonArray;
    struct Sink;  // what the quoting writes through
    void Name(const JsonName& name);
    void Name(std::string_view name);
    void Quoted(std::string_view value);
    void Int(long long value);
    void Grow(std::size_t n);
    // At least n bytes to write at used_.
    char* Room(std::size_t n) {
        if (size_ - used_ < n) Grow(n);
        return data_ + used_;
    }
    void Put(std::string_view s) {
        std::char_traits<char>::copy(Room(s.size()), s.data(), s.size());
        used_ += s.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    // The text's room, first the writer's own: most objects (an answer's header, a row) fit
    // there, and a writer made for each request or row then allocates nothing. Its first used_
    // bytes are the members so far, after the opening brace.
    char* data_ = first_;
    std::size_t size_ = sizeof first_;
    std::size_t used_ = 0;
    std::unique_ptr<char[]> more_;  // the room once the text outgrows the first
    char first_[256];
};

// Whether a text is printable ASCII with no quote, backslash or '<': between quotes it is a
// JSON string as it stands, and it reads back as it is.
bool IsPlainText(std::string_view text);
// Writes a node as JSON text (compact, or indented by two blanks).
std::string EmitJson(const JsonNode& node, bool compact);
// The compact text of one object whose first members are those first wrote and the rest those
// of the object node, followed by end: an answer made in one buffer, its header never a tree.
// The node is spent: the written text of its one list may become the answer's room.
std::string EmitJsonAfter(const JsonObjectWriter& first, JsonNode& object, std::string_view end);
// The JSON text with each character that the 8-bit character set cannot hold written as a
// \u escape, so that a file written in that set keeps every character.
std::string EscapeBeyond8Bit(const std::string& jsonText);
// The end of the JSON number that starts at `at` (-? int frac? exp?), or npos when none
// starts there; integer: it has neither fraction nor exponent.
std::size_t JsonNumberEnd(std::string_view text, std::size_t at, bool& integer);
// A JSON string literal with its quotes.
std::string JsonQuote(const std::string& text);
// The first object of a text indented, exactly as JsonObject::Load and then Emit with
// EmitCompact false give it, but written while it is read, without a tree: a text of many
// megabytes is indented in one pass over it.
std::string IndentFirstObject(const std::string& text);

}  // namespace orv
