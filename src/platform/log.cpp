#include "platform/log.h"

#include <iostream>
#include <utility>

namespace platform {

namespace {
LogSink& sink() {
  static LogSink current;
  return current;
}
}  // namespace

void debugLog(const std::string& line) {
  if (sink()) sink()(line);
  else std::cerr << line << '\n';
}

LogSink setLogSink(LogSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace platform
