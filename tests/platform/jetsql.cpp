// jetsql FILE QUERY: runs a Jet query through the database layer and prints each row as the
// answer builder writes it (a Null field as null), so that values and kinds can be checked
// from a shell.
#include <cstdio>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "platform/json/BuildJSONString.h"

namespace {

// {"name":value} for one field, as the answer builder gives it, without braces and marker.
std::string Member(const std::string& name, const orv::Variant& value) {
    std::string text = orv::BuildJSONString({name, value.IsNull() ? orv::Variant("") : value});
    text = text.substr(1, text.size() - 1 - std::string(orv::EOFMarker).size() - 1);
    if (value.IsNull()) text = text.substr(0, text.rfind(':')) + ":null";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jetsql FILE QUERY\n");
        return 2;
    }
    try {
        orv::db::Connection cn;
        cn.Open(argv[1]);
        orv::db::Recordset rs;
        rs.Open(argv[2], cn);
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string line = "{";
            for (int i = 0; i < rs.FieldCount(); ++i) {
                if (i) line += ',';
                line += Member(rs.FieldName(i), rs.FieldValue(i));
            }
            std::printf("%s}\n", line.c_str());
        }
    } catch (const orv::RuntimeError& e) {
        std::printf("Error %ld: %s\n", e.Number(), e.Description().c_str());
        return 1;
    }
    return 0;
}
