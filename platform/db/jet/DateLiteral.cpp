/*
 * Turns the text between the hashes of a Jet date literal into a serial date in two passes. The
 * first pass scans it into at most seven numbers, each with its digit count and the separator that
 * follows it, and notes one AM or PM marker. The second pass reads the first three numbers as a
 * date when the first is followed by '/', '-' or '.', and reads the rest, or all of them when the
 * first is followed by ':', as a time of day. MakeDate is called only after every check passes, so
 * serial is left untouched whenever the result is false.
 */
#include "DateLiteral.h"

#include <cctype>
#include <utility>

#include "platform/Variant.h"

namespace orv::db::jet {

namespace {

struct Item {
    int value = 0;
    // The digit count tells a year-first date from a month-first one and two-digit years from full
    // ones.
    int digits = 0;
    char separator = 0;  // what follows the number: '/', '-', '.', ':', ' ' or 0 at the end
};

}  // namespace

bool ParseDateLiteral(std::string_view text, double& serial) {
    Item items[7];
    int count = 0;
    int meridiem = 0;  // 1 AM, 2 PM
    size_t i = 0;
    auto skipBlanks = [&] { while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i; };
    skipBlanks();
    while (i < text.size()) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number after AM/PM, or an eighth number, makes the text no date.
            if (count == 7 || meridiem) return false;
            Item& it = items[count++];
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                // More than four digits in one number is refused, which also keeps value at most
                // 9999.
                if (++it.digits > 4) return false;
                it.value = it.value * 10 + (text[i++] - '0');
            }
            skipBlanks();
            if (i < text.size() && (text[i] == '/' || text[i] == '-' || text[i] == '.' || text[i] == ':')) {
                it.separator = text[i++];
                skipBlanks();
            } else if (i < text.size()) {
                it.separator = ' ';
            }
        } else if ((c == 'A' || c == 'a' || c == 'P' || c == 'p') && i + 1 < text.size() &&
                   (text[i + 1] == 'M' || text[i + 1] == 'm')) {
            // AM/PM must follow at least one number and may appear once.
            if (meridiem || count == 0) return false;
            meridiem = (c == 'A' || c == 'a') ? 1 : 2;
            i += 2;
            skipBlanks();
        } else {
            return false;
        }
    }
    if (count == 0) return false;

    DateParts p;
    int k = 0;
    bool dateSep = items[0].separator == '/' || items[0].separator == '-' || items[0].separator == '.';
    if (dateSep) {
        if (count < 3) return false;
        if (items[1].separator != items[0].separator) return false;
        int a = items[0].value, b = items[1].value, c = items[2].value;
        // Three or four digits first, as in yyyy-mm-dd, means year, month, day; otherwise month,
        // day, year.
        if (items[0].digits > 2) {  // year first
            p.year = a;
            p.month = b;
            p.day = c;
        } else {
            p.month = a;
            p.day = b;
            p.year = c;
            // A two-digit year below 30 is 20xx and the rest 19xx: 29 gives 2029 and 30 gives
            // 1930.
            if (items[2].digits <= 2) p.year += c < 30 ? 2000 : 1900;
            // Month 13 with day 5 is read as month 5, day 13; month 13 with day 14 stays and then
            // fails validation.
            if (p.month > 12 && p.day <= 12) std::swap(p.month, p.day);
        }
        // A year-first year written with three digits but below 100, such as 050, is refused here.
        if (!IsValidCalendarDate(p.year, p.month, p.day) || p.year < 100) return false;
        k = 3;
        // After a date, only a blank may lead to a time, so a fourth number after another '/'
        // fails.
        if (k < count && items[2].separator != ' ') return false;
    } else if (items[0].separator != ':') {
        return false;
    }
    if (k < count) {  // the time of day
        int parts[3] = {0, 0, 0};
        int n = 0;
        for (; k < count; ++k) {
            if (n == 3) return false;
            parts[n++] = items[k].value;
            char sep = items[k].separator;
            // Every time part but the last must be followed by ':'; only the last may be followed
            // by a blank, which lets AM/PM come after it.
            if (k + 1 < count && sep != ':') return false;
        }
        // Minutes are required, so a date followed by "10 PM" fails.
        if (n < 2) return false;
        p.hour = parts[0];
        p.minute = parts[1];
        p.second = parts[2];
        if (meridiem) {
            if (p.hour < 1 || p.hour > 12) return false;
            // 12 AM becomes hour 0, 12 PM stays 12, and 1 PM becomes 13.
            if (meridiem == 1 && p.hour == 12) p.hour = 0;
            if (meridiem == 2 && p.hour != 12) p.hour += 12;
        }
        if (p.hour > 23 || p.minute > 59 || p.second > 59) return false;
    } else if (meridiem) {
        return false;
    }
    serial = MakeDate(p);
    return true;
}

}  // namespace orv::db::jet
