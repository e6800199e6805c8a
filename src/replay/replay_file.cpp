/*
 * Converts replays between memory and their byte form: a JSON header line, a stream of frame
 * records, then an end byte and a JSON trailer line. Writer and read() mirror each other: both
 * hold the last frame, and a record carries only what differs from it. They must therefore agree
 * on that frame, on the order of fields and on the grids, or later values come out wrong. A float
 * written in a record comes back bit for bit. read() tells a file cut short from a malformed one
 * and keeps the frames decoded before the cut.
 */
#include "replay/replay_file.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "game/state_hash.h"
#include "platform/scene_sources.h"

namespace replay {

using nlohmann::json;

namespace {

// ---------------------------------------------------------------- the body's encoding
//
// A record starts with one byte. 0x00-0x7F: a frame, its bits saying what changed since the
// frame before (the fields that did not change are not written). 0x80-0xFE: 1 to 127 frames
// equal to the one before. 0xFF: the end of the frames; the trailer line follows.

enum : unsigned {
  // These seven bits stay below 0x80, so a flag byte cannot be taken for a run of repeats or the
  // end byte. An eighth flag would not fit here; the second flag byte has room.
  kDt = 1u << 0,
  kPointerDown = 1u << 1,  // the value itself, not a change
  kPointerMoved = 1u << 2,
  kClick = 1u << 3,  // a click at this frame, its position follows
  kJoystick = 1u << 4,
  kMore = 1u << 5,  // a second flag byte: keys, screen size
  kHash = 1u << 6,
};
enum : unsigned { kMoreKeys = 1u << 0, kMoreScreen = 1u << 1 };
enum : unsigned { kStickScripted = 1u << 0, kStickH = 1u << 1, kStickV = 1u << 2 };
// The byte itself holds the run length: 0x80 is one repeat, 0x82 is three, 0xFE is 127.
constexpr unsigned char kFirstRun = 0x80, kLastRun = 0xFE, kEnd = 0xFF;
constexpr int kMaxRun = kLastRun - kFirstRun + 1;

// Grids the values usually sit on: they are written as small whole steps of the grid, and any
// value off its grid goes as its four raw bytes. Frame times of the window app and the page are
// whole microseconds; pointer positions eighths of a pixel; joystick values from keys are -1, 0, 1.
constexpr double kDtGrid = 1e6, kPointerGrid = 8, kStickGrid = 4096, kScreenGrid = 1;
constexpr double kMaxSteps = 9007199254740992.0;  // 2^53: every step count a double holds exactly

// The number of grid steps that gives back exactly v, or none. On the pointer grid 100.125 is 801
// steps; 100.1 rounds to 801 as well, but that rebuilds as 100.125, so it is off the grid.
std::optional<long long> gridSteps(float v, double grid) {
  const double steps = std::nearbyint(static_cast<double>(v) * grid);
  // Written as a negated comparison so that NaN fails too. It also keeps the cast below within
  // what a long long holds.
  if (!(std::fabs(steps) < kMaxSteps)) return std::nullopt;
  const long long k = static_cast<long long>(steps);
  // Rebuilt from the whole number, as the reader does (which is how -0 falls off the grid).
  const float back = static_cast<float>(static_cast<double>(k) / grid);
  // The bits are compared because == would take -0 for 0 and lose the sign.
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &v, 4);
  std::memcpy(&b, &back, 4);
  if (a != b) return std::nullopt;  // off the grid, -0, or not a number
  return k;
}

// Folds the sign into the lowest bit so that small changes either way stay small numbers: 0, -1,
// 1, -2 become 0, 1, 2, 3. Without it a change of -1 would need a varint of full length.
uint64_t zigzag(long long v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The inverse: 5 gives 2 with its low bit set, and 2 ^ -1 is -3.
long long unzigzag(uint64_t u) { return static_cast<long long>(u >> 1) ^ -static_cast<long long>(u & 1); }

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// A 64-bit value takes at most ten bytes.
void putVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Shifts put the lowest byte first whatever the machine's own byte order, and Cursor::raw32()
// reads it back the same way.
void putRaw32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A float as its change from `previous`: tag 0 a step count from the previous value (both on
// the grid), 1 a step count from zero, 2 the raw bits.
void putFloat(std::string& out, float v, float previous, double grid) {
  const std::optional<long long> k = gridSteps(v, grid);
  if (!k) {
    putVarint(out, 2);
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    putRaw32(out, bits);
    return;
  }
  // The tag sits in the low two bits and the zigzag count above it. A pointer going from 100 to
  // 100.5 is 804 - 800 = 4 steps, zigzag 8, shifted to 32: one byte. Counts stay below 2^53, so
  // neither the difference nor the shifts overflow.
  if (const std::optional<long long> p = gridSteps(previous, grid))
    putVarint(out, zigzag(*k - *p) << 2);
  else
    putVarint(out, (zigzag(*k) << 2) | 1);
}

// Reads the body without copying it, so the string must outlive the cursor. A false result alone
// means the bytes ran out; with `bad` set as well, they were there but cannot be valid.
struct Cursor {
  const std::string& bytes;
  size_t at;
  bool more() const { return at < bytes.size(); }
  bool byte(unsigned& out) {
    if (at >= bytes.size()) return false;
    out = static_cast<unsigned char>(bytes[at++]);
    return true;
  }
  // False at the end of the bytes; `bad` set for a varint longer than 64 bits.
  bool varint(uint64_t& out, bool& bad) {
    out = 0;
    for (int shift = 0;; shift += 7) {
      unsigned b = 0;
      if (!byte(b)) return false;
      // The tenth byte has room for one bit only, so a larger value, or a continuation bit, would
      // run past 64 bits.
      if (shift == 63 && b > 1) return bad = true, false;
      out |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
      if (shift >= 63) return bad = true, false;
    }
  }
  bool raw32(uint32_t& out) {
    // `at` never passes the size, so the subtraction cannot wrap. Nothing is consumed when too few
    // bytes are left.
    if (bytes.size() - at < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at++])) << (8 * i);
    return true;
  }
  bool raw64(uint64_t& out) {
    uint32_t lo = 0, hi = 0;
    // Checked for both halves at once, so neither raw32() call below can fail.
    if (bytes.size() - at < 8) return false;
    raw32(lo);
    raw32(hi);
    out = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
  }
  bool readFloat(float& v, float previous, double grid, bool& bad) {
    uint64_t u = 0;
    if (!varint(u, bad)) return false;
    const unsigned tag = static_cast<unsigned>(u & 3);
    if (tag == 2) {
      // The raw tag carries no count, so any higher bit set here is an error.
      if (u != 2) return bad = true, false;
      uint32_t bits = 0;
      if (!raw32(bits)) return false;
      std::memcpy(&v, &bits, 4);
      return true;
    }
    if (tag == 3) return bad = true, false;
    long long k = unzigzag(u >> 2);
    if (tag == 0) {
      // putFloat() uses tag 0 only when the previous value is on the grid; otherwise there is no
      // count to add the change to.
      const std::optional<long long> p = gridSteps(previous, grid);
      if (!p) return bad = true, false;
      k += *p;
    }
    // The decoded change is at most 2^61 in size, so adding the previous count could not overflow.
    // The sum must still be one that gridSteps() could have produced.
    if (!(std::fabs(static_cast<double>(k)) < kMaxSteps)) return bad = true, false;
    v = static_cast<float>(static_cast<double>(k) / grid);
    return true;
  }
};

// Compares bits, so a NaN equals an identical NaN and is not written again each frame.
bool same(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Equal to the bit (0 and -0 differ), the hash aside: such a frame can be written as a repeat.
bool repeats(const Frame& f, const Frame& p) {
  // Click positions count only when both frames click; without a click they are not in the record
  // at all.
  const platform::InputFeed &a = f.input, &b = p.input;
  return same(f.dt, p.dt) && same(f.screenWidth, p.screenWidth) && same(f.screenHeight, p.screenHeight) &&
         a.pointerDown == b.pointerDown && same(a.pointerX, b.pointerX) && same(a.pointerY, b.pointerY) &&
         a.click == b.click && (!a.click || (same(a.clickX, b.clickX) && same(a.clickY, b.clickY))) &&
         a.joystickScripted == b.joystickScripted && same(a.joystickH, b.joystickH) &&
         same(a.joystickV, b.joystickV) && a.keys == b.keys;
}

// Works out all flags first, then writes the fields in the exact order readFrame() takes them. `p`
// must be the frame the reader will hold at this point.
void putFrame(std::string& out, const Frame& f, const Frame& p) {
  const platform::InputFeed &in = f.input, &was = p.input;
  unsigned flags = 0, more = 0, stick = 0;
  if (!same(f.dt, p.dt)) flags |= kDt;
  // Pointer and click bits give the state itself, so a held pointer sets its bit in every record,
  // even when nothing else changed.
  if (in.pointerDown) flags |= kPointerDown;
  if (!same(in.pointerX, was.pointerX) || !same(in.pointerY, was.pointerY)) flags |= kPointerMoved;
  if (in.click) flags |= kClick;
  if (in.joystickScripted) stick |= kStickScripted;
  if (!same(in.joystickH, was.joystickH)) stick |= kStickH;
  if (!same(in.joystickV, was.joystickV)) stick |= kStickV;
  // The stick byte carries the scripted state plus the axes that changed. It is left out only when
  // it would say "scripted as before, no axis changed"; a switch from scripted to not gives 0
  // against 1 and is written.
  if (stick != (was.joystickScripted ? kStickScripted : 0u)) flags |= kJoystick;
  if (in.keys != was.keys) more |= kMoreKeys;
  if (!same(f.screenWidth, p.screenWidth) || !same(f.screenHeight, p.screenHeight)) more |= kMoreScreen;
  if (more) flags |= kMore;
  if (f.hash) flags |= kHash;

  out += static_cast<char>(flags);
  if (flags & kDt) putFloat(out, f.dt, p.dt, kDtGrid);
  if (flags & kPointerMoved) {
    putFloat(out, in.pointerX, was.pointerX, kPointerGrid);
    putFloat(out, in.pointerY, was.pointerY, kPointerGrid);
  }
  if (flags & kClick) {
    putFloat(out, in.clickX, was.clickX, kPointerGrid);
    putFloat(out, in.clickY, was.clickY, kPointerGrid);
  }
  if (flags & kJoystick) {
    out += static_cast<char>(stick);
    if (stick & kStickH) putFloat(out, in.joystickH, was.joystickH, kStickGrid);
    if (stick & kStickV) putFloat(out, in.joystickV, was.joystickV, kStickGrid);
  }
  if (flags & kMore) {
    out += static_cast<char>(more);
    if (more & kMoreKeys) putVarint(out, in.keys);
    if (more & kMoreScreen) {
      putFloat(out, f.screenWidth, p.screenWidth, kScreenGrid);
      putFloat(out, f.screenHeight, p.screenHeight, kScreenGrid);
    }
  }
  // Low half first, as raw64() expects.
  if (f.hash) {
    putRaw32(out, static_cast<uint32_t>(*f.hash));
    putRaw32(out, static_cast<uint32_t>(*f.hash >> 32));
  }
}

// `cut` means the bytes ran out inside a record, which read() reports as truncated; `bad` means
// they cannot be valid, which it reports as malformed.
enum class Got { frame, end, cut, bad };

// One frame record after its flag byte. The click position is kept between clicks, so the
// next one is written as a change from it.
Got readFrame(Cursor& c, unsigned flags, Frame& f, std::string& error) {
  bool bad = false;
  // One failed read can mean either case, so `bad` decides; the text is set only for malformed
  // data, since read() writes its own message for a cut.
  auto fail = [&](const char* what) {
    if (bad) error = what;
    return bad ? Got::bad : Got::cut;
  };
  // `f` comes in as the previous frame and is updated in place, so a field without a flag keeps
  // its old value. The copy gives the changes a fixed base.
  const Frame p = f;
  // A hash belongs to one frame and must not carry over to the next.
  f.hash.reset();
  platform::InputFeed& in = f.input;
  in.pointerDown = flags & kPointerDown;
  in.click = flags & kClick;
  if ((flags & kDt) && !c.readFloat(f.dt, p.dt, kDtGrid, bad)) return fail("a bad frame time");
  if (flags & kPointerMoved) {
    if (!c.readFloat(in.pointerX, p.input.pointerX, kPointerGrid, bad) ||
        !c.readFloat(in.pointerY, p.input.pointerY, kPointerGrid, bad))
      return fail("a bad pointer position");
  }
  if (flags & kClick) {
    if (!c.readFloat(in.clickX, p.input.clickX, kPointerGrid, bad) ||
        !c.readFloat(in.clickY, p.input.clickY, kPointerGrid, bad))
      return fail("a bad click position");
  }
  if (flags & kJoystick) {
    unsigned stick = 0;
    if (!c.byte(stick)) return Got::cut;
    // An unknown bit could mean further bytes, and everything after them would be read out of
    // step.
    if (stick & ~(kStickScripted | kStickH | kStickV)) return error = "unknown joystick flags", Got::bad;
    in.joystickScripted = stick & kStickScripted;
    if ((stick & kStickH) && !c.readFloat(in.joystickH, p.input.joystickH, kStickGrid, bad))
      return fail("a bad joystick value");
    if ((stick & kStickV) && !c.readFloat(in.joystickV, p.input.joystickV, kStickGrid, bad))
      return fail("a bad joystick value");
  }
  if (flags & kMore) {
    unsigned more = 0;
    if (!c.byte(more)) return Got::cut;
    if (more & ~(kMoreKeys | kMoreScreen)) return error = "unknown frame flags", Got::bad;
    if (more & kMoreKeys) {
      uint64_t keys = 0;
      if (!c.varint(keys, bad)) return fail("a bad key set");
      // Tested on the full 64 bits, before the cast could drop high ones. Any bit at or above
      // Key::count is refused.
      if (keys >> static_cast<int>(platform::Key::count)) return error = "keys this build does not know", Got::bad;
      in.keys = static_cast<unsigned>(keys);
    }
    if (more & kMoreScreen) {
      if (!c.readFloat(f.screenWidth, p.screenWidth, kScreenGrid, bad) ||
          !c.readFloat(f.screenHeight, p.screenHeight, kScreenGrid, bad))
        return fail("a bad screen size");
    }
  }
  if (flags & kHash) {
    uint64_t h = 0;
    if (!c.raw64(h)) return Got::cut;
    f.hash = h;
  }
  // Applies to an inherited frame time as well as one just read, and the negated form also refuses
  // NaN.
  if (!(f.dt >= 0.0f && f.dt <= 3600.0f)) return error = "a frame time outside 0 ... 3600 s", Got::bad;
  return Got::frame;
}

// ---------------------------------------------------------------- header and trailer

nlohmann::ordered_json timeJson(const platform::Time& t) {
  return {{"frameTime", t.frameTime},       {"unscaledFrameTime", t.unscaledFrameTime},
          {"gameTime", t.gameTime},         {"unscaledTime", t.unscaledTime},
          {"timeScale", t.timeScale},       {"frameCount", t.frameCount}};
}

// Fetches typed fields and stops at the first problem: once `error` holds text, each later get()
// fails and leaves it alone. Readers that share one error string therefore report only the first
// fault.
struct JsonReader {
  const json& j;
  std::string& error;
  const char* where;
  template <class T>
  bool get(const char* key, T& out) {
    if (!error.empty()) return false;
    auto it = j.find(key);
    bool ok = it != j.end();
    if (ok) {
      if constexpr (std::is_same_v<T, std::string>) ok = it->is_string();
      else if constexpr (std::is_integral_v<T>) ok = it->is_number_integer();
      else ok = it->is_number();
    }
    if (!ok) {
      error = std::string(where) + " has no " + (it == j.end() ? "" : "usable ") + "\"" + key + "\"";
      return false;
    }
    // The parser stores non-negative integers as unsigned, and those are compared as unsigned, so
    // a seed of 2^63 or more is accepted for a uint64_t but refused for an int.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      // Integers outside the field's range are as bad as missing ones.
      if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())
                                   : it->get<long long>() < static_cast<long long>(std::numeric_limits<T>::min()) ||
                                         it->get<long long>() > static_cast<long long>(std::numeric_limits<T>::max())) {
        error = std::string(where) + " has \"" + key + "\" out of range";
        return false;
      }
    }
    out = it->get<T>();
    return true;
  }
};

