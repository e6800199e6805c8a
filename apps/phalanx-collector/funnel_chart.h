// The funnel picture, laid out once and drawn on either surface: SVG text or a PNG.
#pragma once

#include <string>
#include <vector>

#include "report.h"

namespace collector {

// What the funnel is drawn with. Coordinates in the picture's units, y down; colours "#rrggbb".
class ChartCanvas {
 public:
  enum class Anchor { start, middle };
  virtual ~ChartCanvas() = default;
  virtual void begin(double width, double height) = 0;
  // `note` is what the shape stands for, shown as a tooltip where the surface has them.
  virtual void rect(double x, double y, double width, double height, const std::string& fill,
                    const std::string& note) = 0;
  virtual void line(double x0, double y0, double x1, double y1, const std::string& stroke) = 0;
  // A line of text `size` units to the em, its baseline at y, starting or centred at x.
  virtual void text(double x, double baseline, double size, bool bold, Anchor anchor, const std::string& s) = 0;
};

void drawFunnel(const std::vector<FunnelRow>& rows, int levels, ChartCanvas& canvas);

}  // namespace collector
