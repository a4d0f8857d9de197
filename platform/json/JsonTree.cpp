#include "Json.h"

#include <cassert>

#include "../Memory.h"
#include "../RuntimeError.h"
#include "../Variant.h"
#include "../fs/Fs.h"
#include "JsonReader.h"

namespace orv {

namespace {

std::shared_ptr<JsonNode> MakeNode(JsonNode::Kind k) {
    auto n = std::make_shared<JsonNode>();
    n->kind = k;
    return n;
}

// A number text as an integer: 0 when it is no number, the nearest integer's bound when it
// lies beyond them (digits from outside may name any magnitude).
int NumberToInt(const std::string& text) {
    double d;
    if (!ParseNumber(text, d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

[[noreturn]] void NoSuchMember(const std::string& what) {
    throw RuntimeError(err::ObjectRequired, "Object required: " + what);
}

}  // namespace

std::shared_ptr<JsonNode> JsonNode::DeepCopy() const {
    auto n = std::make_shared<JsonNode>();
    n->kind = kind;
    n->boolean = boolean;
    n->text = text;
    n->writtenObjects = writtenObjects;
    for (auto& i : items) n->items.push_back(i->DeepCopy());
    for (auto& m : members) n->members.emplace_back(m.first, m.second->DeepCopy());
    return n;
}

// ---- JsonObject ----

JsonObject::JsonObject() : node_(MakeNode(JsonNode::Kind::Object)) {}

int JsonObject::Load(const std::string& text) {
    node_->members.clear();
    // Skip to the first '{': the first object of the text is read, what follows is ignored.
    size_t start = text.find('{');
    if (start == std::string::npos) return 0;
    // The members go straight into this object's node (the text's first value is an object).
    if (ReadJsonValue(text, start, *node_)) return 1;
    node_->members.clear();
    return 0;
}

int JsonObject::LoadFile(const std::string& path) {
    return Load(fs::ReadText(path));
}

// The member's node as the object holds it (no share taken); an empty pointer when none.
const std::shared_ptr<JsonNode>& JsonObject::Find(std::string_view name) const {
    static const std::shared_ptr<JsonNode> none;
    for (auto& m : node_->members)
        if (m.first == name) return m.second;
    return none;
}

std::string JsonObject::StringOf(std::string_view name) const {
    std::string spill;
    const std::string_view text = TextOf(name, spill);
    return text.data() == spill.data() ? std::move(spill) : std::string(text);
}

std::string_view JsonObject::TextOf(std::string_view name, std::string& spill) const {
    const auto& n = Find(name);
    if (!n) return {};
    return TextOfValue(*n, spill);
}

std::string_view JsonObject::TextOfValue(const JsonNode& value, std::string& spill) {
    switch (value.kind) {
    case JsonNode::Kind::String: case JsonNode::Kind::Number: return value.text;
    case JsonNode::Kind::Bool: return value.boolean ? "true" : "false";
    case JsonNode::Kind::Null: return {};
    default: return spill = EmitJson(value, true);
    }
}

int JsonObject::IntOf(std::string_view name) const {
    const auto& n = Find(name);
    if (!n) return 0;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean ? 1 : 0;
    if (n->kind != JsonNode::Kind::Number && n->kind != JsonNode::Kind::String) return 0;
    return NumberToInt(n->text);
}

bool JsonObject::BoolOf(std::string_view name) const {
    const auto& n = Find(name);
    if (!n) return false;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean;
    if (n->kind == JsonNode::Kind::String) return n->text == "true" || n->text == "True" || n->text == "1";
    if (n->kind == JsonNode::Kind::Number) {
        double d;
        return ParseNumber(n->text, d) && d != 0;
    }
    return false;
}

JsonArray JsonObject::ArrayOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n || n->kind != JsonNode::Kind::Array) NoSuchMember(name);
    return JsonArray(n);
}

JsonObject JsonObject::ObjectOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n || n->kind != JsonNode::Kind::Object) NoSuchMember(name);
    return JsonObject(n);
}

int JsonObject::HasMember(const std::string& name) const { return Find(name) ? 1 : 0; }

int JsonObject::Size() const { return static_cast<int>(node_->members.size()); }

std::string JsonObject::NameAt(int index) const {
    if (index < 0 || index >= Size()) return {};
    return node_->members[static_cast<size_t>(index)].first;
}

void JsonObject::AppendString(const std::string& name, const std::string& value) {
    auto n = MakeNode(JsonNode::Kind::String);
    n->text = value;
    node_->members.emplace_back(name, std::move(n));
}

void JsonObject::AppendInt(const std::string& name, long long value) {
    AppendNumber(name, std::to_string(value));
}

void JsonObject::AppendBool(const std::string& name, bool value) {
    auto n = MakeNode(JsonNode::Kind::Bool);
    n->boolean = value;
    node_->members.emplace_back(name, std::move(n));
}

void JsonObject::AppendNumber(const std::string& name, const std::string& digits) {
    auto n = MakeNode(JsonNode::Kind::Number);
    n->text = digits;
    node_->members.emplace_back(name, std::move(n));
}

// The new member's node is handed to the object and then shared once, with the handle.
JsonArray JsonObject::AppendArray(const std::string& name) {
    return JsonArray(node_->members.emplace_back(name, MakeNode(JsonNode::Kind::Array)).second);
}

