// phalanx-collector: receives the game's progress reports and keeps them in PostgreSQL; `report`
// draws the level funnel from them. It holds no state of its own, so several can serve one
// database behind a load balancer.
//
//   phalanx-collector --db URL --listen HOST:PORT [--key-file FILE] [--allow-origin ORIGIN]...
//                     [--max-body BYTES] [--max-events N]
//   phalanx-collector report --db URL [--out FUNNEL.svg|FUNNEL.png] [--from DAY] [--to DAY] [--levels N]
//
// The ingest key comes from PHALANX_INGEST_KEY or the first line of --key-file, never from the
// command line, where every user of the machine could read it.
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ingest.h"
#include "report.h"
#include "store.h"

namespace {

using collector::errorJson;

constexpr const char kEventsPath[] = "/v1/events";
constexpr int kDatabaseWaitSeconds = 30;
// The PNG report: two pixels to the SVG's unit, sharp on a high-density screen.
constexpr int kPngScale = 2;
// The report's days: a week unless told; a picture draws a band a day, so it is kept to a fortnight.
constexpr int kDefaultReportDays = 7;
constexpr int kMostPictureDays = 14;

const char kUsage[] =
    "usage: phalanx-collector --db URL --listen HOST:PORT [--key-file FILE] [--allow-origin ORIGIN]...\n"
    "                         [--max-body BYTES] [--max-events N]\n"
    "       phalanx-collector report --db URL [--out FUNNEL.svg|FUNNEL.png] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                                [--levels N]\n"
    "The ingest key is read from PHALANX_INGEST_KEY or from --key-file.\n";

// Returns 2 for a bad command line or key setup, while failures at run time return 1, so a script
// can tell the two apart.
int usage(const std::string& problem) {
  std::cerr << "phalanx-collector: " << problem << "\n" << kUsage;
  return 2;
}

// Accepts plain decimal digits, without sign or space. The cap of 12 digits keeps the value below
// 10^12, so strtoull cannot overflow before the comparison with `max`. A number that is too large
// has already been written to `out`, so use `out` only when the result is true.
bool wholeNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return out <= max;
}

struct ServeOptions {
  std::string db, host;
  // -1 means that --listen was not given; 0 is a real choice, asking for a free port.
  int port = -1;
  std::string keyFile;
  std::vector<std::string> allowedOrigins;
  collector::IngestLimits limits;
};

// A key file wins over the environment: once one is named, a failure to read it is final and the
// variable is not consulted. Trailing spaces, tabs and carriage returns are trimmed from the
// file's line, but the variable is taken as it stands.
bool readKey(const ServeOptions& o, std::string& key, std::string& problem) {
  if (!o.keyFile.empty()) {
    std::ifstream in(o.keyFile, std::ios::binary);
    if (!in || !std::getline(in, key)) {
      problem = "cannot read the key file " + o.keyFile;
      return false;
    }
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) key.pop_back();
  } else if (const char* env = std::getenv("PHALANX_INGEST_KEY")) {
    key = env;
  } else {
    problem = "no ingest key: set PHALANX_INGEST_KEY or give --key-file";
    return false;
  }
  if (!collector::validIngestKey(key)) {
    problem = "the ingest key must be 1 to 512 visible ASCII characters";
    return false;
  }
  return true;
}

