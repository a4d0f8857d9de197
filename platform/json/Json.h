#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class JsonArray;

// One JSON value; numbers keep the digits they were given.
struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // the string, or the number's digits
    std::vector<std::shared_ptr<JsonNode>> items;                           // array
    std::vector<std::pair<std::string, std::shared_ptr<JsonNode>>> members;  // object, in order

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
    std::shared_ptr<JsonNode> Find(const std::string& name) const;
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

    bool EmitCompact = true;
    std::string Emit() const;

    const std::shared_ptr<JsonNode>& Node() const { return node_; }

private:
    std::shared_ptr<JsonNode> At(int index) const;
    void Insert(int index, std::shared_ptr<JsonNode> n);
    std::shared_ptr<JsonNode> node_;
};

// Writes a node as JSON text (compact, or indented by two blanks).
std::string EmitJson(const JsonNode& node, bool compact);
// The JSON text with each character that the 8-bit character set cannot hold written as a
// \u escape, so that a file written in that set keeps every character.
std::string EscapeBeyond8Bit(const std::string& jsonText);
// A JSON string literal with its quotes.
std::string JsonQuote(const std::string& text);

}  // namespace orv
