/*
 * Turns the command line into an Options and holds the texts that explain it. parseOptions() walks
 * the arguments once, from left to right, and stops at the first malformed one with its message in
 * error. Rules that join several flags wait until the walk is over, so flags may come in any
 * order. On failure the Options may already be partly filled, so callers must not use it.
 */
#include "options.h"

#include <charconv>
#include <cstring>

namespace phalanx_app {

const char* const kUsage =
    "usage: phalanx [--level N] [--scene FILE] [--watch] [--inspect] [--bot [random] [--seed N]] [--frames N] [--screenshot FILE.png [--screenshot-at N,...]]\n"
    "               [--size WxH] [--speed N] [--report] [--sound-log FILE] [--replay FILE] [--help]\n";

const char* const kHelp =
    "phalanx: steer an army of soldiers through gates, traps and enemy armies to the finale.\n"
    "\n"
    "usage: phalanx [--level N] [--scene FILE] [--watch] [--inspect] [--bot [random] [--seed N]] [--frames N] [--screenshot FILE.png [--screenshot-at N,...]]\n"
    "               [--size WxH] [--speed N] [--report] [--sound-log FILE] [--replay FILE] [--help]\n"
    "\n"
    "  --level N          start at level N, 1 to 5 (default 1)\n"
    "  --scene FILE       show one scene file instead of the levels\n"
    "  --watch            restart the level (or scene) when one of its files changes\n"
    "  --inspect          start with the inspector open (F1 or Tab opens and closes it)\n"
    "  --bot              the autopilot plays (from the first click or key)\n"
    "  --bot random       the random pilot plays instead, seeded by --seed N (default 1)\n"
    "  --frames N         quit after N fixed 1/60 s frames and print the frame times as JSON\n"
    "  --screenshot FILE  write the last frame as a PNG (with --frames)\n"
    "  --screenshot-at N,...  also write frames N, ... as FILE-N.png (with --frames)\n"
    "  --size WxH         window size in pixels (default: portrait, fitted to the screen)\n"
    "  --speed N          play N times faster than real time (1 to 64), the same game; with\n"
    "                     --replay, N times the recorded pace\n"
    "  --report           print what the player sees as one JSON line each time the level, the\n"
    "                     panel or the pause changes (for tests)\n"
    "  --sound-log FILE   write one JSON line per sound started\n"
    "  --replay FILE      play a recorded run back (every run is recorded, see docs/replays.md)\n"
    "  --help             this text\n"
    "\n"
    "Controls: click or press an arrow key to start; drag with the mouse, or hold the left/right\n"
    "arrows or A/D, to steer; click the panels' buttons; Escape quits.\n";

const char* const kControls =
    "phalanx: click or press an arrow key to start; drag the mouse or hold left/right (A/D) to steer; Escape quits";

namespace {

// Accepts text only if the whole of it is a number within lo and hi. "12x" stops short of end, an
// empty string has no digits, and a value too big for T sets ec, so each fails. T is deduced from
// lo, hi and out together, which is why the calls write 1LL for a long long target. A number that
// parses but is out of range has already been stored in out when this returns false.
template <class T>
bool number(const char* text, T lo, T hi, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  bool seedGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps i past the value it takes, so the loop does not read that value as a flag. On false
    // the message is already set and the caller just returns.
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      // The walk goes on after this, so a malformed argument further along still fails the parse.
      o.help = true;
    } else if (a == "--bot") {
      o.bot = true;
      // The word is optional: anything else after --bot is left for the next turn of the loop.
      if (i + 1 < argc && std::strcmp(argv[i + 1], "random") == 0) {
        o.randomBot = true;
        ++i;
      }
    } else if (a == "--report") {
      o.report = true;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      // The comma operator sets the message first and then returns false; the same form is used
      // below.
      if (!number(v, 0ULL, ~0ULL, o.seed)) return error = "--seed takes a whole number of at least 0", false;
      seedGiven = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else if (a == "--inspect") {
      o.inspect = true;
    } else if (a == "--level") {
      if (!value(v)) return false;
      // The bound of 1000 only limits the number; whether such a level exists is not checked here.
      if (!number(v, 1, 1000, o.level)) return error = "--level takes a level number from 1 (as the game shows it)", false;
      o.levelNamed = true;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      if (!number(v, 1LL, 100000000LL, o.frames)) return error = "--frames takes a positive number", false;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
      // At least five characters means a name before the extension: "a.png" passes, ".png" does
      // not. The size test comes first because size() - 4 would wrap around for a shorter string.
      if (o.screenshot.size() < 5 || o.screenshot.substr(o.screenshot.size() - 4) != ".png")
        return error = "--screenshot takes a file name ending in .png", false;
    } else if (a == "--screenshot-at") {
      if (!value(v)) return false;
      // Takes one number per turn: "10,20" stores 10, moves p past the comma, then stores 20 and
      // stops. "10," fails, since the part after the comma is empty. Giving the flag again adds to
      // the list.
      for (const char* p = v;;) {
        const char* comma = std::strchr(p, ',');
        const std::string part = comma ? std::string(p, comma) : std::string(p);
        long long frame = 0;
        if (!number(part.c_str(), 1LL, 100000000LL, frame))
          return error = "--screenshot-at takes frame numbers from 1, separated by commas", false;
        o.screenshotAt.push_back(frame);
        if (!comma) break;
        p = comma + 1;
      }
    } else if (a == "--sound-log") {
      if (!value(v)) return false;
      o.soundLog = v;
    } else if (a == "--size") {
      if (!value(v)) return false;
      const std::string s = v;
      const size_t x = s.find('x');
      // Splits at the first x, so "1280x720" gives 1280 and 720, while "1280x720x2" fails on
      // "720x2".
      if (x == std::string::npos || !number(s.substr(0, x).c_str(), 64, 8192, o.width) ||
          !number(s.substr(x + 1).c_str(), 64, 8192, o.height))
        return error = "--size takes WIDTHxHEIGHT in pixels, e.g. 1280x720", false;
    } else if (a == "--replay") {
      if (!value(v)) return false;
      o.replay = v;
    } else if (a == "--speed") {
      if (!value(v)) return false;
      if (!number(v, 1, 64, o.speed)) return error = "--speed takes a whole number from 1 to 64", false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // frames is 0 only when --frames was not given, since its smallest accepted value is 1.
  if (!o.screenshotAt.empty() && (o.screenshot.empty() || o.frames == 0))
    return error = "--screenshot-at goes with --screenshot and --frames", false;
  if (seedGiven && !o.randomBot) return error = "--seed goes with --bot random", false;
  if (!o.replay.empty() && (o.bot || !o.scene.empty() || o.watch))
    return error = "--replay plays a recorded run; it takes no --bot, --scene or --watch", false;
  return true;
}

}  // namespace phalanx_app
