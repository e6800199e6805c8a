/*
 * Counts the funnel figures in PostgreSQL and gives them out as a text table, an SVG or a PNG.
 * queryFunnel runs one query whose rows can go to funnelTable, funnelSvg or writeFunnelPng; the
 * last two hand a canvas of their own to drawFunnel, so both pictures share one layout. Days enter
 * and leave as YYYY-MM-DD text, which parseDay and formatDay turn into calendar days and back.
 * Database reads go through readOnly, so callers see a broken connection as one kind of exception.
 */
#include "report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <pqxx/pqxx>

#include "funnel_chart.h"
#include "platform/font/font.h"
#include "tools/picture.h"

namespace collector {

namespace {

// `done` holds the completions in range; `reached` adds the level after each of them, wrapping
// from the last to level 0. With 5 levels, a run that completes levels 0 and 1 on one day counts
// as reaching 0, 1 and 2. Since `done` is part of `reached`, completed cannot exceed reached.
// DISTINCT counts a run once however often it repeats a level that day, and a run that completed
// nothing does not appear.
const char kFunnel[] =
    "WITH done AS ("
    "  SELECT client_day AS day, level, run_id FROM progress_events"
    "  WHERE status = 'Complete' AND level >= 0 AND level < $1"
    "  AND client_day BETWEEN $2::date AND $3::date),"
    " reached AS ("
    "  SELECT day, level, run_id FROM done"
    "  UNION SELECT day, (level + 1) % $1, run_id FROM done)"
    " SELECT r.day::text, r.level, count(DISTINCT r.run_id),"
    "  (SELECT count(DISTINCT d.run_id) FROM done d WHERE d.day = r.day AND d.level = r.level)"
    " FROM reached r GROUP BY r.day, r.level ORDER BY r.day, r.level";

std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Builds the SVG as one string. begin starts that string afresh, so it must come before the
// shapes; finish adds the closing tag to a copy.
class SvgCanvas : public ChartCanvas {
 public:
  void begin(double width, double height) override {
    svg_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" + number(height) +
           "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  }
  void rect(double x, double y, double width, double height, const std::string& fill,
            const std::string& note) override {
    svg_ += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) + "\" height=\"" +
            number(height) + "\" fill=\"" + fill + "\"";
    svg_ += note.empty() ? "/>\n" : "><title>" + escapeXml(note) + "</title></rect>\n";
  }
  void line(double x0, double y0, double x1, double y1, const std::string& stroke) override {
    svg_ += "<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(x1) + "\" y2=\"" +
            number(y1) + "\" stroke=\"" + stroke + "\"/>\n";
  }
  void text(double x, double baseline, double size, bool bold, Anchor anchor, const std::string& s) override {
    svg_ += "<text x=\"" + number(x) + "\" y=\"" + number(baseline) + "\"";
    // 12 is the font size that begin puts on the root element, so it is left out here; the two
    // must change together.
    if (size != 12) svg_ += " font-size=\"" + number(size) + "\"";
    if (bold) svg_ += " font-weight=\"bold\"";
    if (anchor == Anchor::middle) svg_ += " text-anchor=\"middle\"";
    svg_ += ">" + escapeXml(s) + "</text>\n";
  }
  std::string finish() { return svg_ + "</svg>\n"; }

 private:
  std::string svg_;
};

// The picture in the game's font (one face: bold shows as the same weight).
class PictureCanvas : public ChartCanvas {
 public:
  PictureCanvas(const platform::font::Font& font, int scale) : font_(font), scale_(scale) {}
  void begin(double width, double height) override {
    // Rounded up so that a fraction of a pixel at the right or bottom edge is not cut off.
    picture_ = tools::Picture(static_cast<int>(std::ceil(width * scale_)), static_cast<int>(std::ceil(height * scale_)),
                              {1, 1, 1, 1});
  }
  void rect(double x, double y, double width, double height, const std::string& fill, const std::string&) override {
    picture_.fillRect(at(x), at(y), at(x + width), at(y + height), colour(fill));
  }
  void line(double x0, double y0, double x1, double y1, const std::string& stroke) override {
    picture_.line(at(x0), at(y0), at(x1), at(y1), static_cast<float>(scale_), colour(stroke));
  }
  void text(double x, double baseline, double size, bool, Anchor anchor, const std::string& s) override {
    // The font's full height (ascent to descent) is about 1.16 em for this face.
    const float height = at(size * 1.16);
    float left = at(x);
    if (anchor == Anchor::middle) left -= tools::Picture::textWidth(font_, height, s) / 2;
    picture_.text(font_, left, at(baseline), height, s, colour("#000000"));
  }
  const tools::Picture& picture() const { return picture_; }

