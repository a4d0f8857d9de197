#pragma once
#include <QStringList>

#include <string>

namespace orv {

// The filter text that the log's SetFilter takes: one text per grid column, joined by "|",
// the button column always empty; "" when no column has a text.
class LogFilterText {
public:
    static std::string Build(const QStringList& pColumnTexts, const QStringList& pDataFields);
};

}  // namespace orv
