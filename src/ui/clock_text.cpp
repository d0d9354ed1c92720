/*
 * Builds the clock's line from a date and an hour by appending pieces to one string. The date
 * becomes a day count, whose remainder by seven picks the weekday name. The methods that return a
 * string go through the same append helpers as text_into, so the wording stays the same.
 */
#include "src/ui/clock_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace game {
namespace {

// Days from 1 January 1970 to the date (negative before it).
long long days_from_epoch(int year, int month, int day) {
    // Counted from 1 March so that the leap day ends its year.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, so yoe stays within
    // 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    // March is month 0 and five months from it span 153 days: 21 June has mp 3, giving 92 + 20 =
    // 112.
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void append_int(std::string& out, long long v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_hour(std::string& out, double hour) {
    double h = std::fmod(hour, 24.0);
    // An infinite hour makes fmod return NaN, which has no valid conversion to an integer below.
    if (!std::isfinite(h)) h = 0.0;
    if (h < 0.0) h += 24.0;
    // The small addition reads 8.2 h as 8 h 12, not 8 h 11.
    const long long m = static_cast<long long>(std::floor(h * 60.0 + 0.0001)) % 1440;
    append_int(out, m / 60);
    out += " h ";
    if (m % 60 < 10) out += '0';
    append_int(out, m % 60);
}

void append_day(std::string& out, const GameDate& date) {
    out += ClockText::DAYS[static_cast<size_t>(ClockText::weekday(date))];
    out += ' ';
    if (date.day == 1) {
        out += "1er";
    } else {
        append_int(out, date.day);
    }
    out += ' ';
    out += ClockText::MONTHS[static_cast<size_t>(std::clamp(date.month, 1, 12) - 1)];
}

}  // namespace

int ClockText::weekday(const GameDate& date) {
    // 1 January 1970 was a Thursday (index 3).
    const long long w = (days_from_epoch(date.year, std::clamp(date.month, 1, 12), date.day) + 3) % 7;
    // The remainder keeps its sign: 28 December 1969 gives -4 + 3 = -1, wrapped to 6, a Sunday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string ClockText::hour_text(double hour) {
    std::string out;
    append_hour(out, hour);
    return out;
}

std::string ClockText::day_text(const GameDate& date) {
    std::string out;
    append_day(out, date);
    return out;
}

std::string ClockText::text(const GameDate& date, double hour) {
    std::string out;
    text_into(date, hour, out);
    return out;
}

void ClockText::text_into(const GameDate& date, double hour, std::string& out) {
    out.clear();
    append_day(out, date);
    out += " · ";
    append_hour(out, hour);
}

}  // namespace game
