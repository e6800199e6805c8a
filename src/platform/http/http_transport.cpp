#include "platform/http/http_transport.h"

#include <httplib.h>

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

std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<HttplibTransport>(); }

}  // namespace platform
