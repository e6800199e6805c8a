// Where reports go: URLs accepted and refused, the environment over the settings file, and no
// problem message that quotes the key.
#include <gtest/gtest.h>

#include <string>

#include "ui/analytics_settings.h"

namespace ui_test {
namespace {

// Two tables of cases check how a report address is read and how settings from two sources are
// combined. The first passes each URL to the parser and compares the origin and events path, or
// expects a refusal with a reason. The second gives file contents and environment values to the
// resolver and compares the URL and key that result, whether reports are delivered, and whether a
// problem is told. The tests share no state, and each row starts with fresh outputs.
TEST(AnalyticsSettings, ReadsTheEndpoint) {
  struct Case {
    const char* url;
    bool ok;
    const char* origin;      // when ok
    const char* eventsPath;  // when ok
  };
  // The origin always names a port, 443 for https and 80 for http when none is given. The scheme
  // is lowered but the host keeps its case, and a trailing slash is dropped, so "/studio/" gives
  // "/studio/v1/events". Plain http passes for loopback hosts only, and 127.0.0.1.example.org
  // shows that the whole host is compared, not its beginning. Ports 0, 65536 and an empty one are
  // refused.
  const Case cases[] = {
      {"https://collect.example.org", true, "https://collect.example.org:443", "/v1/events"},
      {"https://collect.example.org:8443/studio/", true, "https://collect.example.org:8443", "/studio/v1/events"},
      {"HTTPS://Collect.Example.org/a", true, "https://Collect.Example.org:443", "/a/v1/events"},
      {"http://127.0.0.1:9000", true, "http://127.0.0.1:9000", "/v1/events"},
      {"http://localhost", true, "http://localhost:80", "/v1/events"},
      {"http://[::1]:9000", true, "http://[::1]:9000", "/v1/events"},
      {"https://[2001:db8::1]", true, "https://[2001:db8::1]:443", "/v1/events"},
      {"http://collect.example.org", false, "", ""},  // plain http leaves the machine
      {"http://127.0.0.1.example.org", false, "", ""},
      {"ftp://127.0.0.1", false, "", ""},
      {"collect.example.org", false, "", ""},
      {"https://user:pw@collect.example.org", false, "", ""},
      {"https://collect.example.org/?key=1", false, "", ""},
      {"https://collect.example.org:0", false, "", ""},
      {"https://collect.example.org:65536", false, "", ""},
      {"https://collect.example.org:", false, "", ""},
      {"https://", false, "", ""},
      {"https://bad host/", false, "", ""},
      {"https://collect.example.org/a b", false, "", ""},
      {"https://collect.example.org/a\r\nX-Injected: 1", false, "", ""},
  };
  for (const Case& c : cases) {
    ui::AnalyticsEndpoint e;
    std::string problem;
    EXPECT_EQ(ui::parseAnalyticsEndpoint(c.url, e, problem), c.ok) << c.url << ": " << problem;
    if (!c.ok) {
      // A refusal must come with a reason; the endpoint's contents are not checked after one.
      EXPECT_FALSE(problem.empty()) << c.url;
      continue;
    }
    EXPECT_EQ(e.origin(), c.origin) << c.url;
    EXPECT_EQ(e.eventsPath, c.eventsPath) << c.url;
  }
}

TEST(AnalyticsSettings, TheEnvironmentOverridesTheFile) {
  const std::string file = R"({"analytics": {"url": "https://file.example.org", "key": "file-key"}})";
  struct Case {
    const char* what;
    std::string fileBytes;
    // Null stands for a variable that is not set, which lets the file's value through; an empty
    // string is a value that is set and overrides the file.
    const char* envUrl;
    const char* envKey;
    std::string url, key;  // empty url: nothing delivered
    bool problem;
  };
  // URL and key are overridden one by one, so a URL from the environment can go with the file's
  // key. A URL without a usable key delivers nothing and is reported, while having no URL at all
  // is a valid choice and reports nothing.
  const Case cases[] = {
      {"nothing set", "", nullptr, nullptr, "", "", false},
      {"the file alone", file, nullptr, nullptr, "https://file.example.org", "file-key", false},
      {"the environment alone", "", "http://127.0.0.1:1234", "env-key", "http://127.0.0.1:1234", "env-key", false},
      {"the environment's key over the file's", file, nullptr, "env-key", "https://file.example.org", "env-key", false},
      {"the environment's URL over the file's", file, "http://localhost:5", nullptr, "http://localhost:5", "file-key",
       false},
      {"an empty URL in the environment turns delivery off", file, "", nullptr, "", "", false},
      {"a URL without a key", "", "https://x.example.org", nullptr, "", "", true},
      {"a key with a space", "", "https://x.example.org", "two words", "", "", true},
      {"a key with a newline", "", "https://x.example.org", "k\r\nX: y", "", "", true},
      {"a file that is not JSON", "{nope", nullptr, nullptr, "", "", true},
      {"a file with a number for the URL", R"({"analytics": {"url": 5}})", nullptr, nullptr, "", "", true},
      {"a file with other settings only", R"({"sound": true})", nullptr, nullptr, "", "", false},
      {"a URL that leaves the machine in plain http", "", "http://x.example.org", "k", "", "", true},
  };
  for (const Case& c : cases) {
    std::string problem;
    const ui::AnalyticsSettings s = ui::resolveAnalyticsSettings(c.fileBytes, c.envUrl, c.envKey, problem);
    EXPECT_EQ(s.url, c.url) << c.what;
    EXPECT_EQ(s.key, c.key) << c.what;
    // Delivery must agree with the URL: a rejected setting leaves it empty, not filled in but
    // unused.
    EXPECT_EQ(s.delivers(), !c.url.empty()) << c.what;
    EXPECT_EQ(!problem.empty(), c.problem) << c.what << ": " << problem;
    // The null test comes first because the pointer is read next. An empty key is skipped as well,
    // since find reports an empty string at position 0 and the check would fail for no reason.
    if (c.envKey && *c.envKey) {
      EXPECT_EQ(problem.find(c.envKey), std::string::npos) << c.what << " quotes the key";
    }
  }
}

}  // namespace
}  // namespace ui_test
