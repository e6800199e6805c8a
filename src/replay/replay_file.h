// The replay file: one level run, enough to play it again exactly. A JSON header line, a compact
// binary body (one record per frame: the unscaled frame time, the input the frame started with,
// the screen size, and every 60th frame the state hash), and a JSON trailer line with the end
// hash and the outcome. docs/replays.md describes the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"

namespace platform::scene {
struct SceneSources;
}

namespace replay {

inline constexpr const char* kFormatName = "phalanx-replay";
inline constexpr int kFormatVersion = 1;

// Where the run began: the engine's clock as the level loaded (a level reached by Restart or
// Next starts with the time of the run before it) and the level played before, whose objects
// kept across loads are still there.
struct RunStart {
  platform::Time time;
  int previousLevel = -1;  // build index, or -1 when the run's level was the first one loaded
};

struct Header {
  std::string build;      // the build that recorded it (informative)
  int levelIndex = 0;     // build index
  std::string levelFile;  // the build list's entry, for messages
  std::string levelHash;  // levelHash() of that file when recorded
  uint64_t seed = 1;      // the engine's random generator, seeded as the level loaded
  std::string pilot;      // "person", "lookahead" or "random"
  std::string recorded;   // UTC date and time, "2026-12-24T07:30:00Z"
  RunStart start;
};

struct Frame {
  float dt = 0;  // unscaled frame time, seconds
  platform::InputFeed input;
  float screenWidth = 0, screenHeight = 0;  // pixels
  std::optional<uint64_t> hash;  // the state hash after this frame, every 60th frame
  bool operator==(const Frame&) const = default;
};

struct Ending {
  long long frames = 0;
  uint64_t hash = 0;       // the state hash after the last frame
  std::string result;      // "complete", "lost", "timeout" or "unfinished" (left before its end)
  double gameTime = 0;
  int coins = 0, soldiers = 0;
};

struct Replay {
  Header header;
  std::vector<Frame> frames;
  std::optional<Ending> ending;  // absent when the file was cut short
};

// Appends a run's bytes as it goes: header first, then frames, then the end.
class Writer {
 public:
  explicit Writer(const Header& header);
  void frame(const Frame& f);
  void end(const Ending& e);
  // The file so far; a run still going reads as a truncated replay.
  std::string bytes() const;
  long long frames() const { return frames_; }

 private:
  void flushRun();
  std::string out_;
  Frame previous_;
  int run_ = 0;  // frames equal to `previous_` not yet written
  long long frames_ = 0;
  bool ended_ = false;
};

enum class ReadStatus { whole, truncated, malformed };

// Reads a replay from its bytes. `whole`: every frame and the end. `truncated`: the file stops
// early; `out` holds every frame up to the last whole one and `error` says where it stops.
// `malformed`: not a replay this build reads; `error` says why.
ReadStatus read(const std::string& bytes, Replay& out, std::string& error);

// The text of the header line and of the trailer line (tests build broken files from them).
std::string headerLine(const Header& h);
std::string endingLine(const Ending& e);

// A fingerprint of a level file and the files it includes, as parsed (spacing does not count).
// Empty with `error` set when the file cannot be read.
std::string levelHash(const std::string& path, std::string& error);
// The same fingerprint of what a scene loader read (platform::LoadedSceneWatch).
std::string levelHash(const platform::scene::SceneSources& sources);

// A measured frame time as the window app and the page hand it to the engine: whole
// microseconds, which a replay writes in two or three bytes instead of a float's four.
float wholeMicroseconds(double seconds);

// 16 hex digits (as game::hashText writes them) to a number.
bool parseHashText(const std::string& text, uint64_t& out);

}  // namespace replay
