/*
 * Draws a level from above, lays the deaths of the given runs over it as heat and writes the
 * result as a PNG. Layout comes before drawing: label rows, the lost-run strip, the legend and the
 * tables are placed first, because the picture's height must be known when it is created. View is
 * the one mapping from world to pixels, so track, marks, heat and labels line up. Drawing then
 * goes from back to front: track and marks, the heat over them, the labels on top, and below the
 * map the strip, the legend and the tables.
 */
#include "tools/deathmap_picture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/picture.h"

namespace tools {

namespace {

using units::DeathCause;

constexpr float kMargin = 40;
constexpr float kMapWidth = 2400;  // pixels the track's length gets
constexpr float kText = 18, kSmall = 15, kTitle = 28;

const Rgba kBackground{0.11f, 0.12f, 0.14f, 1}, kTrack{0.33f, 0.35f, 0.38f, 1}, kTrackEdge{0.55f, 0.57f, 0.6f, 1};
const Rgba kInk{0.92f, 0.93f, 0.95f, 1}, kDim{0.65f, 0.67f, 0.7f, 1}, kGate{0.35f, 0.75f, 1.0f, 0.9f};
const Rgba kTrap{1.0f, 0.85f, 0.3f, 1}, kEnemy{0.95f, 0.35f, 0.35f, 1}, kFinale{0.6f, 1.0f, 0.6f, 1};

// Shared by the heat and the legend's swatches, so a colour means the same in both. The switch has
// no default; a value outside the listed causes ends up with the ink colour.
Rgba causeColour(DeathCause c) {
  switch (c) {
    case DeathCause::fight: return {1.0f, 0.25f, 0.2f, 1};
    case DeathCause::arrowWall: return {0.75f, 0.4f, 1.0f, 1};
    case DeathCause::stalactite: return {0.3f, 0.95f, 1.0f, 1};
    case DeathCause::palisade: return {1.0f, 0.6f, 0.15f, 1};
    case DeathCause::axe: return {1.0f, 1.0f, 0.3f, 1};
    case DeathCause::fan: return {0.4f, 1.0f, 0.45f, 1};
    case DeathCause::fall: return {0.45f, 0.6f, 1.0f, 1};
  }
  return kInk;
}

// World (x, z) to pixels: z runs to the right, the army's left (-x) at the top.
struct View {
  // One scale k serves both axes, so shapes keep their proportions. With left = 40, minZ = -10 and
  // k = 10, a point at z = 0 lands at 40 + 10 * 10 = 140.
  float left, top, k, minX, minZ;
  float px(float z) const { return left + (z - minZ) * k; }
  float py(float x) const { return top + (x - minX) * k; }
};

// Text with a dark rim, readable over the heat.
void outlined(Picture& p, const platform::font::Font& f, float x, float y, float h, const std::string& s, Rgba c) {
  // The rim is the same text drawn eight times, one pixel off in each direction; the coloured copy
  // must come last to lie on top.
  const Rgba rim{0, 0, 0, 0.8f};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) p.text(f, x + static_cast<float>(dx), y + static_cast<float>(dy), h, s, rim);
  p.text(f, x, y, h, s, c);
}

// Labels under the map in rows, each in the first row where it does not touch the one before.
class LabelRows {
 public:
  LabelRows(float top, float rowHeight) : top_(top), rowHeight_(rowHeight) {}
  // The baseline for a label spanning x0 ... x1.
  float place(float x0, float x1) {
    // ends_ holds, per row, where the next label may start. With top 100 and row height 21, a
    // label over 50 ... 120 takes row 0 (baseline 121) and leaves 130 there; the next one over 125
    // ... 180 finds 130 > 125 and opens row 1 (baseline 142).
    size_t row = 0;
    while (row < ends_.size() && ends_[row] > x0) ++row;
    if (row == ends_.size()) ends_.push_back(0);
    ends_[row] = x1 + 10;
    return top_ + rowHeight_ * static_cast<float>(row + 1);
  }
  // Grows with each row that place() opens, so read it after the last label is placed.
  float bottom() const { return top_ + rowHeight_ * static_cast<float>(ends_.size()) + 8; }

