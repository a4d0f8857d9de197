// The JSON loader on any text: what a frame or the settings file may hold (nesting, repeated
// names, numbers of every form, invalid UTF-8, cp1252). Every member reads as every kind
// without a crash, what the object emits loads back to the same text, and the text indented
// while it is read is the object's indented text.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/RuntimeError.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"

namespace {

using orv::JsonArray;
using orv::JsonObject;

void ReadArray(const JsonArray& array, int depth);

void ReadObject(const JsonObject& object, int depth) {
    for (int i = 0; i < object.Size(); ++i) {
        const std::string name = object.NameAt(i);
        FUZZ_CHECK(object.HasMember(name) == 1, "a listed member is found by its name");
        (void)object.StringOf(name);
        (void)object.IntOf(name);
        (void)object.BoolOf(name);
        if (depth > 8) continue;
        try {
            ReadArray(object.ArrayOf(name), depth + 1);
        } catch (const orv::RuntimeError&) {
        }
        try {
            ReadObject(object.ObjectOf(name), depth + 1);
        } catch (const orv::RuntimeError&) {
        }
    }
}

void ReadArray(const JsonArray& array, int depth) {
    for (int i = 0; i < array.Size() && i < 64; ++i) {
        (void)array.StringAt(i);
        (void)array.IntAt(i);
        (void)array.BoolAt(i);
        if (depth > 8) continue;
        try {
            ReadArray(array.ArrayAt(i), depth + 1);
        } catch (const orv::RuntimeError&) {
        }
        try {
            ReadObject(array.ObjectAt(i), depth + 1);
        } catch (const orv::RuntimeError&) {
        }
    }
    // Out of range reads as the component's error or an empty value, never past the end.
    try {
        (void)array.StringAt(array.Size());
        (void)array.StringAt(-1);
    } catch (const orv::RuntimeError&) {
    }
}

void Check(const std::string& text) {
    JsonObject object;
    const int loaded = object.Load(text);
    FUZZ_CHECK(loaded == 0 || loaded == 1, "Load answers 1 or 0");
    if (!loaded) FUZZ_CHECK(object.Size() == 0, "a text that is no JSON object leaves no members");
    ReadObject(object, 0);

    const std::string compact = object.Emit();
    JsonObject again;
    FUZZ_CHECK(again.Load(compact) == 1, "the emitted text loads");
    FUZZ_CHECK(again.Emit() == compact, "the emitted text loads back to itself");
    object.EmitCompact = false;
    FUZZ_CHECK(orv::IndentFirstObject(text) == object.Emit(), "indenting while reading gives the tree's text");
    JsonObject indented;
    FUZZ_CHECK(indented.Load(object.Emit()) == 1, "the indented text loads");
    FUZZ_CHECK(indented.Emit() == compact, "the indented text holds the same members");
    // Answers go out in the 8-bit character set.
    (void)orv::cp1252::FromUtf8(compact);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);                          // as given: UTF-8 or not
    Check(orv::cp1252::ToUtf8(bytes));     // as the server reads a frame or the settings file
    return 0;
}
