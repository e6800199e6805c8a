// The one HTTP call the game makes: a JSON POST with a bearer key, answered or not. Backends
// (src/platform/http/ on the desktop; the browser has its own fetch) sit behind it, so the headless
// core and the browser build never link an HTTP library.
#pragma once

#include <string>

namespace platform {

struct HttpResponse {
  int status = 0;          // 0: no answer (refused, timed out, TLS failed); `error` says why
  std::string body;        // the answer's body, when there is one
  std::string error;       // why there was no answer; never holds the key
  std::string retryAfter;  // the answer's Retry-After header as sent; empty when it has none
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // POSTs `body` (application/json) to `origin` (scheme://host:port) at `path`, with
  // "Authorization: Bearer KEY". Blocks until answered or timed out: call it off the frame thread.
  virtual HttpResponse postJson(const std::string& origin, const std::string& path, const std::string& bearerKey,
                                const std::string& body) = 0;
};

}  // namespace platform