 private:
  float top_, rowHeight_;
  std::vector<float> ends_;
};

// Each death adds a Gaussian spot to its cause's own layer. The layers are summed per pixel
// afterwards, which gives the total for the brightness and the shares for the colour mix.
void drawHeat(Picture& p, const View& v, float mapW, float mapH, const std::vector<RunRecord>& runs) {
  const int w = static_cast<int>(std::ceil(mapW)), h = static_cast<int>(std::ceil(mapH));
  std::vector<std::vector<float>> heat(units::kDeathCauseCount, std::vector<float>(static_cast<size_t>(w) * static_cast<size_t>(h), 0));
  // Spots spread over 1.2 world units, but at least 1.5 pixels, so they stay visible on a long
  // track. Beyond three sigma a spot is worth less than exp(-4.5) = 0.011, so the loops stop
  // there.
  const float sigma = std::max(1.5f, 1.2f * v.k), reach = 3 * sigma;
  for (const RunRecord& r : runs)
    for (const units::Casualty& d : r.deaths) {
      const float cx = v.px(d.position.z) - v.left, cy = v.py(d.position.x) - v.top;
      // The cause's number is the index of its layer, so the causes must be numbered from 0
      // without gaps.
      std::vector<float>& layer = heat[static_cast<size_t>(d.cause)];
      // Clipped to the layer: a death outside the map adds at most the part of its spot that
      // reaches in.
      for (int y = std::max(0, static_cast<int>(cy - reach)); y <= std::min(h - 1, static_cast<int>(cy + reach)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - reach)); x <= std::min(w - 1, static_cast<int>(cx + reach)); ++x) {
          const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
          layer[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] +=
              std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
        }
    }
  float peak = 0;
  for (size_t i = 0; i < heat[0].size(); ++i) {
    float total = 0;
    for (const auto& layer : heat) total += layer[i];
    peak = std::max(peak, total);
  }
  // Without deaths there is nothing to draw, and floor would be zero in the divisions below.
  if (peak <= 0) return;
  // Brightness on a log scale, so one death still shows beside a thousand.
  const float floor = peak / 300;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      float total = 0;
      Rgba mix{0, 0, 0, 1};
      for (int c = 0; c < units::kDeathCauseCount; ++c) {
        const float d = heat[static_cast<size_t>(c)][i];
        const Rgba col = causeColour(static_cast<DeathCause>(c));
        // Weighted by each cause's density. Dividing by total further down makes it an average:
        // three parts fight and one part fall take a quarter of their colour from fall.
        mix.r += col.r * d;
        mix.g += col.g * d;
        mix.b += col.b * d;
        total += d;
      }
      // Leaves the faint fringe of a spot undrawn and keeps total away from zero as a divisor. A
      // lone death fades out at about 2.8 sigma.
      if (total < 0.02f) continue;
      // Reaches 1 at the peak. A pixel at 1/300 of the peak gets log 2 / log 301 = 0.12, hence an
      // opacity of 0.25 + 0.75 * 0.12 = 0.34.
      const float level = std::log1p(total / floor) / std::log1p(peak / floor);
      mix = {mix.r / total, mix.g / total, mix.b / total, 0.25f + 0.75f * level};
      p.blend(static_cast<int>(v.left) + x, static_cast<int>(v.top) + y, mix);
    }
}

// A Markdown table block's rows, each a list of cells; separator rows left out.
std::vector<std::vector<std::string>> tableRows(const std::string& block) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    // With the leading bar cut off the first piece is a real cell, and getline yields nothing
    // after a closing bar: "| a | b |" gives "a" and "b".
    std::istringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');) {
      // A blank cell stays as an empty string, so the cells after it keep their column.
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

// The tables side by side from (x, y); returns the height used.
float drawTables(Picture* p, const platform::font::Font& f, float x, float y, float maxRight, const std::string& table) {
  // A null picture means measuring only. Both modes run the same layout code, so the height from a
  // measuring pass fits what a drawing pass with equal arguments paints.
  std::vector<std::string> blocks;
  std::istringstream in(table);
  std::string block;
  for (std::string line; std::getline(in, line);) {
    // A blank line closes a table; other lines that do not start with a bar are skipped without
    // closing it.
    if (line.empty()) {
      if (!block.empty()) blocks.push_back(block);
      block.clear();
    } else if (line.rfind("|", 0) == 0) {
      block += line + "\n";
    }
  }
  if (!block.empty()) blocks.push_back(block);
  const float rowH = kText + 8;
  float cx = x, cy = y, rowBottom = y;
  for (const std::string& b : blocks) {
    const auto rows = tableRows(b);
    std::vector<float> widths;
    for (const auto& r : rows)
      for (size_t c = 0; c < r.size(); ++c) {
        // Rows may differ in length; a column exists once some row reaches it. The 18 pixels are
        // the gap to the next column.
        if (widths.size() <= c) widths.push_back(0);
        widths[c] = std::max(widths[c], Picture::textWidth(f, kText, r[c]) + 18);
      }
    float w = 0;
    for (float cw : widths) w += cw;
    // Wraps below the tallest table so far. The cx > x test lets a table wider than the page stay
    // at the left edge, where wrapping would gain nothing.
    if (cx + w > maxRight && cx > x) {
      cx = x;
      cy = rowBottom + 20;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      float colX = cx;
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (p) p->text(f, colX, cy + rowH * static_cast<float>(r + 1) - 7, kText, rows[r][c], r == 0 ? kDim : kInk);
        colX += widths[c];
      }
      if (p && r == 0) p->fillRect(cx, cy + rowH + 1, cx + w - 12, cy + rowH + 2, kDim);
    }
    rowBottom = std::max(rowBottom, cy + rowH * static_cast<float>(rows.size()) + 6);
    cx += w + 40;
  }
  return rowBottom - y;
}

}  // namespace

