// The HTTP library behind HttpTransport, built as a module that phalanx_http loads on the first
// request (see http_transport.cpp): TLS with the system's certificate store, short timeouts so
// that a dead collector costs the delivery thread seconds, not minutes.
#include <httplib.h>

#include "platform/http.h"

namespace platform {

namespace {

constexpr time_t kConnectSeconds = 3;
constexpr time_t kReadWriteSeconds = 10;

class HttplibTransport : public HttpTransport {
 public:
  HttpResponse postJson(const std::string& origin, const std::string& path, const std::string& bearerKey,
                        const std::string& body) override {
    HttpResponse out;
    httplib::Client client(origin);
    if (!client.is_valid()) {
      out.error = "cannot use " + origin;
      return out;
    }
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kReadWriteSeconds, 0);
    client.set_write_timeout(kReadWriteSeconds, 0);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);
    const httplib::Headers headers = {{"Authorization", "Bearer " + bearerKey}};
    httplib::Result result = client.Post(path.c_str(), headers, body, "application/json");
    if (!result) {
      out.error = httplib::to_string(result.error());
      return out;
    }
    out.status = result->status;
    out.body = result->body;
    out.retryAfter = result->get_header_value("Retry-After");
    return out;
  }
};

}  // namespace

}  // namespace platform

// The module's one entry point; the caller owns the transport.
extern "C" __attribute__((visibility("default"))) platform::HttpTransport* phalanx_http_backend_make() {
  return new platform::HttplibTransport();
}
