// The desktop HTTP backend (cpp-httplib): TLS with the system's certificate store, short timeouts
// so that a dead collector costs the delivery thread seconds, not minutes. The library and the
// TLS libraries it needs are loaded with the first request, not at the process's start.
#pragma once

#include <memory>
#include <string>

#include "platform/http.h"

namespace platform {

// A transport that loads the backend module built with the apps on its first postJson.
std::unique_ptr<HttpTransport> makeHttpTransport();

// The same from the module at `modulePath`. When it cannot be loaded, every request is answered
// with status 0 and an error that names the module and says why.
std::unique_ptr<HttpTransport> makeHttpTransport(const std::string& modulePath);

}  // namespace platform
