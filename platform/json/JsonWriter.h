#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "../Variant.h"

namespace orv {

struct JsonNode;

// Appends the JSON string literal of a text, with its quotes: the one way every name and text
// is quoted. The end marker inside a text is written with its "<" escaped (a frame's only
// marker is its end), and so are the control characters U+0080 to U+009F: five of them stand
// for the bytes that Windows-1252 leaves without a character, which no strict reader of the
// answer could read.
void AppendQuoted(std::string& out, std::string_view text);
// A JSON string literal with its quotes.
std::string JsonQuote(std::string_view text);

// A member name quoted once as it stands in a JSON text ("name":), for writing the same
// members row after row.
class JsonName {
public:
    explicit JsonName(std::string_view name);

private:
    friend class JsonObjectWriter;
    std::string text_;
};

// Writes one object as compact JSON text member after member, without a node per member: the
// text is what Emit gives for a JsonObject with the same members appended in the same order.
// It never reads its text back.
class JsonObjectWriter {
public:
    void AppendString(const JsonName& name, std::string_view value);
    void AppendInt(const JsonName& name, long long value);
    void AppendBool(const JsonName& name, bool value);
    void AppendNumber(const JsonName& name, std::string_view digits);
    // A member whose value is a list of the objects that other writers wrote, given as the
    // text AppendObjectTo made of them ("" for none).
    void AppendObjects(const JsonName& name, std::string_view objects);
    // The same with a name quoted for this one member.
    void AppendString(std::string_view name, std::string_view value);
    void AppendInt(std::string_view name, long long value);
    void AppendBool(std::string_view name, bool value);
    void AppendNumber(std::string_view name, std::string_view digits);
    // The object written so far, with its braces, and its members without them.
    std::string Text() const;
    std::string_view Members() const { return members_; }
    // Empties the writer; its room is kept for the next object (a row writer is reused).
    void Clear() { members_.clear(); }
    // Appends that object to the text of a list of objects, after a comma when the list holds
    // one already, and empties the writer for the next one.
    void AppendObjectTo(std::string& list);

private:
    void Name(const JsonName& name);
    void Name(std::string_view name);
    std::string members_;  // the members so far, comma-separated, without the braces
};

// ---- Values by their kind, as the answer builder writes them ----

// The text of a number value in an answer: its number text, where that reads back as a
// finite double.
std::string JsonNumberText(const Variant& v);

// Writes the members of BuildJSONString(pairs) into obj. True where that text reads back as it
// stands (every name and text UTF-8, every number in JSON's own form, no name twice): the
// members written are then what JsonObject::Load and Emit would give of it. A Null value
// raises error 94, as BuildJSONString does.
bool WriteJSONPairs(JsonObjectWriter& obj, const std::vector<Variant>& pairs);

// Appends one value to an object by the answer builder's typing rules.
void AppendTyped(JsonObjectWriter& obj, std::string_view name, const Variant& value);

// Writes a node as JSON text (compact, or indented by two blanks). An array's written objects
// are written as they were written, compact in both forms.
std::string EmitJson(const JsonNode& node, bool compact);
// The compact text of one object whose first members are those first wrote and the rest those
// of the object node, followed by end: an answer made in one buffer, its header never a tree.
// The node is spent: the written text of its one list may become the answer's room.
std::string EmitJsonAfter(const JsonObjectWriter& first, JsonNode& object, std::string_view end);
// The JSON text with each character that the 8-bit character set cannot hold written as a
// \u escape, so that a file written in that set keeps every character.
std::string EscapeBeyond8Bit(const std::string& jsonText);

}  // namespace orv
