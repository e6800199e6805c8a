/*
 * Turns a Retry-After value into a wait counted from `now`. retryAfterDelay() trims the value and
 * reads it as seconds if it is all digits, otherwise as a date through httpDate(). That splits the
 * text into words, picks the form by their number and shape, and leaves the assembly to
 * dateTime(). A piece that does not fit makes the whole result empty, so a caller can tell an
 * unreadable value from a wait of zero.
 */
#include "ui/retry_after.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ui {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A wait of more digits than this is far beyond any cap a caller applies: read as the most it holds.
constexpr size_t kMostSecondDigits = 9;

// An empty text is not a number, and a sign or a space fails too.
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checking digits and length first keeps std::stoi from throwing, since callers here ask for at
// most 4 digits. It also turns away "+5" and " 5", which std::stoi would take.
std::optional<int> number(const std::string& s, size_t minDigits, size_t maxDigits) {
  if (s.size() < minDigits || s.size() > maxDigits || !allDigits(s)) return std::nullopt;
  return std::stoi(s);
}

// Matches the exact spelling and case. Months count from 1, as std::chrono::month expects: "Nov"
// is at index 10 and gives 11.
std::optional<unsigned> monthOf(const std::string& s) {
  static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (size_t i = 0; i < names.size(); ++i)
    if (s == names[i]) return static_cast<unsigned>(i + 1);
  return std::nullopt;
}

// "HH:MM:SS" as seconds into the day.
std::optional<seconds> timeOfDay(const std::string& s) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
  const std::optional<int> h = number(s.substr(0, 2), 2, 2), m = number(s.substr(3, 2), 2, 2),
                           sec = number(s.substr(6, 2), 2, 2);
  // A second of 60 is let through for leap seconds; "08:49:60" comes out as 08:50:00.
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 60) return std::nullopt;
  // "08:49:37" gives 28800 + 2940 + 37 = 31777.
  return seconds(*h * 3600 + *m * 60 + *sec);
}

std::optional<std::chrono::sys_seconds> dateTime(int year, unsigned month, int day, const std::string& clock) {
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(static_cast<unsigned>(day))};
  const std::optional<seconds> time = timeOfDay(clock);
  // Without ok(), a day the month lacks would roll over: 30 February would become a day in March.
  if (!date.ok() || !time) return std::nullopt;
  return std::chrono::sys_days(date) + *time;
}

bool dayName(const std::string& s, bool withComma) {
  static const std::array<const char*, 7> names = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const std::array<const char*, 7> longNames = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
  // The comma must be there exactly when the form calls for it; long names are accepted only in
  // the forms with one.
  if (withComma != (!s.empty() && s.back() == ',')) return false;
  const std::string name = withComma ? s.substr(0, s.size() - 1) : s;
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i] || (withComma && name == longNames[i])) return true;
  return false;
}

// The three date forms HTTP allows: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37
// GMT" and "Sun Nov  6 08:49:37 1994".
std::optional<std::chrono::sys_seconds> httpDate(const std::string& value) {
  // Words between white space, as a stream would read them (without pulling streams into the page).
  std::vector<std::string> w;
  const char* const space = " \t\n\v\f\r";
  for (size_t at = value.find_first_not_of(space); at != std::string::npos; at = value.find_first_not_of(space, at)) {
    const size_t end = value.find_first_of(space, at);
    w.push_back(value.substr(at, end - at));  // to the end when no space follows
    // When no space follows, this is npos, and the next search from there finds nothing and ends
    // the loop.
    at = end;
  }
  if (w.size() == 6 && dayName(w[0], true) && w[5] == "GMT") {
    const std::optional<int> day = number(w[1], 2, 2), year = number(w[3], 4, 4);
    const std::optional<unsigned> month = monthOf(w[2]);
    if (day && month && year) return dateTime(*year, *month, *day, w[4]);
  } else if (w.size() == 4 && dayName(w[0], true) && w[3] == "GMT" && w[1].size() == 9 && w[1][2] == '-' &&
             w[1][6] == '-') {
    // Fixed places in "06-Nov-94": the day at 0, the month at 3, the year at 7. The size and
    // dashes were checked above, so each substr stays in range.
    const std::optional<int> day = number(w[1].substr(0, 2), 2, 2), yy = number(w[1].substr(7, 2), 2, 2);
    const std::optional<unsigned> month = monthOf(w[1].substr(3, 3));
    // Two-digit years below 70 belong to the 2000s: 94 gives 1994, 69 gives 2069 and 70 gives
    // 1970.
    if (day && month && yy) return dateTime(*yy < 70 ? 2000 + *yy : 1900 + *yy, *month, *day, w[2]);
  } else if (w.size() == 5 && dayName(w[0], false)) {
    // One digit is enough for the day here, because splitting into words drops the space that pads
    // it.
    const std::optional<int> day = number(w[2], 1, 2), year = number(w[4], 4, 4);
    const std::optional<unsigned> month = monthOf(w[1]);
    if (day && month && year) return dateTime(*year, *month, *day, w[3]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<milliseconds> retryAfterDelay(const std::string& value, std::chrono::system_clock::time_point now) {
  const size_t first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
  // Must come before the substr below, which would throw on npos when the value is empty or blank.
  if (first == std::string::npos) return std::nullopt;
  const std::string v = value.substr(first, last - first + 1);
  // Ten digits or more are read as 999999999 seconds, so std::stoll cannot overflow and the
  // milliseconds still fit.
  if (allDigits(v))
    return milliseconds(seconds(std::stoll(v.size() > kMostSecondDigits ? std::string(kMostSecondDigits, '9') : v)));
  const std::optional<std::chrono::sys_seconds> at = httpDate(v);
  if (!at) return std::nullopt;
  // A date already past gives a wait of 0, not a negative one; a date 5 seconds ahead gives 5000
  // ms.
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(*at - now));
}

}  // namespace ui
