// The collector against a real PostgreSQL: what it accepts, what it refuses (and that a refusal
// stores nothing and leaves it serving), collectors sharing a database, and the funnel report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "servers.h"

namespace analytics_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The base of the test times. The report test adds or takes away whole days of 86,400,000 ms, so
// its events fall exactly on midnight UTC.
constexpr long long kChristmasEve = 1798070400000;  // 2026-12-24 00:00 UTC, in milliseconds

// An id is a run's name, a dash and the event's number in that run. The default time is one second
// past midnight, which puts the event on 2026-12-24. The braces make a JSON object because each
// inner pair starts with a string.
json event(const std::string& id, const std::string& text, long long time = kChristmasEve + 1000) {
  return {{"id", id}, {"status", "Complete"}, {"text", text}, {"time", time}};
}
// An empty list gives {"events":[]}, which the refusal cases send as the empty batch.
std::string batch(const std::vector<json>& events) { return json{{"events", events}}.dump(); }
std::map<std::string, std::string> withKey(const std::string& key = kKey) {
  return {{"Authorization", "Bearer " + key}};
}

struct Rgb {
  int r, g, b;
};

// A PNG decoded to 8-bit RGB.
struct Png {
  // The last argument asks for three channels whatever the file holds, which at() relies on for
  // its step of 3 bytes. When the file cannot be decoded, pixels is null, so check it before
  // calling at().
  explicit Png(const std::string& path) { pixels = stbi_load(path.c_str(), &width, &height, nullptr, 3); }
  ~Png() { stbi_image_free(pixels); }
  // The object owns the decoded buffer; a copy would free it a second time.
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
  // Rows run from the top, without padding, and the point is not checked against the size. In a
  // picture 1040 wide, (256, 160) starts at byte 3 * (160 * 1040 + 256) = 499968.
  Rgb at(int x, int y) const {
    const unsigned char* p = pixels + 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    return {p[0], p[1], p[2]};
  }
  // Each channel may differ by up to 6: a wanted red of 184 accepts 178 to 190.
  bool near(int x, int y, Rgb c) const {
    const Rgb p = at(x, y);
    return std::abs(p.r - c.r) <= 6 && std::abs(p.g - c.g) <= 6 && std::abs(p.b - c.b) <= 6;
  }
  std::string describe(int x, int y) const {
    const Rgb p = at(x, y);
    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p.r) + " " +
           std::to_string(p.g) + " " + std::to_string(p.b);
  }
  // Pixels darker than mid grey in the box [x0, x1) x [y0, y1): text drawn there.
  int darkPixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    // The comparison adds 1 or 0. A pixel counts when its channels sum to less than 384; the blue
    // of a completed bar sums to 58 + 123 + 213 = 394, so bars of that colour are not taken for
    // text.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y).r + at(x, y).g + at(x, y).b < 3 * 128;
    return n;
  }
  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
};

// Gives each test its own folder, database and running collector, so row counts start from zero
// and tests do not see each other's events.
class CollectorTest : public ::testing::Test {
 protected:
  // The database comes first because the collector is started with its URL.
  void SetUp() override {
    pg = std::make_unique<Postgres>(folder.path);
    collector = std::make_unique<Collector>(pg->url(), folder.path);
  }
  // Query results arrive as text, by row and then column, so the count is converted here.
  long long rows() { return std::stoll(pg->query("SELECT count(*) FROM progress_events")[0][0]); }

  // Members are destroyed in reverse order: the collector goes before its database, and the folder
  // both were given goes last.
  TempFolder folder;
  std::unique_ptr<Postgres> pg;
  std::unique_ptr<Collector> collector;
};

TEST_F(CollectorTest, StoresEachEventOnceAndAcknowledgesRepeats) {
  const std::string body = batch({event("aaaa-1", "Level: 0"), event("aaaa-2", "Level: 1")});
  // The second round sends the same bytes again, as a client does when it missed the answer. It
  // must get the same list of accepted ids, while the table below still holds two rows.
  for (int send = 0; send < 2; ++send) {
    const Reply r = post(collector->port(), body, withKey());
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["accepted"], json::array({"aaaa-1", "aaaa-2"})) << "send " << send;
  }
  // run_id, level and client_day are not sent as such: "aaaa-2" gives run aaaa, "Level: 1" gives
  // level 1, and the time gives the day.
  EXPECT_EQ(pg->query("SELECT event_id, run_id, status, text, level, client_day::text FROM progress_events ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"aaaa-1", "aaaa", "Complete", "Level: 0", "0", "2026-12-24"},
                                                   {"aaaa-2", "aaaa", "Complete", "Level: 1", "1", "2026-12-24"}}));
  EXPECT_EQ(pg->query("SELECT max(version) FROM phalanx_schema_version")[0][0], "1");
}

