/*
 * Lays out a bar chart of how many runs reached and completed each level, with one band per day,
 * as calls on the canvas it is given. The rows are first grouped by day while the largest reached
 * count is found, since that one count scales the bars in every band. The canvas gets its size
 * before the first shape is drawn, and the bands then follow downwards below the legend.
 */
#include "funnel_chart.h"

#include <algorithm>
#include <map>

namespace collector {

namespace {
constexpr char kReached[] = "#b8cdee", kCompleted[] = "#3a7bd5", kAxis[] = "#888888";
}

void drawFunnel(const std::vector<FunnelRow>& rows, int levels, ChartCanvas& canvas) {
  std::map<std::string, std::vector<FunnelRow>> byDay;
  // Starting at 1 keeps the divisions below defined when there are no rows or only zero counts.
  long long most = 1;
  for (const FunnelRow& r : rows) {
    byDay[r.day].push_back(r);
    most = std::max(most, r.reached);
  }
  const double left = 110, bar = 36, gap = 14, plot = 220, top = 56, band = plot + 60;
  // Five levels need 110 + 5 * 50 + 40 = 400 units, so the floor of 520 applies; eight need 550.
  const double width = std::max(520.0, left + levels * (bar + gap) + 40);
  const double height = top + static_cast<double>(std::max<size_t>(byDay.size(), 1)) * band + 10;
  canvas.begin(width, height);
  canvas.rect(0, 0, width, height, "#ffffff", "");
  canvas.text(10, 22, 16, true, ChartCanvas::Anchor::start, "Level funnel per day");
  canvas.rect(10, 32, 12, 12, kReached, "");
  canvas.text(28, 43, 12, false, ChartCanvas::Anchor::start, "reached");
  canvas.rect(100, 32, 12, 12, kCompleted, "");
  canvas.text(118, 43, 12, false, ChartCanvas::Anchor::start, "completed");
  if (byDay.empty()) canvas.text(10, top + 20, 12, false, ChartCanvas::Anchor::start, "No completed levels yet.");
  double y0 = top;
  for (const auto& [day, dayRows] : byDay) {
    const double base = y0 + plot + 16;
    canvas.text(10, y0 + plot / 2, 12, true, ChartCanvas::Anchor::start, day);
    canvas.line(left - 4, base, width - 30, base, kAxis);
    for (int level = 0; level < levels; ++level) {
      // A level without a row for the day keeps these zeros and is still drawn, as flat bars
      // labelled 0/0.
      long long reached = 0, completed = 0;
      for (const FunnelRow& r : dayRows)
        if (r.level == level) {
          reached = r.reached;
          completed = r.completed;
        }
      const std::string name = "Level " + std::to_string(level + 1) + ": ";
      const double x = left + level * (bar + gap);
      // With `most` at 40, a count of 20 gives a bar 110 units tall. As y grows downwards, a bar's
      // top is base minus its height.
      const double hr = plot * static_cast<double>(reached) / static_cast<double>(most);
      const double hc = plot * static_cast<double>(completed) / static_cast<double>(most);
      canvas.rect(x, base - hr, bar, hr, kReached, name + std::to_string(reached) + " reached");
      canvas.rect(x + 6, base - hc, bar - 12, hc, kCompleted, name + std::to_string(completed) + " completed");
      canvas.text(x + bar / 2, base - hr - 4, 12, false, ChartCanvas::Anchor::middle,
                  std::to_string(completed) + "/" + std::to_string(reached));
      canvas.text(x + bar / 2, base + 14, 12, false, ChartCanvas::Anchor::middle, "L" + std::to_string(level + 1));
    }
    y0 += band;
  }
}

}  // namespace collector
