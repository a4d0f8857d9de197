/*
 * Joins one text per data field with '|', blanking the RequestAndResponse field and any field past
 * the given texts: e.g. fields A, B, C with texts "x", "" give "x||", and all-empty texts give "".
 */
#include "LogFilterText.h"

namespace orv {

std::string LogFilterText::Build(const QStringList& pColumnTexts, const QStringList& pDataFields) {
    QString filter;
    bool used = false;
    for (int col = 0; col < pDataFields.size(); ++col) {
        const QString text =
            pDataFields[col].compare("RequestAndResponse", Qt::CaseInsensitive) == 0 || col >= pColumnTexts.size()
                ? QString()
                : pColumnTexts[col];
        if (col > 0) filter += '|';
        filter += text;
        if (!text.isEmpty()) used = true;
    }
    return used ? filter.toStdString() : std::string();
}

}  // namespace orv