bool drawDeathmap(const LevelLayout& layout, const std::vector<RunRecord>& runs, const std::string& title,
                  const std::string& table, const std::string& path, std::string& error) {
  platform::font::Font font;
  if (!font.load(platform::font::defaultFontPath(), error)) return false;

  // The padding of 20 and 6 is split evenly by the View below, which starts 10 and 3 units early.
  // The lower limit of 1 keeps k finite.
  const float zRange = std::max(1.0f, layout.maxZ - layout.minZ + 20), xRange = std::max(1.0f, layout.maxX - layout.minX + 6);
  const float k = kMapWidth / zRange;
  const float mapW = zRange * k, mapH = xRange * k;
  const float mapTop = kMargin + kTitle + 56;
  const View v{kMargin, mapTop, k, layout.minX - 3, layout.minZ - 10};
  const float width = mapW + 2 * kMargin;

  // Heights first: labels under the map, the lost-run strip, the legend, the tables.
  LabelRows measure(mapTop + mapH + 4, kSmall + 6);
  auto labelSpan = [&](const LayoutMark& m, const std::string& text) {
    const float x0 = v.px(m.z) - Picture::textWidth(font, kSmall, text) / 2;
    return std::make_pair(x0, x0 + Picture::textWidth(font, kSmall, text));
  };
  std::vector<std::pair<LayoutMark, std::string>> under;
  for (const LayoutMark& t : layout.traps) under.push_back({t, t.label});
  // The first words "enemy" and "finale" also pick the label's colour further down, so change both
  // places together.
  for (const LayoutMark& e : layout.enemies) under.push_back({e, "enemy army of " + e.label});
  if (layout.finale) under.push_back({*layout.finale, "finale: " + layout.finale->label});
  // Going along the track keeps the number of label rows low. From here on the order is fixed, as
  // baselines[i] belongs to under[i].
  std::sort(under.begin(), under.end(), [](const auto& a, const auto& b) { return a.first.z < b.first.z; });
  std::vector<float> baselines;
  for (const auto& [m, text] : under) baselines.push_back(measure.place(labelSpan(m, text).first, labelSpan(m, text).second));
  const float stripTop = measure.bottom() + 16, stripH = 60;
  const float legendTop = stripTop + stripH + 40;
  const float tablesTop = legendTop + 50;
  // A dry run for the height; the drawing call near the end must pass the same position, limit and
  // text.
  const float tablesH = drawTables(nullptr, font, kMargin, tablesTop, width - kMargin, table);
  Picture p(static_cast<int>(width), static_cast<int>(tablesTop + tablesH + kMargin), kBackground);

  p.text(font, kMargin, kMargin + kTitle, kTitle, title, kInk);
  p.text(font, kMargin, kMargin + kTitle + 22, kSmall, "top view, the army runs to the right; the heat is where the player's soldiers died", kDim);

  // World z is horizontal, so z values go in as pixel x and x values as pixel y.
  for (const TrackRect& r : layout.track) {
    p.fillRect(v.px(r.minZ), v.py(r.minX), v.px(r.maxZ), v.py(r.maxX), kTrack);
    p.strokeRect(v.px(r.minZ), v.py(r.minX), v.px(r.maxZ), v.py(r.maxX), 1, kTrackEdge);
  }
  if (layout.finale) p.fillRect(v.px(layout.finale->z), mapTop, v.px(layout.finale->z) + 2, mapTop + mapH, kFinale);
  for (const GatePair& g : layout.gatePairs)
    for (const LayoutMark& gate : g.gates)
      p.fillRect(v.px(gate.z) - 3, v.py(gate.x - 5), v.px(gate.z) + 3, v.py(gate.x + 5), kGate);
  for (const LayoutMark& t : layout.traps) p.strokeRect(v.px(t.z) - 7, v.py(t.x) - 7, v.px(t.z) + 7, v.py(t.x) + 7, 2, kTrap);
  for (const LayoutMark& e : layout.enemies) {
    p.disc(v.px(e.z), v.py(e.x), 9, kEnemy);
    p.disc(v.px(e.z), v.py(e.x), 6, kTrack);
  }

  // After the marks, which show through where the heat is translucent, and before the labels,
  // which would otherwise be covered.
  drawHeat(p, v, mapW, mapH, runs);

  for (const GatePair& g : layout.gatePairs) {
    outlined(p, font, v.px(g.z) - Picture::textWidth(font, kSmall, g.name) / 2, mapTop - 8, kSmall, g.name, kDim);
    for (const LayoutMark& gate : g.gates)
      outlined(p, font, v.px(gate.z) + 6, v.py(gate.x) + kText / 3, kText, gate.label, kInk);
  }
  for (size_t i = 0; i < under.size(); ++i) {
    const auto& [m, text] = under[i];
    const Rgba c = text.rfind("enemy", 0) == 0 ? kEnemy : text.rfind("finale", 0) == 0 ? kFinale : kTrap;
    p.fillRect(v.px(m.z), mapTop + mapH, v.px(m.z) + 1, baselines[i] - kSmall, {c.r, c.g, c.b, 0.5f});
    p.text(font, labelSpan(m, text).first, baselines[i], kSmall, text, c);
  }

  // Where lost runs ended: a bar per 5 units of track.
  std::vector<int> ends(static_cast<size_t>(zRange / 5) + 1, 0);
  size_t lost = 0;
  for (const RunRecord& r : runs)
    if (r.result == PlayResult::lost) {
      // Ends beyond the map count in the first or last bar. With minZ = -10, a run ending at z =
      // 93 gives 103 / 5 = 20.6, so bar 20, which covers 90 to 95.
      const float at = std::clamp((r.endZ - v.minZ) / 5, 0.0f, static_cast<float>(ends.size() - 1));
      ++ends[static_cast<size_t>(at)];
      ++lost;
    }
  const int most = *std::max_element(ends.begin(), ends.end());
  p.text(font, kMargin, stripTop - 4, kSmall, "where lost runs ended (" + std::to_string(lost) + " runs)", kDim);
  p.fillRect(kMargin, stripTop + stripH, kMargin + mapW, stripTop + stripH + 1, kDim);
  // Heights are relative to the fullest bar. Without lost runs most is 0 and the loop is skipped,
  // which avoids dividing by it.
  for (size_t b = 0; most > 0 && b < ends.size(); ++b) {
    const float hgt = stripH * static_cast<float>(ends[b]) / static_cast<float>(most);
    const float x0 = v.px(v.minZ + 5 * static_cast<float>(b));
    p.fillRect(x0 + 1, stripTop + stripH - hgt, x0 + 5 * k - 1, stripTop + stripH, kEnemy);
  }

  // The legend: a swatch per cause with its count.
  float lx = kMargin;
  p.text(font, lx, legendTop + kText, kText, "deaths by cause:", kDim);
  lx += Picture::textWidth(font, kText, "deaths by cause:") + 20;
  for (int c = 0; c < units::kDeathCauseCount; ++c) {
    size_t n = 0;
    for (const RunRecord& r : runs)
      for (const units::Casualty& d : r.deaths) n += static_cast<int>(d.cause) == c ? 1 : 0;
    const std::string text = std::string(units::deathCauseName(static_cast<DeathCause>(c))) + " " + std::to_string(n);
    p.fillRect(lx, legendTop + 4, lx + 18, legendTop + 22, causeColour(static_cast<DeathCause>(c)));
    // Causes without deaths stay in the legend, dimmed.
    p.text(font, lx + 26, legendTop + kText, kText, text, n ? kInk : kDim);
    lx += 26 + Picture::textWidth(font, kText, text) + 30;
  }

  drawTables(&p, font, kMargin, tablesTop, width - kMargin, table);
  if (!p.writePng(path)) return error = "cannot write " + path, false;
  return true;
}

}  // namespace tools