JsonObject JsonObject::AppendObject(const std::string& name) {
    return JsonObject(node_->members.emplace_back(name, MakeNode(JsonNode::Kind::Object)).second);
}

void JsonObject::AddArrayCopyAt(int position, const std::string& name, const JsonArray& array) {
    auto copy = array.Node()->DeepCopy();
    auto& m = node_->members;
    if (position < 0 || position >= static_cast<int>(m.size()))
        m.emplace_back(name, copy);
    else
        m.insert(m.begin() + position, {name, copy});
}

void JsonObject::UpdateString(const std::string& name, const std::string& value) {
    for (auto& m : node_->members)
        if (m.first == name) {
            auto n = MakeNode(JsonNode::Kind::String);
            n->text = value;
            m.second = std::move(n);
            return;
        }
    AppendString(name, value);
}

std::string JsonObject::Emit() const { return EmitJson(*node_, EmitCompact); }

void JsonObject::Clear() { node_->members.clear(); }

// ---- JsonArray ----

JsonArray::JsonArray() : node_(MakeNode(JsonNode::Kind::Array)) {}

int JsonArray::Size() const { return static_cast<int>(node_->items.size() + node_->writtenObjects); }

// The item at index; none outside the items, which includes every written object.
std::shared_ptr<JsonNode> JsonArray::At(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= node_->items.size()) return nullptr;
    return node_->items[static_cast<size_t>(index)];
}

std::string JsonArray::StringAt(int index) const {
    auto n = At(index);
    if (!n) return {};
    if (n->kind == JsonNode::Kind::String || n->kind == JsonNode::Kind::Number) return n->text;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean ? "true" : "false";
    if (n->kind == JsonNode::Kind::Null) return {};
    return EmitJson(*n, true);
}

int JsonArray::IntAt(int index) const {
    auto n = At(index);
    if (!n || (n->kind != JsonNode::Kind::Number && n->kind != JsonNode::Kind::String)) return 0;
    return NumberToInt(n->text);
}

bool JsonArray::BoolAt(int index) const {
    auto n = At(index);
    return n && n->kind == JsonNode::Kind::Bool && n->boolean;
}

JsonArray JsonArray::ArrayAt(int index) const {
    auto n = At(index);
    if (!n || n->kind != JsonNode::Kind::Array) NoSuchMember("[" + std::to_string(index) + "]");
    return JsonArray(n);
}

JsonObject JsonArray::ObjectAt(int index) const {
    auto n = At(index);
    if (!n || n->kind != JsonNode::Kind::Object) NoSuchMember("[" + std::to_string(index) + "]");
    return JsonObject(n);
}

void JsonArray::AddNodeAt(int index, std::shared_ptr<JsonNode> n) {
    assert(node_->writtenObjects == 0);  // items never join written objects
    auto& v = node_->items;
    if (index < 0 || static_cast<size_t>(index) >= v.size())
        v.push_back(std::move(n));
    else
        v.insert(v.begin() + index, std::move(n));
}

void JsonArray::AddStringAt(int index, const std::string& value) {
    auto n = MakeNode(JsonNode::Kind::String);
    n->text = value;
    AddNodeAt(index, std::move(n));
}

void JsonArray::AddIntAt(int index, long long value) { AddNumberAt(index, std::to_string(value)); }

void JsonArray::AddBoolAt(int index, bool value) {
    auto n = MakeNode(JsonNode::Kind::Bool);
    n->boolean = value;
    AddNodeAt(index, std::move(n));
}

void JsonArray::AddNumberAt(int index, const std::string& digits) {
    auto n = MakeNode(JsonNode::Kind::Number);
    n->text = digits;
    AddNodeAt(index, std::move(n));
}

JsonArray JsonArray::AddArrayAt(int index) {
    auto n = MakeNode(JsonNode::Kind::Array);
    AddNodeAt(index, n);
    return JsonArray(n);
}

JsonObject JsonArray::AddObjectAt(int index) {
    auto n = MakeNode(JsonNode::Kind::Object);
    AddNodeAt(index, n);
    return JsonObject(n);
}

namespace {

// Room for the rows of a list that outgrows its first 256 KB: at once all a heap block may
// hold, a megabyte kept for the answer's front and end. Growing by doubling would leave every
// smaller room behind, memory the process keeps for later requests but that is taken now, as
// much as the answer again; pages of a room that are never written take no memory.
constexpr std::size_t kSmallListRoom = std::size_t{256} << 10;
constexpr std::size_t kLargeListRoom = kLargestHeapBlock - (std::size_t{1} << 20);

}  // namespace

void JsonArray::AddWrittenObject(JsonObjectWriter& writer) {
    assert(node_->items.empty());  // written objects never join items
    std::string& text = node_->text;
    if (text.empty()) text.reserve(1024);  // a short list's rows at once, as the writer's room
    const std::size_t needed = text.size() + writer.Members().size() + 3;  // a comma and braces
    if (needed > text.capacity() && text.capacity() >= kSmallListRoom && needed <= kLargeListRoom)
        text.reserve(kLargeListRoom);
    writer.AppendObjectTo(text);
    ++node_->writtenObjects;
}

std::string JsonArray::Emit() const { return EmitJson(*node_, EmitCompact); }

}  // namespace orv
