// `phalanx-sim bench`: times whole headless frames of the benchmark scenes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// Runs dir/NAME.json for each name (every *.json in dir when none are given), printing
// {"bench": NAME, "frames": N, "soldiers": K, "median_ms": x, "p99_ms": y} per scene
// (platform::TimeSamples: the median and the nearest-rank 99th percentile of the frame times).
// 0 when every bench ran, 1 when a bench's set-up expectations failed, 2 for a bad name or file.
// With `tracePath`, every soldier's state after every frame (set-up and timed) goes to that file;
// the timings then include the writing and mean nothing.
int runBenches(const std::string& dir, const std::vector<std::string>& names, std::ostream& out, std::ostream& err,
               const std::string& tracePath = "");

}  // namespace tools