TEST_F(CollectorTest, RefusesBadInputStoresNothingAndKeepsServing) {
  // The one row that must survive every case below, both as the expected count of 1 and as the id
  // that the conflict case reuses.
  ASSERT_EQ(post(collector->port(), batch({event("kept-1", "Level: 0")}), withKey()).status, 200);
  // Well-formed events, so their number is what gets refused. The batch stays under 700 KB, well
  // short of the 2 MB body that gets 413, hence the 400 expected for it.
  std::vector<json> tenThousand;
  for (int i = 1; i <= 10000; ++i) tenThousand.push_back(event("m-" + std::to_string(i), ""));
  struct Case {
    const char* what;
    std::string body;
    std::map<std::string, std::string> headers;
    int status;
  };
  // Acceptable as it stands, so in the first three cases the header alone causes the 401.
  const std::string good = batch({event("new-1", "Level: 2")});
  // The expected status tells the kind of refusal: 401 for the key, 413 for the size, 400 for the
  // form of the batch, 409 for an id already used with another body. The mixed batches put a good
  // event first, so storing events one by one without undoing them would show up as an extra row.
  const std::vector<Case> cases = {
      {"wrong key", good, withKey("not-the-key"), 401},
      {"no key", good, {}, 401},
      {"not a bearer key", good, {{"Authorization", "Basic " + std::string(kKey)}}, 401},
      {"huge body", std::string(2 * 1024 * 1024, ' '), withKey(), 413},
      {"malformed JSON", "{\"events\": [", withKey(), 400},
      {"not an object", "[1, 2]", withKey(), 400},
      {"no events", "{}", withKey(), 400},
      {"empty batch", batch({}), withKey(), 400},
      {"status a number", batch({{{"id", "t-1"}, {"status", 1}, {"text", ""}, {"time", kChristmasEve}}}), withKey(), 400},
      {"unknown status", batch({{{"id", "t-1"}, {"status", "Won"}, {"text", ""}, {"time", kChristmasEve}}}), withKey(), 400},
      {"time a string", batch({{{"id", "t-1"}, {"status", "Complete"}, {"text", ""}, {"time", "noon"}}}), withKey(), 400},
      {"time a fraction", batch({{{"id", "t-1"}, {"status", "Complete"}, {"text", ""}, {"time", 1.5e12}}}), withKey(), 400},
      {"text not a string", batch({{{"id", "t-1"}, {"status", "Complete"}, {"text", 3}, {"time", kChristmasEve}}}), withKey(), 400},
      {"id with a quote", batch({event("t'; DROP TABLE progress_events; --1", "")}), withKey(), 400},
      {"id without counter", batch({event("abcdef", "")}), withKey(), 400},
      {"extra field", batch({{{"id", "t-1"}, {"status", "Complete"}, {"text", ""}, {"time", kChristmasEve}, {"who", 1}}}),
       withKey(), 400},
      {"one good, one bad", batch({event("good-1", "Level: 0"), event("bad", "")}), withKey(), 400},
      {"10,000 events", batch(tenThousand), withKey(), 400},
      {"id reused with another body", batch({event("new-2", "Level: 3"), event("kept-1", "Level: 4")}), withKey(), 409},
      {"one id twice in a batch, two bodies", batch({event("new-3", "Level: 0"), event("new-3", "Level: 1")}), withKey(),
       409},
  };
  for (const Case& c : cases) {
    const Reply r = post(collector->port(), c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // With exceptions off, a body that is not JSON gives a discarded value, which fails the check
    // below instead of ending the loop.
    const json answer = json::parse(r.body, nullptr, false);
    EXPECT_TRUE(answer.is_object() && answer.contains("error") && answer["error"].is_string())
        << c.what << " answers a JSON error: " << r.body;
    EXPECT_EQ(rows(), 1) << c.what << " stored nothing";
    // Sends the stored event again with its own body. That is a repeat and adds no row, so the
    // next case can expect a count of 1 as well.
    EXPECT_EQ(post(collector->port(), batch({event("kept-1", "Level: 0")}), withKey()).status, 200)
        << "the collector still serves after " << c.what;
  }
  // The conflicting "Level: 4" did not overwrite the stored text.
  EXPECT_EQ(pg->query("SELECT text FROM progress_events WHERE event_id = 'kept-1'")[0][0], "Level: 0");
  EXPECT_TRUE(collector->running());
  EXPECT_EQ(collector->errors().find(kKey), std::string::npos) << "the key is never written out";
}

TEST_F(CollectorTest, TakesABeaconsKeyFromItsBodyAndLetsOnlyAllowedPagesIn) {
  // A beacon cannot send headers: its key rides in the body, and counts only without a header.
  json beacon = json::parse(batch({event("b-1", "Level: 0")}));
  beacon["key"] = std::string(kKey);
  EXPECT_EQ(post(collector->port(), beacon.dump(), {}).status, 200);
  // The body still holds the right key here, so a 401 shows that a header, once present, is not
  // backed up by the body.
  EXPECT_EQ(post(collector->port(), beacon.dump(), withKey("wrong")).status, 401) << "the header decides";
  beacon["key"] = "wrong";
  EXPECT_EQ(post(collector->port(), beacon.dump(), {}).status, 401);
  // Of the three sends, the first alone was accepted.
  EXPECT_EQ(rows(), 1);

  TempFolder other;
  // A second collector on the fixture's database, this one with a page allowed; the fixture's own
  // was started without the option.
  Collector withPage(pg->url(), other.path, 0, {"--allow-origin", "https://game.example.org"});
  httplib::Client client("127.0.0.1", withPage.port());
  // Sends the OPTIONS request a browser makes before a cross-origin POST with these headers. The
  // result is empty when no answer came, so each use is asserted before it is read.
  const auto preflight = [&](const std::string& origin) {
    return client.Options("/v1/events", {{"Origin", origin}, {"Access-Control-Request-Method", "POST"},
                                         {"Access-Control-Request-Headers", "authorization, content-type"}});
  };
  const auto allowed = preflight("https://game.example.org");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 204);
  EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://game.example.org");
  // The search is case-sensitive: the request names "authorization", and the answer must spell it
  // "Authorization".
  EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  const httplib::Headers fromPage = {{"Origin", "https://game.example.org"},
                                     {"Authorization", "Bearer " + std::string(kKey)}};
  const auto posted = client.Post("/v1/events", fromPage, batch({event("page-1", "Level: 0")}), "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  // A browser hides Retry-After from a page's script on a cross-origin answer unless this header
  // names it.
  EXPECT_EQ(posted->get_header_value("Access-Control-Expose-Headers"), "Retry-After")
      << "the page may read how long to wait";
  const auto refused = preflight("https://elsewhere.example.org");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  // An absent header reads as an empty string, so this checks that the refused origin is not
  // named.
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "");
}