bool parseLine(const std::string& text, json& out) {
  // With exceptions turned off, bad text gives a discarded value and not a throw.
  out = json::parse(text, nullptr, false);
  return !out.is_discarded() && out.is_object();
}

bool readHeader(const json& j, Header& h, std::string& error) {
  JsonReader r{j, error, "the header"};
  std::string format;
  int version = 0;
  // Format and version come before the other fields, so a foreign file or another version is
  // reported as such and not as a missing field.
  if (!r.get("format", format) || format != kFormatName) {
    error = "not a replay (no \"format\": \"" + std::string(kFormatName) + "\" in its first line)";
    return false;
  }
  if (!r.get("version", version)) return false;
  if (version != kFormatVersion) {
    error = "format version " + std::to_string(version) + "; this build reads version " + std::to_string(kFormatVersion);
    return false;
  }
  auto level = j.find("level");
  auto start = j.find("start");
  if (level == j.end() || !level->is_object()) return error = "the header has no \"level\"", false;
  if (start == j.end() || !start->is_object()) return error = "the header has no \"start\"", false;
  JsonReader lr{*level, error, "the header's level"};
  JsonReader sr{*start, error, "the header's start"};
  // The three readers share `error`, and || stops at the first field that fails. The keys must
  // match those headerLine() writes.
  if (!r.get("build", h.build) || !r.get("seed", h.seed) || !r.get("pilot", h.pilot) ||
      !r.get("recorded", h.recorded) || !lr.get("index", h.levelIndex) || !lr.get("file", h.levelFile) ||
      !lr.get("hash", h.levelHash) || !sr.get("frameTime", h.start.time.frameTime) ||
      !sr.get("unscaledFrameTime", h.start.time.unscaledFrameTime) || !sr.get("gameTime", h.start.time.gameTime) ||
      !sr.get("unscaledTime", h.start.time.unscaledTime) || !sr.get("timeScale", h.start.time.timeScale) ||
      !sr.get("frameCount", h.start.time.frameCount) || !sr.get("previousLevel", h.start.previousLevel))
    return false;
  if (h.levelIndex < 0) return error = "the header's level has a negative \"index\"", false;
  return true;
}

