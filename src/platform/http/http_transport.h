// The desktop HTTP backend (cpp-httplib): TLS with the system's certificate store, short timeouts
// so that a dead collector costs the delivery thread seconds, not minutes.
#pragma once

#include <memory>

#include "platform/http.h"

namespace platform {

std::unique_ptr<HttpTransport> makeHttpTransport();

}  // namespace platform