TEST_F(CollectorTest, StoresAtOnceWhenTheDatabaseIsBackAfterARestart) {
  // Connections on many of the collector's threads, then the database restarts under them: each
  // of those connections breaks on its next use, though the database serves again.
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(post(collector->port(), batch({event("before-" + std::to_string(i), "Level: 0")}), withKey()).status, 200);
  pg->restart();
  // Each batch is posted once, with no second try in the test, so a broken connection has to be
  // replaced within the request that finds it.
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(post(collector->port(), batch({event("after-" + std::to_string(i), "Level: 0")}), withKey()).status, 200)
        << "batch " << i;
  // 30 before and 30 after: the restart lost nothing and doubled nothing.
  EXPECT_EQ(rows(), 60);
}

TEST_F(CollectorTest, TakesTheKeyOnlyFromTheEnvironmentOrAFile) {
  std::string out;
  // The right key is given, so exit status 2 is about the way it was passed. The output is
  // searched for the key as well, since a complaint that quoted its arguments would show it.
  EXPECT_EQ(runCommand({collectorPath(), "--db", pg->url(), "--listen", "127.0.0.1:0", "--key", kKey}, &out), 2);
  EXPECT_NE(out.find("not taken on the command line"), std::string::npos) << out;
  EXPECT_EQ(out.find(kKey), std::string::npos);
  // From a key file, with its newline.
  const std::string keyFile = folder.path + "/key";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // collector starts.
  std::ofstream(keyFile) << "file-key-42\n";
  Collector fromFile(pg->url(), folder.path, 0, {"--key-file", keyFile});
  EXPECT_EQ(post(fromFile.port(), batch({event("file-1", "Level: 0")}), withKey()).status, 401)
      << "--key-file wins over the environment";
  // Accepted without the newline, so the line end in the file is not part of the key.
  EXPECT_EQ(post(fromFile.port(), batch({event("file-1", "Level: 0")}), withKey("file-key-42")).status, 200);
}

