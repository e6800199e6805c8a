// Where progress reports are delivered, if anywhere. Nothing is built in: with no endpoint set the
// event log stays local. The settings come from the environment (PHALANX_ANALYTICS_URL,
// PHALANX_ANALYTICS_KEY), else from $XDG_CONFIG_HOME/phalanx/settings.json (or
// ~/.config/phalanx/settings.json): {"analytics": {"url": "...", "key": "..."}}.
// The key is a secret: no message ever contains it.
#pragma once

#include <string>

namespace ui {

struct AnalyticsEndpoint {
  std::string scheme;  // "https", or "http" for this machine only
  std::string host;    // a name, an IPv4 address, or an IPv6 address without brackets
  int port = 0;
  std::string eventsPath;  // the URL's path with /v1/events after it
  // scheme://host:port, the form the HTTP backend connects to.
  std::string origin() const;
};

struct AnalyticsSettings {
  std::string url;  // empty: nothing is delivered
  std::string key;
  bool delivers() const { return !url.empty(); }
};

// Reads the URL: https anywhere, plain http only to localhost or a loopback address, no user or
// password, query or fragment. False with the reason in `problem` otherwise.
bool parseAnalyticsEndpoint(const std::string& url, AnalyticsEndpoint& out, std::string& problem);

// A key is 1 to 512 visible ASCII characters (it goes into a header line as it stands).
bool validAnalyticsKey(const std::string& key);

// The settings of this run. A setting that is malformed is reported in `problem` (never quoting
// the key) and delivery is then off; a missing settings file is simply no settings.
AnalyticsSettings loadAnalyticsSettings(std::string& problem);

// The same from a settings file's bytes and the environment's two values (null when unset).
AnalyticsSettings resolveAnalyticsSettings(const std::string& fileBytes, const char* envUrl, const char* envKey,
                                           std::string& problem);

// $VARIABLE when it names an absolute folder, else $HOME/underHome; empty when neither does.
std::string userFolder(const char* variable, const char* underHome);

// $XDG_CONFIG_HOME/phalanx/settings.json or ~/.config/phalanx/settings.json; empty when neither
// gives an absolute folder.
std::string defaultSettingsPath();

}  // namespace ui
