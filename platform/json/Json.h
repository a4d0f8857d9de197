#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "JsonWriter.h"

namespace orv {

class JsonArray;

// One JSON value; numbers keep the digits they were given. An array holds either items or
// objects that JsonObjectWriters wrote (the rows of a large answer, in one text rather than a
// node per value), never both: written objects are only ever emitted, never read back.
struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // the string, the number's digits, or an array's written objects, comma-separated
    std::vector<std::shared_ptr<JsonNode>> items;                           // array
    std::vector<std::pair<std::string, std::shared_ptr<JsonNode>>> members;  // object, in order
    std::size_t writtenObjects = 0;  // array: the objects its text holds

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
    // Appends the object the writer holds and empties the writer for the next one. The array
    // then holds written objects only: they are counted by Size and emitted, never read by
    // position (At gives none) nor joined by items.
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

// The first object of a text indented, exactly as JsonObject::Load and then Emit with
// EmitCompact false give it, but written while it is read, without a tree: a text of many
// megabytes is indented in one pass over it.
std::string IndentFirstObject(const std::string& text);
// The same appended to out: a result that holds more than the one text is written in place.
void AppendIndentedFirstObject(std::string& out, std::string_view text);

}  // namespace orv