bool readEnding(const json& j, Ending& e, std::string& error) {
  JsonReader r{j, error, "the end"};
  std::string hash;
  if (!r.get("frames", e.frames) || !r.get("hash", hash) || !r.get("result", e.result) ||
      !r.get("time", e.gameTime) || !r.get("coins", e.coins) || !r.get("soldiers", e.soldiers))
    return false;
  if (!parseHashText(hash, e.hash)) return error = "the end's \"hash\" is not 16 hex digits", false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- writing

std::string headerLine(const Header& h) {
  nlohmann::ordered_json start = timeJson(h.start.time);
  start["previousLevel"] = h.start.previousLevel;
  // Ordered: "format" leads, so a file cut inside its header is still known for a replay.
  const nlohmann::ordered_json j = {{"format", kFormatName},
                  {"version", kFormatVersion},
                  {"build", h.build},
                  {"level", {{"index", h.levelIndex}, {"file", h.levelFile}, {"hash", h.levelHash}}},
                  {"seed", h.seed},
                  {"pilot", h.pilot},
                  {"recorded", h.recorded},
                  {"start", start}};
  // dump() without indentation keeps the object on one line and escapes newlines inside strings,
  // so the first newline in a file is the header's end.
  return j.dump() + "\n";
}

std::string endingLine(const Ending& e) {
  const nlohmann::ordered_json j = {{"frames", e.frames}, {"hash", game::hashText(e.hash)}, {"result", e.result},
                  {"time", e.gameTime}, {"coins", e.coins},                {"soldiers", e.soldiers}};
  return j.dump() + "\n";
}

Writer::Writer(const Header& header) : out_(headerLine(header)) {}

// Writes the waiting repeats in chunks of at most 127: a run of 300 becomes 127, 127 and 46, the
// bytes 0xFE 0xFE 0xAD.
void Writer::flushRun() {
  while (run_ > 0) {
    const int n = run_ < kMaxRun ? run_ : kMaxRun;
    out_ += static_cast<char>(kFirstRun + n - 1);
    run_ -= n;
  }
}

void Writer::frame(const Frame& f) {
  if (ended_) return;
  ++frames_;
  // The first frame has nothing to repeat, and read() refuses a repeat there. A frame with a hash
  // needs its own record, because a repeat byte has no place for one.
  if (frames_ > 1 && !f.hash && repeats(f, previous_)) {
    ++run_;
    return;
  }
  // The waiting repeats came before this frame, so they must go out first.
  flushRun();
  putFrame(out_, f, previous_);
  const platform::InputFeed before = previous_.input;
  previous_ = f;
  previous_.hash.reset();
  if (!f.input.click) {
    // Not written: the next click is written as a change from the last one, as the reader has it.
    previous_.input.clickX = before.clickX;
    previous_.input.clickY = before.clickY;
  }
}

// Repeats still waiting go out before the end byte, or the trailer's frame count would not match
// what read() finds. Later calls to frame() and end() are ignored.
void Writer::end(const Ending& e) {
  if (ended_) return;
  flushRun();
  out_ += static_cast<char>(kEnd);
  out_ += endingLine(e);
  ended_ = true;
}

// Adds the waiting repeats to a copy only, so a snapshot in mid-run does not split the run in the
// final bytes. Before end() has been called, read() reports such a snapshot as truncated but still
// returns its frames.
std::string Writer::bytes() const {
  if (run_ == 0) return out_;
  std::string out = out_;
  for (int left = run_; left > 0; left -= kMaxRun)
    out += static_cast<char>(kFirstRun + (left < kMaxRun ? left : kMaxRun) - 1);
  return out;
}

// ---------------------------------------------------------------- reading

ReadStatus read(const std::string& bytes, Replay& out, std::string& error) {
  out = Replay{};
  error.clear();
  const size_t headerEnd = bytes.find('\n');
  json j;
  if (headerEnd == std::string::npos) {
    if (bytes.empty()) return error = "the file is empty", ReadStatus::malformed;
    // The header is written first, "format" first: a header cut short still starts like one.
    const std::string start = "{\"format\":\"";
    // Takes no more than the expected opening is long, then asks whether that opening begins with
    // it. Any cut of a real header passes, even one after a few characters.
    const std::string head = bytes.substr(0, start.size() + std::strlen(kFormatName));
    if ((start + kFormatName).rfind(head, 0) == 0) return error = "the file stops inside its header", ReadStatus::truncated;
    return error = "not a replay (its first line is not a replay header)", ReadStatus::malformed;
  }
  if (!parseLine(bytes.substr(0, headerEnd), j)) {
    error = "not a replay (its first line is not a JSON object)";
    return ReadStatus::malformed;
  }
  if (!readHeader(j, out.header, error)) return ReadStatus::malformed;

  Cursor c{bytes, headerEnd + 1};
  // The last decoded record, which the next one changes. Repeats need not update it, as they equal
  // it in all but the hash.
  Frame f;
  while (c.more()) {
    unsigned b = 0;
    c.byte(b);
    if (b == kEnd) {
      const size_t lineEnd = bytes.find('\n', c.at);
      if (lineEnd == std::string::npos) {
        error = "the file stops inside its end line, after frame " + std::to_string(out.frames.size());
        return ReadStatus::truncated;
      }
      json e;
      Ending ending;
      if (!parseLine(bytes.substr(c.at, lineEnd - c.at), e)) return error = "its end line is not a JSON object", ReadStatus::malformed;
      if (!readEnding(e, ending, error)) return ReadStatus::malformed;
      // The end line must close the file; anything after it makes the replay malformed.
      if (lineEnd + 1 != bytes.size()) return error = "bytes follow its end line", ReadStatus::malformed;
      if (ending.frames != static_cast<long long>(out.frames.size()))
        return error = "its end counts " + std::to_string(ending.frames) + " frames but it holds " +
                       std::to_string(out.frames.size()),
               ReadStatus::malformed;
      out.ending = ending;
      return ReadStatus::whole;
    }
    if (b >= kFirstRun) {
      if (out.frames.empty()) return error = "it repeats a frame before its first one", ReadStatus::malformed;
      Frame repeat = out.frames.back();
      // The frame repeated may carry a hash, but that was taken after that frame alone.
      repeat.hash.reset();
      out.frames.insert(out.frames.end(), b - kFirstRun + 1, repeat);
      continue;
    }
    // The flag byte is already consumed, so the record began one byte earlier; the message gives
    // this offset from the start of the file.
    const size_t recordStart = c.at - 1;
    switch (readFrame(c, b, f, error)) {
      case Got::frame: out.frames.push_back(f); break;
      case Got::bad:
        error = "frame " + std::to_string(out.frames.size() + 1) + " (byte " + std::to_string(recordStart) + ") has " + error;
        return ReadStatus::malformed;
      default:
        error = "the file stops inside frame " + std::to_string(out.frames.size() + 1);
        return ReadStatus::truncated;
    }
  }
  // The bytes ended between two records. Every frame is complete, but without the end line the
  // replay still counts as truncated.
  error = "the file stops after frame " + std::to_string(out.frames.size()) + ", before its end line";
  return ReadStatus::truncated;
}

// ---------------------------------------------------------------- the level's fingerprint

std::string levelHash(const std::string& path, std::string& error) {
  // Collects the level file and its includes from disk and hashes them with the overload below, so
  // the result is comparable with a hash of sources already loaded. On failure it returns an empty
  // string and sets `error`.
  platform::LoadError problem;
  json scene;
  if (!platform::scene::readJsonFile(path, scene, problem)) {
    error = problem.text();
    return {};
  }
  platform::scene::SceneSources sources;
  std::vector<platform::LoadError> problems;
  if (!platform::scene::gatherSources(scene, path, std::filesystem::path(path).parent_path().generic_string(), sources,
                                     problems)) {
    error = problems.empty() ? path + ": its includes cannot be read" : problems.front().text();
    return {};
  }
  return levelHash(sources);
}

std::string levelHash(const platform::scene::SceneSources& sources) {
  uint64_t h = 0xcbf29ce484222325ULL;
  // Hashes the parsed documents as dump() prints them, not the raw text, so spacing and line
  // breaks in a file do not alter the result. Each byte is mixed in and then multiplied, so the
  // order of the files counts. The product wraps at 64 bits.
  for (const auto& file : sources.files)
    for (char ch : file->doc->dump()) h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001b3ULL;
  return game::hashText(h);
}

float wholeMicroseconds(double seconds) {
  // Zero, negative values and NaN all give 0. Above that, 0.0166666 s becomes 16667 steps, or
  // 0.016667 s, and the cap at 3600 matches the longest frame time readFrame() accepts.
  if (!(seconds > 0)) return 0.0f;
  // Rebuilt as the reader rebuilds a step count of the frame-time grid, so it stays on the grid.
  return static_cast<float>(std::nearbyint(std::min(seconds, 3600.0) * kDtGrid) / kDtGrid);
}

bool parseHashText(const std::string& text, uint64_t& out) {
  // Checked first because stoull alone would also take leading spaces, a sign, a 0x prefix or a
  // shorter number. Sixteen hex digits exactly fill 64 bits, so the call below cannot throw.
  if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  out = std::stoull(text, nullptr, 16);
  return true;
}

}  // namespace replay