 private:
  float at(double v) const { return static_cast<float>(v * scale_); }
  static tools::Rgba colour(const std::string& hex) {
    // Skips the '#'. "#3a7bd5" then gives red 0x3a, which is 58 / 255 or about 0.23.
    const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
    return {static_cast<float>((v >> 16) & 0xff) / 255, static_cast<float>((v >> 8) & 0xff) / 255,
            static_cast<float>(v & 0xff) / 255, 1};
  }
  // Held by reference, so the font must outlive the canvas.
  const platform::font::Font& font_;
  int scale_;
  tools::Picture picture_{1, 1, {1, 1, 1, 1}};
};

// Runs `read` in a read-only transaction; a lost connection is a DatabaseUnavailable.
template <typename Read>
auto readOnly(EventStore& store, Read read) {
  try {
    pqxx::read_transaction t(store.connection());
    return read(t);
  } catch (const pqxx::broken_connection& e) {
    // Unwinding has already ended the transaction here, so the connection is not dropped from
    // under it.
    store.dropConnection();
    throw DatabaseUnavailable(e.what());
  }
}

}  // namespace

// The digits are checked before stoi, which would otherwise accept signs and spaces and throw on
// letters; ok() then refuses days such as 30 February. `day` is written only on success.
bool parseDay(const std::string& text, std::chrono::sys_days& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})  // the digits of YYYY-MM-DD
    if (text[i] < '0' || text[i] > '9') return false;
  const std::chrono::year_month_day ymd{std::chrono::year{std::stoi(text.substr(0, 4))},
                                        std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                                        std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  if (!ymd.ok()) return false;
  day = std::chrono::sys_days{ymd};
  return true;
}

std::string formatDay(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

// Looks at all levels, so a completion beyond the levels a report asks for can still set its last
// day. max over no rows gives one row holding NULL, so exec1 gets its single row and the result is
// false with `day` untouched.
bool latestDay(EventStore& store, std::chrono::sys_days& day) {
  const pqxx::row r = readOnly(store, [](pqxx::read_transaction& t) {
    return t.exec1("SELECT max(client_day)::text FROM progress_events WHERE status = 'Complete'");
  });
  return !r[0].is_null() && parseDay(r[0].as<std::string>(), day);
}

std::vector<FunnelRow> queryFunnel(EventStore& store, int levels, std::chrono::sys_days from, std::chrono::sys_days to) {
  return readOnly(store, [&](pqxx::read_transaction& t) {
    std::vector<FunnelRow> rows;
    for (const pqxx::row& r : t.exec_params(kFunnel, levels, formatDay(from), formatDay(to)))
      rows.push_back({r[0].as<std::string>(), r[1].as<int>(), r[2].as<long long>(), r[3].as<long long>()});
    return rows;
  });
}

std::string funnelTable(const std::vector<FunnelRow>& rows) {
  std::string out = "day         level  reached  completed\n";
  char line[96];
  for (const FunnelRow& r : rows) {
    // Levels count from 0 in the rows and from 1 in the table. With a ten-character day and the
    // widest numbers, a line has 68 characters, within the buffer of 96.
    std::snprintf(line, sizeof line, "%-10s  %5d  %7lld  %9lld\n", r.day.c_str(), r.level + 1, r.reached, r.completed);
    out += line;
  }
  return out;
}

std::string funnelSvg(const std::vector<FunnelRow>& rows, int levels) {
  SvgCanvas svg;
  drawFunnel(rows, levels, svg);
  return svg.finish();
}

bool writeFunnelPng(const std::vector<FunnelRow>& rows, int levels, int scale, const std::string& path,
                    std::string& error) {
  platform::font::Font font;
  // The font is declared before the canvas that refers to it, so it is destroyed after it. When it
  // cannot be loaded, no file is written.
  if (!font.load(platform::font::defaultFontPath(), error)) return false;
  PictureCanvas canvas(font, scale);
  drawFunnel(rows, levels, canvas);
  if (!canvas.picture().writePng(path)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace collector
