/*
 * Turns a Jet statement into a shape whose quoted texts are replaced by numbered markers, and
 * later turns those markers in translated SQL into "?" parameters. ShapeOf records each text's
 * value in order and writes a single-quoted marker, index, marker in its place. It copies
 * bracketed names, backquoted names and #dates# untouched. ParametersForMarkers expects exactly
 * that quoted form back and maps each parameter to its value index. HasMarker lets callers see a
 * marker that ended up outside a quoted text.
 */
#include "TextShape.h"

namespace orv::db::jet {

namespace {

constexpr char kMark = '\x01';

}  // namespace

// The quotes, names and dates are scanned as the tokenizer reads them.
std::optional<TextShape> ShapeOf(const std::string& jet) {
    TextShape shape;
    shape.text.reserve(jet.size());
    const size_t n = jet.size();
    for (size_t i = 0; i < n;) {
        const char c = jet[i];
        // Statements that already hold ? parameters, a NUL or the marker character are refused,
        // since these would be confused with the added markers and parameters.
        if (c == kMark || c == '\0' || c == '?') return std::nullopt;
        if (c == '\'' || c == '"') {
            std::string value;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= n) return std::nullopt;
                if (jet[j] == kMark || jet[j] == '\0') return std::nullopt;
                if (jet[j] != c) {
                    value += jet[j];
                } else if (j + 1 < n && jet[j + 1] == c) {
                    value += c;
                    ++j;
                } else {
                    break;
                }
            }
            // For k='A1' OR c="B" the text becomes k='<mark>0<mark>' OR c='<mark>1<mark>' with
            // values A1 and B; the marker is always single-quoted, whichever quote the source
            // used.
            shape.text += '\'';
            shape.text += kMark;
            shape.text += std::to_string(shape.values.size());
            shape.text += kMark;
            shape.text += '\'';
            shape.values.push_back(std::move(value));
            i = j + 1;
        } else if (c == '[' || c == '`' || c == '#') {
            // Names and dates are copied whole, so a quote inside [O'Brien] is not taken as the
            // start of a text.
            const size_t end = jet.find(c == '[' ? ']' : c, i + 1);
            if (end == std::string::npos) return std::nullopt;
            for (size_t k = i + 1; k < end; ++k)
                if (jet[k] == kMark || jet[k] == '\0') return std::nullopt;
            shape.text.append(jet, i, end + 1 - i);
            i = end + 1;
        } else {
            shape.text += c;
            ++i;
        }
    }
    // Without any quoted text there is nothing to bind, so no shape is made.
    if (shape.values.empty()) return std::nullopt;
    return shape;
}

bool ParametersForMarkers(const std::string& sql, std::size_t values, std::string& out, std::vector<int>& slots) {
    out.clear();
    slots.clear();
    out.reserve(sql.size());
    for (size_t i = 0;;) {
        const size_t at = sql.find(kMark, i);
        if (at == std::string::npos) {
            out.append(sql, i, std::string::npos);
            return true;
        }
        const size_t end = sql.find(kMark, at + 1);
        // Each marker must sit directly inside a pair of single quotes, as ShapeOf wrote it, with
        // at least one character between its two marks.
        if (at == 0 || sql[at - 1] != '\'' || at < i + 1 || end == std::string::npos || end == at + 1 ||
            end + 1 >= sql.size() || sql[end + 1] != '\'')
            return false;
        size_t index = 0;
        for (size_t k = at + 1; k < end; ++k) {
            // Only digits are accepted, and at most nine of them, so the index cannot overflow
            // before the bound check.
            if (sql[k] < '0' || sql[k] > '9' || end - at > 10) return false;
            index = index * 10 + static_cast<size_t>(sql[k] - '0');
        }
        if (index >= values) return false;
        // The opening quote before the marker is dropped, and i skips the closing mark and quote,
        // so '<mark>3<mark>' becomes ? with slot 3.
        out.append(sql, i, at - 1 - i);
        out += '?';
        slots.push_back(static_cast<int>(index));
        i = end + 2;
    }
}

bool HasMarker(const std::string& text) { return text.find(kMark) != std::string::npos; }

}  // namespace orv::db::jet