// The database may still be starting (or restarting): wait a little for it.
bool migrateWhenReachable(collector::EventStore& store) {
  // Retries only on DatabaseUnavailable; other errors are not expected to pass by waiting and end
  // the loop. With 30 seconds configured there are up to 61 attempts with 60 pauses of 500 ms
  // between them, plus the time the attempts themselves take.
  for (int tries = 0;; ++tries) {
    try {
      store.migrate();
      return true;
    } catch (const collector::DatabaseUnavailable& e) {
      if (tries >= kDatabaseWaitSeconds * 2) {
        std::cerr << "phalanx-collector: the database is not reachable: " << e.what() << "\n";
        return false;
      }
    } catch (const std::exception& e) {
      std::cerr << "phalanx-collector: the database refused the schema migration: " << e.what() << "\n";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void answer(httplib::Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_content(json, "application/json");
}

void handleEvents(const httplib::Request& req, httplib::Response& res, collector::EventStore& store,
                  const std::string& key, const collector::IngestLimits& limits) {
  // Beacons cannot send headers; their key comes in the body, and only when no header does. A
  // header's key is judged before the body is even read.
  const auto refuseKey = [&](const std::string& why) {
    res.set_header("WWW-Authenticate", "Bearer");
    answer(res, 401, errorJson(why));
  };
  std::optional<std::string> presented;
  if (req.has_header("Authorization")) {
    // Once the header is present it decides alone: a wrong scheme or key ends the request, with no
    // fallback to a key in the body.
    presented = collector::bearerKey(req.get_header_value("Authorization"));
    if (!presented) return refuseKey("the Authorization header must be Bearer KEY");
    if (!collector::keyMatches(*presented, key)) return refuseKey("the ingest key is wrong");
  }
  std::optional<std::string> bodyKey;
  // After an accepted header key, nullptr tells checkBatch not to hand back a body key. The field
  // may still be there and must still be a string.
  collector::BatchCheck batch = collector::checkBatch(req.body, limits, presented ? nullptr : &bodyKey);
  if (!presented) {
    if (!bodyKey) return refuseKey("no ingest key");
    if (!collector::keyMatches(*bodyKey, key)) return refuseKey("the ingest key is wrong");
  }
  // Batch errors are told only after a key has matched. Without a header, a body that is not JSON
  // therefore answers 401, since no key could be read from it.
  if (!batch.error.empty()) return answer(res, batch.status, errorJson(batch.error));
  try {
    const collector::StoreResult stored = store.store(batch.events);
    if (stored.conflict)
      return answer(res, 409, errorJson("the id " + stored.conflictingId + " is already stored with another event"));
    nlohmann::json accepted = nlohmann::json::array();
    // An id sent twice in the batch is listed once, since checkBatch dropped the repeat. The ids
    // are plain ASCII, so dump cannot fail on bad UTF-8.
    for (const collector::Event& e : batch.events) accepted.push_back(e.id);
    answer(res, 200, nlohmann::json{{"accepted", accepted}}.dump());
  } catch (const collector::DatabaseUnavailable&) {
    res.set_header("Retry-After", "5");
    answer(res, 503, errorJson("the database is not reachable; send the batch again later"));
  } catch (const std::exception& e) {
    std::cerr << "phalanx-collector: storing a batch failed: " << e.what() << "\n";
    answer(res, 500, errorJson("the batch could not be stored; send it again later"));
  }
}

// Key, database and schema come before the socket, so no request is taken before the migration is
// through. The handlers hold references to locals of this function, which works because
// listen_after_bind returns only when serving has ended.
int serve(const ServeOptions& o) {
  std::string key, problem;
  if (!readKey(o, key, problem)) return usage(problem);
  collector::EventStore store(o.db);
  if (!migrateWhenReachable(store)) return 1;

  // SIGTERM and SIGINT end the serving cleanly, through a thread of their own.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask of the thread that starts them, so it must be set before the server
  // and the stopper start theirs. Otherwise a worker could take SIGTERM with its default action,
  // ending the process in the middle of a request.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up before its answer is written could otherwise kill the process; with the
  // signal ignored, the write just returns an error.
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  // The server itself stops a larger body with 413 before handleEvents runs; the error handler
  // below then supplies the JSON text.
  server.set_payload_max_length(o.limits.maxBodyBytes);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  // Adds the headers that let a browser page read the answer, when its origin equals a listed one
  // exactly, scheme and port included. Vary keeps a cache from giving one origin's answer to
  // another.
  const auto allowOrigin = [&o](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = req.get_header_value("Origin");
    for (const std::string& allowed : o.allowedOrigins)
      if (origin == allowed) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
        // A page backs off as the collector asks only if it may read how long.
        res.set_header("Access-Control-Expose-Headers", "Retry-After");
        return true;
      }
    return false;
  };
  server.Options(kEventsPath, [&](const httplib::Request& req, httplib::Response& res) {
    // A browser asks this before a cross-origin POST that carries Authorization, and a refusal
    // keeps the page from sending it. It may reuse a granted answer for 600 seconds.
    if (!allowOrigin(req, res)) return answer(res, 403, errorJson("this origin may not send events"));
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
    res.status = 204;
  });
  server.Post(kEventsPath, [&](const httplib::Request& req, httplib::Response& res) {
    // The result is not used: the key decides whether events are taken, also from programs that
    // send no Origin. A page whose origin is not listed merely cannot read the answer.
    allowOrigin(req, res);
    handleEvents(req, res, store, key, o.limits);
    if (res.status != 200) std::cerr << "phalanx-collector: POST " << kEventsPath << " " << res.status << "\n";
  });
  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { answer(res, 200, "{\"ok\": true}"); });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // Handlers that have already written a JSON error keep it; the texts below are for answers the
    // library made itself, such as for a path with no handler.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string text = res.status == 413   ? "the body is larger than the collector takes"
                             : res.status == 404 ? "no such path (events go to POST /v1/events)"
                                                 : "the request was refused";
    res.set_content(errorJson(text), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));

  // Binding is separate from listening so that a port picked by the system is known for the line
  // printed below. A failure returns before the stopper exists, since destroying a joinable
  // std::thread would terminate the process.
  int port = o.port;
  if (port == 0) port = server.bind_to_any_port(o.host);
  else if (!server.bind_to_port(o.host, port)) port = -1;
  if (port <= 0) {
    std::cerr << "phalanx-collector: cannot listen on " << o.host << ":" << o.port << "\n";
    return 1;
  }
  // sigwait turns the signal into an ordinary return, so stop() runs in a normal thread and not
  // inside a signal handler. It makes listen_after_bind return.
  std::thread stopper([&] {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    server.stop();
  });
  std::cout << "phalanx-collector: listening on " << o.host << ":" << port << std::endl;
  const bool ok = server.listen_after_bind();
  // The stopper may still wait for its signal when the server ended some other way.
  if (stopper.joinable()) {
    // SIGTERM is blocked in the stopper, so this wakes sigwait instead of ending the process.
    // Without it, join would hang when listening ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  return ok ? 0 : 1;
}

int report(const std::vector<std::string>& args) {
  std::string db, out, fromText, toText;
  unsigned long long levels = 5;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--db" && hasValue) db = args[++i];
    else if (args[i] == "--out" && hasValue) out = args[++i];
    else if (args[i] == "--from" && hasValue) fromText = args[++i];
    else if (args[i] == "--to" && hasValue) toText = args[++i];
    else if (args[i] == "--levels" && hasValue) {
      if (!wholeNumber(args[++i], 1000, levels) || levels == 0) return usage("--levels needs a number from 1 to 1000");
    } else return usage("unexpected argument \"" + args[i] + "\"");
  }
  if (db.empty()) return usage("report needs --db");
  // The strict comparison refuses a name that is nothing but the suffix, and case counts: "a.png"
  // passes, ".png" and "a.PNG" do not.
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return out.size() > n && out.compare(out.size() - n, n, suffix) == 0;
  };
  const bool png = endsWith(".png");
  if (!out.empty() && !png && !endsWith(".svg")) return usage("--out needs a file name ending in .svg or .png");
  std::chrono::sys_days from{}, to{};
  if (!fromText.empty() && !collector::parseDay(fromText, from)) return usage("--from needs a day, YYYY-MM-DD");
  if (!toText.empty() && !collector::parseDay(toText, to)) return usage("--to needs a day, YYYY-MM-DD");
  try {
    collector::EventStore store(db);
    if (store.schemaVersion() == 0) store.migrate();
    // By default the week up to the latest day anyone completed a level (today when none did).
    if (toText.empty() && !collector::latestDay(store, to))
      to = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    // Both ends count, so seven days means going back six: a last day of the 10th gives the 4th to
    // the 10th.
    if (fromText.empty()) from = to - std::chrono::days(kDefaultReportDays - 1);
    if (from > to) return usage("--from comes after --to");
    // A gap of 13 days makes 14 bands and passes; a gap of 14 is one too many. The test follows
    // the defaults, so it also catches a lone --from that lies far before the latest day.
    if (!out.empty() && to - from >= std::chrono::days(kMostPictureDays))
      return usage("a picture holds at most " + std::to_string(kMostPictureDays) +
                   " days: choose them with --from and --to, or leave out --out for the table alone");
    const std::vector<collector::FunnelRow> rows = collector::queryFunnel(store, static_cast<int>(levels), from, to);
    std::string problem;
    if (png) {
      if (!collector::writeFunnelPng(rows, static_cast<int>(levels), kPngScale, out, problem)) {
        std::cerr << "phalanx-collector: " << problem << "\n";
        return 1;
      }
    } else if (!out.empty()) {
      // Opened only after the query has succeeded, so a database failure leaves an earlier picture
      // in place. A failed open shows up at the flush, since a failed stream ignores what is
      // written to it.
      std::ofstream file(out, std::ios::binary | std::ios::trunc);
      file << collector::funnelSvg(rows, static_cast<int>(levels));
      if (!file.flush()) {
        std::cerr << "phalanx-collector: cannot write " << out << "\n";
        return 1;
      }
    }
    std::cout << collector::funnelTable(rows);
  } catch (const std::exception& e) {
    std::cerr << "phalanx-collector: the report failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "report") return report({args.begin() + 1, args.end()});
  if (!args.empty() && (args[0] == "--help" || args[0] == "help")) {
    std::cout << kUsage;
    return 0;
  }
  ServeOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    unsigned long long n = 0;
    if (a == "--db" && hasValue) o.db = args[++i];
    else if (a == "--key-file" && hasValue) o.keyFile = args[++i];
    else if (a == "--allow-origin" && hasValue) o.allowedOrigins.push_back(args[++i]);
    else if (a == "--listen" && hasValue) {
      const std::string v = args[++i];
      // The last colon splits, so a host may hold colons of its own: "::1:8080" gives host ::1 and
      // port 8080.
      const size_t colon = v.find_last_of(':');
      if (colon == std::string::npos || colon == 0 || !wholeNumber(v.substr(colon + 1), 65535, n))
        return usage("--listen needs HOST:PORT (port 0 picks a free one)");
      o.host = v.substr(0, colon);
      o.port = static_cast<int>(n);
    } else if (a == "--max-body" && hasValue) {
      if (!wholeNumber(args[++i], 64ull << 20, n) || n < 1024) return usage("--max-body needs 1024 to 67108864 bytes");
      o.limits.maxBodyBytes = n;
    } else if (a == "--max-events" && hasValue) {
      if (!wholeNumber(args[++i], 100000, n) || n == 0) return usage("--max-events needs 1 to 100000");
      o.limits.maxEvents = n;
    } else if (a == "--key") {
      return usage("the key is not taken on the command line (other users can read it there); use "
                   "PHALANX_INGEST_KEY or --key-file");
    } else return usage("unexpected argument \"" + a + "\"");
  }
  if (o.db.empty() || o.port < 0) return usage("the collector needs --db and --listen");
  return serve(o);
}
