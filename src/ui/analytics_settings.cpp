/*
 * Turns the settings file and two environment values into a checked URL and key, or into empty
 * settings that switch delivery off. loadAnalyticsSettings gathers the sources;
 * resolveAnalyticsSettings merges them, the environment winning value by value, and hands back a
 * result only when both URL and key pass their checks. Failures are described in the caller's
 * problem string, which is left untouched on success, so callers must pass it in empty.
 */
#include "ui/analytics_settings.h"

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/json_input.h"

namespace ui {

namespace {

bool loopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8, written as four numbers
  if (host.rfind("127.", 0) != 0) return false;
  // Three dots make four parts. The digit test turns away names that merely begin alike, such as
  // 127.x.y.z with letters in it.
  int parts = 1;
  for (char c : host) {
    if (c == '.') ++parts;
    else if (c < '0' || c > '9') return false;
  }
  return parts == 4;
}

bool hostCharactersOk(const std::string& host, bool bracketed) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || (bracketed && c == ':');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Puts back the brackets that parsing removed: host ::1 with port 8080 ends in [::1]:8080. The
// port is written even when it is the scheme's default.
std::string AnalyticsEndpoint::origin() const {
  const bool v6 = host.find(':') != std::string::npos;
  return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool parseAnalyticsEndpoint(const std::string& url, AnalyticsEndpoint& out, std::string& problem) {
  // Filled locally and copied to out at the very end, so a refused URL leaves the caller's
  // endpoint as it was.
  AnalyticsEndpoint e;
  const size_t sep = url.find("://");
  if (sep == std::string::npos) {
    problem = "the analytics URL needs https:// (or http:// to this machine)";
    return false;
  }
  e.scheme = url.substr(0, sep);
  // Schemes ignore case, so HTTPS is accepted; lowering by hand keeps the locale out of it.
  for (char& c : e.scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (e.scheme != "https" && e.scheme != "http") {
    problem = "the analytics URL must use https (or http to this machine)";
    return false;
  }
  std::string rest = url.substr(sep + 3);
  if (rest.find_first_of("?#") != std::string::npos) {
    problem = "the analytics URL takes no query or fragment";
    return false;
  }
  // Without a slash, npos makes the authority the whole rest and leaves the path empty.
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  // Must come before the split at the colon, or user:password@host would be read as host "user".
  if (authority.find('@') != std::string::npos) {
    problem = "the analytics URL carries no user or password (the key goes in the key setting)";
    return false;
  }
  std::string portText;
  bool bracketed = false;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      problem = "the analytics URL has an unclosed [ in its host";
      return false;
    }
    // For [::1]:8080 the bracket closes at index 4, so the host is the three characters ::1 and
    // :8080 is left for the port.
    e.host = authority.substr(1, close - 1);
    bracketed = true;
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') {
        problem = "the analytics URL's host is malformed";
        return false;
      }
      portText = after.substr(1);
    }
  } else {
    // An IPv6 address without brackets fails further down: ::1 gives an empty host, and fe80::1
    // gives the port text ":1".
    const size_t colon = authority.find(':');
    e.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (!hostCharactersOk(e.host, bracketed)) {
    problem = "the analytics URL's host is malformed";
    return false;
  }
  e.port = e.scheme == "https" ? 443 : 80;
  // A colon with nothing after it is refused rather than given the default port. Calling back()
  // needs a non-empty authority, which the host check above has ensured.
  if (!portText.empty() || authority.back() == ':') {
    // The limit of five digits comes before atoi, so the number fits an int; 99999 gets that far
    // and then fails the range test.
    if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(portText.c_str()) < 1 || std::atoi(portText.c_str()) > 65535) {
      problem = "the analytics URL's port is not a number from 1 to 65535";
      return false;
    }
    e.port = std::atoi(portText.c_str());
  }
  if (e.scheme == "http" && !loopbackHost(e.host)) {
    problem = "plain http is only for this machine (localhost); use https for " + e.host;
    return false;
  }
  for (char c : path)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
      problem = "the analytics URL's path has spaces or control characters";
      return false;
    }
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Trailing slashes are gone by now, so /collect/ gives /collect/v1/events, and both "/" and no
  // path give /v1/events.
  e.eventsPath = path + "/v1/events";
  out = e;
  return true;
}

bool validAnalyticsKey(const std::string& key) {
  if (key.empty() || key.size() > 512) return false;
  // Bytes above 0x7f fail on every platform: as negative values where char is signed, by the
  // second test where it is not.
  for (char c : key)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

AnalyticsSettings resolveAnalyticsSettings(const std::string& fileBytes, const char* envUrl, const char* envKey,
                                           std::string& problem) {
  AnalyticsSettings s;
  if (!fileBytes.empty()) {
    // With exceptions off, broken JSON yields a discarded value, which is no object and so is
    // reported by the check below.
    const nlohmann::json j = nlohmann::json::parse(fileBytes, nullptr, false);
    // Returning through this ends the function before the environment is looked at, so a malformed
    // file stops delivery even when both variables are set.
    const auto bad = [&](const std::string& what) {
      problem = "the settings file " + what + "; nothing is delivered";
      return AnalyticsSettings{};
    };
    if (!j.is_object()) return bad("is not a JSON object");
    if (auto a = j.find("analytics"); a != j.end()) {
      if (!a->is_object()) return bad("has an \"analytics\" that is not an object");
      for (const char* name : {"url", "key"}) {
        auto v = a->find(name);
        if (v == a->end()) continue;
        if (!v->is_string()) return bad(std::string("has an analytics \"") + name + "\" that is not a string");
        (name[0] == 'u' ? s.url : s.key) = v->get<std::string>();
      }
    }
  }
  // A variable that is set but empty still replaces the file's value, so an empty URL variable
  // turns delivery off without reporting a problem.
  if (envUrl) s.url = envUrl;
  if (envKey) s.key = envKey;
  if (s.url.empty()) return {};
  AnalyticsEndpoint endpoint;
  if (!parseAnalyticsEndpoint(s.url, endpoint, problem)) {
    problem += "; nothing is delivered";
    return {};
  }
  if (!validAnalyticsKey(s.key)) {
    problem = s.key.empty() ? "an analytics URL is set but no key; nothing is delivered"
                            : "the analytics key is longer than 512 characters or holds spaces or control characters; "
                              "nothing is delivered";
    return {};
  }
  return s;
}

std::string userFolder(const char* variable, const char* underHome) {
  // Relative values are ignored, as the folder convention asks: they would make the place depend
  // on the folder the game was started from.
  const auto absolute = [](const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
  };
  const std::string folder = absolute(variable);
  if (!folder.empty()) return folder;
  const std::string home = absolute("HOME");
  return home.empty() ? std::string() : home + "/" + underHome;
}

std::string defaultSettingsPath() {
  const std::string base = userFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? std::string() : base + "/phalanx/settings.json";
}

AnalyticsSettings loadAnalyticsSettings(std::string& problem) {
  std::string bytes;
  if (const std::string path = defaultSettingsPath(); !path.empty()) {
    std::string reason;
    // A file that cannot be read counts as no settings; the reason is dropped and bytes is emptied
    // in case part of it was filled.
    if (!platform::readTextFile(path, SIZE_MAX, bytes, reason)) bytes.clear();
  }
  return resolveAnalyticsSettings(bytes, std::getenv("PHALANX_ANALYTICS_URL"), std::getenv("PHALANX_ANALYTICS_KEY"),
                                  problem);
}

}  // namespace ui
