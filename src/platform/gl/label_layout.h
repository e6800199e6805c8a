// Places the world's labels (army counts, gate and trap labels) on the screen so that no two
// overlap and none sits on the interface: a label that collides with one placed before it moves
// up or down past it, and one that cannot move far enough stays hidden. No GL here.
#pragma once

#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/ui.h"

namespace platform::gl {

struct ScreenLabel {
  std::string text;
  float x = 0, y = 0;  // the anchor's screen position, pixels from the lower left
  float height = 0;    // text height in pixels
  Color color;
  bool badge = false;  // drawn on a dark pill (counts), else with the outline only
  int priority = 0;    // higher is placed first and keeps its spot
  float depth = 0;     // distance from the camera; nearer first among equal priority

  // Filled by layoutLabels: where the label (with its badge or outline margin) is drawn.
  Rect box;
  bool visible = false;
};

// Width of a label's box for a text `widthAtHeightOne` wide at height 1 (font units).
Rect labelBox(const ScreenLabel& label, float widthAtHeightOne);

// Places `labels` (whose `box` holds the wanted rectangle centred on the anchor) in priority
// order. Visible boxes never intersect each other nor any rectangle of `blockers`; a label
// leaves its anchor by at most `maxShift` times its own height, else it is hidden.
void layoutLabels(std::vector<ScreenLabel>& labels, const std::vector<Rect>& blockers, float screenWidth,
                  float screenHeight, float maxShift = 2.5f);

// True when two rectangles share interior area (touching edges do not count).
bool overlaps(const Rect& a, const Rect& b);

}  // namespace platform::gl
