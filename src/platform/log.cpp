/*
 * Hands each line to a replaceable sink, or to standard error with a newline added while none is
 * set.
 */
#include "platform/log.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {
// Built on first use, so logging works even during static initialisation.
LogSink& sink() {
  static LogSink current;
  return current;
}
}  // namespace

void debugLog(const std::string& line) {
  if (sink()) sink()(line);
  else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

LogSink setLogSink(LogSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace platform
