#include "BuildJSONString.h"

#include "../RuntimeError.h"
#include "Json.h"

namespace orv {

void AppendTyped(JsonObject& obj, const std::string& name, const Variant& v) {
    switch (v.Type()) {
    case VarType::Null:
        throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null");
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        obj.AppendNumber(name, v.NumberText());
        break;
    case VarType::Date:
        obj.AppendString(name, FormatDateIso(v.RawDouble()));
        break;
    case VarType::Boolean:
        obj.AppendBool(name, v.RawBool());
        break;
    default:  // String, Byte, Empty
        obj.AppendString(name, v.ToText());
        break;
    }
}

void AddTypedAt(JsonArray& arr, int index, const Variant& v) {
    switch (v.Type()) {
    case VarType::Null:
        throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null");
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        arr.AddNumberAt(index, v.NumberText());
        break;
    case VarType::Date:
        arr.AddStringAt(index, FormatDateIso(v.RawDouble()));
        break;
    case VarType::Boolean:
        arr.AddBoolAt(index, v.RawBool());
        break;
    default:
        arr.AddStringAt(index, v.ToText());
        break;
    }
}

std::string BuildJSONString(const std::vector<Variant>& pairs) {
    JsonObject obj;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) AppendTyped(obj, pairs[i].ToText(), pairs[i + 1]);
    return obj.Emit() + EOFMarker;
}

}  // namespace orv
