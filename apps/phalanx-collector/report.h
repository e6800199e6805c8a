// The level funnel: per day, how many players reached each level and how many completed it. A
// player is one run of the game (the game keeps nothing between runs, so a run is all an event
// can name); a run reached a level when it completed it or the level before it (level 1 comes
// after level 5, as in the game).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "store.h"

namespace collector {

struct FunnelRow {
  std::string day;  // YYYY-MM-DD, the game's clock, UTC
  int level = 0;    // build index, 0 for the first level
  long long reached = 0;
  long long completed = 0;
};

// Days as the report names them, YYYY-MM-DD. False unless `text` is a real calendar day.
bool parseDay(const std::string& text, std::chrono::sys_days& day);
std::string formatDay(std::chrono::sys_days day);

// The latest day with a completed level; false when there is none.
bool latestDay(EventStore& store, std::chrono::sys_days& day);

// The funnel over levels 0 … levels − 1 from day `from` to day `to` (both included), by day then
// level.
std::vector<FunnelRow> queryFunnel(EventStore& store, int levels, std::chrono::sys_days from, std::chrono::sys_days to);

// The funnel as a table: a header, then one line per day and level (levels numbered from 1).
std::string funnelTable(const std::vector<FunnelRow>& rows);

// The funnel as a picture: one band per day, a bar per level for the players reaching it with
// the share that completed it drawn inside.
std::string funnelSvg(const std::vector<FunnelRow>& rows, int levels);

// The same picture as a PNG, `scale` pixels to the SVG's unit, written to `path`. False with the
// reason when the font cannot be read or the file cannot be written.
bool writeFunnelPng(const std::vector<FunnelRow>& rows, int levels, int scale, const std::string& path,
                    std::string& error);

}  // namespace collector
