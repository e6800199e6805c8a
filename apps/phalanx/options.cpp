#include "options.h"

#include <charconv>
#include <cstring>

namespace phalanx_app {

const char* const kUsage =
    "usage: phalanx [--level N] [--scene FILE] [--bot] [--frames N] [--screenshot FILE.png] [--size WxH]\n"
    "               [--replay FILE [--speed N]]\n";

namespace {

template <class T>
bool number(const char* text, T lo, T hi, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--bot") {
      o.bot = true;
    } else if (a == "--level") {
      if (!value(v)) return false;
      if (!number(v, 1, 1000, o.level)) return error = "--level takes a level number from 1", false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      if (!number(v, 1LL, 100000000LL, o.frames)) return error = "--frames takes a positive number", false;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
      if (o.screenshot.size() < 5 || o.screenshot.substr(o.screenshot.size() - 4) != ".png")
        return error = "--screenshot takes a file name ending in .png", false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      const std::string s = v;
      const size_t x = s.find('x');
      if (x == std::string::npos || !number(s.substr(0, x).c_str(), 64, 8192, o.width) ||
          !number(s.substr(x + 1).c_str(), 64, 8192, o.height))
        return error = "--size takes WIDTHxHEIGHT in pixels, e.g. 1280x720", false;
      o.sizeGiven = true;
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
  if (o.speed != 1 && o.replay.empty()) return error = "--speed goes with --replay", false;
  if (!o.replay.empty() && (o.bot || !o.scene.empty()))
    return error = "--replay plays a recorded run; it takes neither --bot nor --scene", false;
  return true;
}

}  // namespace phalanx_app