TEST_F(CollectorTest, CollectorsShareOneDatabase) {
  // Started together over a fresh database: one migration, and both store into the one table.
  TempFolder other;
  // The fixture's database will not do: its collector has been started on it already, and this
  // test needs two that meet an empty one.
  Postgres fresh(other.path);
  std::unique_ptr<Collector> a, b;
  // Construction happens on the threads so that the two starts overlap. Each thread fills its own
  // pointer, and the pointers are read after both joins.
  std::thread startA([&] { a = std::make_unique<Collector>(fresh.url(), other.path); });
  std::thread startB([&] { b = std::make_unique<Collector>(fresh.url(), other.path); });
  startA.join();
  startB.join();
  const std::string body = batch({event("both-1", "Level: 0")});
  EXPECT_EQ(post(a->port(), body, withKey()).status, 200);
  // The other collector has already stored this event, so this is a repeat seen through the shared
  // table: accepted again, still one row.
  EXPECT_EQ(post(b->port(), body, withKey()).status, 200);
  EXPECT_EQ(fresh.query("SELECT count(*) FROM progress_events")[0][0], "1");
  EXPECT_EQ(fresh.query("SELECT count(*) FROM phalanx_schema_version")[0][0], "1");
}

TEST_F(CollectorTest, ReportsTheLevelFunnelPerDay) {
  // Day one: two runs complete level 1, one of them level 2 as well.
  // Day two: one run completes level 5 and then level 1 again (the game starts over).
  // Ten days earlier, outside the week a report shows unless told: one run completes level 1.
  const long long day2 = kChristmasEve + 86400000, tenDaysBefore = kChristmasEve - 10 * 86400000ll;
  // Texts count levels from 0 and the report from 1, so "Level: 4" is level 5.
  const std::string body = batch({event("r1-1", "Level: 0"), event("r2-1", "Level: 0"), event("r1-2", "Level: 1"),
                                  event("r3-1", "Level: 4", day2), event("r3-2", "Level: 0", day2 + 5),
                                  event("r0-1", "Level: 0", tenDaysBefore)});
  ASSERT_EQ(post(collector->port(), body, withKey()).status, 200);
  const std::string svg = folder.path + "/funnel.svg";
  std::string out;
  ASSERT_EQ(runCommand({collectorPath(), "report", "--db", pg->url(), "--out", svg}, &out), 0) << out;
  // Completing a level also counts as reaching the next. On day one both runs complete level 1, so
  // level 2 is reached by 2 and completed by 1, and level 3 is reached by 1. On day two level 5 is
  // followed by no level 6, and levels 3 and 4 have no row because nobody reached them.
  EXPECT_EQ(out,
            "day         level  reached  completed\n"
            "2026-12-24      1        2          2\n"
            "2026-12-24      2        2          1\n"
            "2026-12-24      3        1          0\n"
            "2026-12-25      1        1          1\n"
            "2026-12-25      2        1          0\n"
            "2026-12-25      5        1          1\n");
  const std::string picture = slurp(svg);
  // Searching backwards from position 0 can match at the very start only, so this means "begins
  // with".
  EXPECT_EQ(picture.rfind("<svg ", 0), 0u);
  EXPECT_NE(picture.find("Level 2: 1 completed"), std::string::npos);
  EXPECT_NE(picture.find("2026-12-25"), std::string::npos);
  EXPECT_NE(picture.find("</svg>"), std::string::npos);

  // The same funnel as a PNG, two pixels to the SVG's unit: 520 x 626 units for two days.
  const std::string pngFile = folder.path + "/funnel.png";
  std::string pngOut;
  ASSERT_EQ(runCommand({collectorPath(), "report", "--db", pg->url(), "--out", pngFile}, &pngOut), 0) << pngOut;
  EXPECT_EQ(pngOut, out) << "the same table whatever the picture";
  const Png png(pngFile);
  // Has to stop the test: the checks below read through this pointer.
  ASSERT_TRUE(png.pixels) << "the PNG decodes";
  EXPECT_EQ(png.width, 1040);
  EXPECT_EQ(png.height, 1252);
  // Points (in SVG units) inside and beside the bars: level N's bar spans x 110 + 50 (N - 1) to
  // +36, its dark inner bar 6 in from each side; the tallest bar (2 runs) is 220 high on the
  // day's axis, y 292 on day one and 572 on day two.
  const Rgb white{255, 255, 255}, reached{0xb8, 0xcd, 0xee}, completed{0x3a, 0x7b, 0xd5};
  struct Point {
    const char* what;
    int x, y;
    Rgb colour;
  };
  // The x values are bar centres, 110 + 50 (N - 1) + 18, except 163, which lies in level 2's
  // 6-wide edge (160 to 166), and 200, in the gap between two bars. One run is 110 high, so day
  // one's half bars start at y 182: 250 is inside and 150 above. On day two they start at 462,
  // between 440 and 540.
  for (const Point& p : std::vector<Point>{
           {"day 1, level 1: all 2 completed, top of the bar", 128, 80, completed},
           {"day 1, level 2: 2 reached, the edge of the bar", 163, 250, reached},
           {"day 1, level 2: 1 of 2 completed, inner bar half high", 178, 250, completed},
           {"day 1, level 2: above the completed half", 178, 150, reached},
           {"day 1, level 3: 1 reached, half high", 228, 250, reached},
           {"day 1, level 3: above its half", 228, 150, white},
           {"day 1, level 4: nobody reached it", 278, 250, white},
           {"day 2, level 5: 1 reached and completed", 328, 540, completed},
           {"day 2, level 5: above its half", 328, 440, white},
           {"day 2, level 3: nobody reached it", 228, 540, white},
           {"between the days", 200, 320, white},
       })
    EXPECT_TRUE(png.near(2 * p.x, 2 * p.y, p.colour)) << p.what << ": " << png.describe(2 * p.x, 2 * p.y);
  // Text where the title, the second day's name and level 2's count are written.
  EXPECT_GT(png.darkPixels(20, 16, 380, 54), 200) << "the title";
  EXPECT_GT(png.darkPixels(20, 2 * 436, 180, 2 * 456), 100) << "the day 2026-12-25";
  // The box is as wide as level 2's bar, 160 to 196, and ends at y 70, just above the bar's top at
  // 72.
  EXPECT_GT(png.darkPixels(2 * 160, 2 * 58, 2 * 196, 2 * 70), 20) << "level 2's \"1/2\"";

  // The days reported, and what is refused.
  const std::string header = "day         level  reached  completed\n";
  // The table above cut into days, so each range below can be put together from the days it should
  // show.
  const std::string day1 = "2026-12-24      1        2          2\n"
                           "2026-12-24      2        2          1\n"
                           "2026-12-24      3        1          0\n";
  const std::string day2Rows = "2026-12-25      1        1          1\n"
                               "2026-12-25      2        1          0\n"
                               "2026-12-25      5        1          1\n";
  // The run left out of the default report: completing level 1 also makes it reach level 2.
  const std::string earlier = "2026-12-14      1        1          1\n"
                              "2026-12-14      2        1          0\n";
  const std::string rangePicture = folder.path + "/range.svg";
  struct Range {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string said;  // the table, or a part of the complaint
  };
  // A range without --to runs to the latest day, and one without --from covers a week, so --to
  // 2026-12-24 leaves out the 14th. From 2026-11-26 to 2026-12-25 is 30 days: fine as a table, too
  // long for a picture. 2026-02-30 has the right form but is no real day.
  for (const Range& r : std::vector<Range>{
           {"from a day to the latest", {"--from", "2026-12-25"}, 0, header + day2Rows},
           {"the week up to a day", {"--to", "2026-12-24"}, 0, header + day1},
           {"one day", {"--from", "2026-12-14", "--to", "2026-12-14"}, 0, header + earlier},
           {"a month as a table", {"--from", "2026-11-26"}, 0, header + earlier + day1 + day2Rows},
           {"a month as a picture", {"--from", "2026-11-26", "--out", rangePicture}, 2, "at most 14 days"},
           {"a day that is not", {"--from", "2026-02-30"}, 2, "YYYY-MM-DD"},
           {"a day in another form", {"--to", "24.12.2026"}, 2, "YYYY-MM-DD"},
           {"the range backwards", {"--from", "2026-12-25", "--to", "2026-12-24"}, 2, "after --to"},
           {"a picture of another kind", {"--out", folder.path + "/funnel.gif"}, 2, ".svg or .png"},
       }) {
    std::vector<std::string> argv = {collectorPath(), "report", "--db", pg->url()};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    std::string said;
    EXPECT_EQ(runCommand(argv, &said), r.status) << r.what << ": " << said;
    // A table must match in full, so an extra day or line fails; a complaint need only contain the
    // given words.
    if (r.status == 0) EXPECT_EQ(said, r.said) << r.what;
    else EXPECT_NE(said.find(r.said), std::string::npos) << r.what << ": " << said;
  }
  // The range is refused before the output file is created, not after.
  EXPECT_FALSE(fs::exists(rangePicture)) << "a refused picture is not written";
}

}  // namespace
}  // namespace analytics_test
