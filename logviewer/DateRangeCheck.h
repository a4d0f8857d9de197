#pragma once
#include <QDate>

namespace orv {

// The date boxes' range rule: whether the box Index may be left with the dates it holds.
class DateRangeCheck {
public:
    enum Box { StartDate = 0, LastDate = 1 };

    // Sets pCancel when the box must keep the focus; any other index leaves pCancel as it came.
    static void CheckRange(int pIndex, const QDate& pStartDate, const QDate& pLastDate, const QDate& pToday,
                           bool& pCancel);
    // Both boxes at once; the first box that refuses, or -1.
    static int RefusingBox(const QDate& pStartDate, const QDate& pLastDate, const QDate& pToday);
};

}  // namespace orv
