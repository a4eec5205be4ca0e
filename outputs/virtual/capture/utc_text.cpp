/*
 * Writes a count of seconds from 1980-01-06 00:00:00, plus microseconds, as date and time text.
 * The seconds are moved to the 1970 epoch and split into whole days, which CivilFromDays turns
 * into a date, and a rest for the time of day.
 */
#include "outputs/virtual/capture/utc_text.h"

#include <cstdio>

namespace kestrum::virtual_output {
namespace {

constexpr std::int64_t kEpoch1980Unix = 315964800;

// Proleptic Gregorian date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // The shift makes years start on 1 March, so a leap day falls at the end of its year and does
    // not move the other months.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Day 3657 has dayOfYear 311 and shiftedMonth 10, giving day 311 - 306 + 1 = 6, month 1 and
    // year 379 + 1600 + 1 = 1980.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string UtcText(std::uint32_t seconds, std::uint32_t microseconds) {
    const std::int64_t unixSeconds = kEpoch1980Unix + std::int64_t{seconds};
    const std::int64_t days = unixSeconds / 86400;
    const std::int64_t inDay = unixSeconds % 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%06u", static_cast<long long>(year), month,
                  day, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60), microseconds);
    return text;
}

}  // namespace kestrum::virtual_output
