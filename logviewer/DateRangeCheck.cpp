/*
 * Judges the two date boxes against today and each other; RefusingBox asks CheckRange for the
 * start box first, so the start box is returned when both refuse.
 */
#include "DateRangeCheck.h"

namespace orv {

void DateRangeCheck::CheckRange(int pIndex, const QDate& pStartDate, const QDate& pLastDate, const QDate& pToday,
                                bool& pCancel) {
    switch (pIndex) {
    // E.g. start 10/03 and last 05/03: the start box refuses, being after the last date, and so
    // would the last box, being before the start date.
    case StartDate: pCancel = pStartDate > pToday || pStartDate > pLastDate; break;
    case LastDate: pCancel = pLastDate > pToday || pLastDate < pStartDate; break;
    default: break;
    }
}

int DateRangeCheck::RefusingBox(const QDate& pStartDate, const QDate& pLastDate, const QDate& pToday) {
    for (int box : {StartDate, LastDate}) {
        bool cancel = false;
        CheckRange(box, pStartDate, pLastDate, pToday, cancel);
        if (cancel) return box;
    }
    return -1;
}

}  // namespace orv
