// Loads the HTTP backend module (http_backend.cpp) when the first request is made: a run that
// never reports anything never loads the HTTP and TLS libraries.
#include "platform/http/http_transport.h"

#include <dlfcn.h>

namespace platform {

namespace {

class LoadingTransport : public HttpTransport {
 public:
  explicit LoadingTransport(std::string modulePath) : modulePath_(std::move(modulePath)) {}

  HttpResponse postJson(const std::string& origin, const std::string& path, const std::string& bearerKey,
                        const std::string& body) override {
    if (!backend_ && loadError_.empty()) load();
    if (!backend_) {
      HttpResponse out;
      out.error = loadError_;
      return out;
    }
    return backend_->postJson(origin, path, bearerKey, body);
  }

 private:
  void load() {
    // Never closed: the backend's code must stay for as long as any transport it made.
    void* module = dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      loadError_ = "cannot load the HTTP backend " + modulePath_ + ": " + dlerror();
      return;
    }
    using Make = HttpTransport* (*)();
    auto make = reinterpret_cast<Make>(dlsym(module, "phalanx_http_backend_make"));
    if (!make) {
      loadError_ = "the HTTP backend " + modulePath_ + " has no entry point";
      return;
    }
    backend_.reset(make());
  }

  std::string modulePath_;
  std::unique_ptr<HttpTransport> backend_;
  std::string loadError_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() { return makeHttpTransport(PHALANX_HTTP_BACKEND); }

std::unique_ptr<HttpTransport> makeHttpTransport(const std::string& modulePath) {
  return std::make_unique<LoadingTransport>(modulePath);
}

}  // namespace platform
