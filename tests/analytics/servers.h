// Real servers for the delivery tests, started on 127.0.0.1 in a temporary folder and stopped at
// the end: a PostgreSQL cluster of its own (initdb, pg_ctl; as an unprivileged user when the test
// runs as root, since PostgreSQL refuses root), phalanx-collector, and games (phalanx-sim).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace analytics_test {

// A folder of the test's own under the system's temporary folder, removed at the end.
struct TempFolder {
  testing_support::TempFolder folder{"phalanx-analytics"};
  const std::string path = folder.path().string();
};

// A child process; killed (SIGKILL) and reaped at the end if still running.
class Process {
 public:
  Process() = default;
  // Starts `argv` with the environment plus `env`, standard output and error to the files given
  // (empty: /dev/null).
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& outFile = {}, const std::string& errFile = {});
  ~Process();
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;

  bool running();
  void kill(int signal);
  // Waits up to `timeout` for the end; the exit status, or -1 when it did not end (or was killed).
  int wait(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a command to its end (with the environment plus `env`): its exit status, and its standard
// output and error in `out`.
int runCommand(const std::vector<std::string>& argv, std::string* out = nullptr,
               const std::map<std::string, std::string>& env = {});

// A port on 127.0.0.1 that was free a moment ago.
int freePort();

class Postgres {
 public:
  explicit Postgres(const std::string& folder);  // initdb and start; throws on failure
  ~Postgres();                                   // stop
  void restart();                                // pg_ctl restart, waiting until it serves
  std::string url() const;                       // postgresql://phalanx@127.0.0.1:PORT/postgres
  // The rows of a query, each a list of its fields as text.
  std::vector<std::vector<std::string>> query(const std::string& sql) const;

 private:
  void pgCtl(const std::vector<std::string>& args);
  std::string folder_, data_;
  int port_ = 0;
};

class Collector {
 public:
  // Starts phalanx-collector on `port` (0: a free one) and waits until it listens.
  Collector(const std::string& db, const std::string& folder, int port = 0,
            const std::vector<std::string>& extraArgs = {});
  void kill() { process_.kill(9); process_.wait(std::chrono::seconds(5)); }
  bool running() { return process_.running(); }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string errors() const;  // what it wrote on standard error so far

 private:
  Process process_;
  std::string errFile_;
  int port_ = 0;
};

// A virtual X screen of the test's own (Xvfb on a display number it picks), for the window app.
class VirtualScreen {
 public:
  explicit VirtualScreen(const std::string& folder);
  ~VirtualScreen();  // ends the server, which then removes its socket and lock file
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;
  const std::string& display() const { return display_; }  // ":N", for DISPLAY

 private:
  Process server_;
  std::string display_;
};

// A self-signed certificate for `host` made with openssl: FOLDER/NAME.pem and its key NAME.key.
struct Certificate {
  Certificate(const std::string& folder, const std::string& name, const std::string& host = "localhost");
  std::string pem, key;
};

// TLS in front of a collector, as a studio puts it there: HTTPS on 127.0.0.1 with the certificate
// given, each POST /v1/events passed on to the collector and its answer passed back.
class TlsFront {
 public:
  TlsFront(const Certificate& certificate, int collectorPort);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;
  int port() const { return port_; }

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The ingest key the tests' collectors take.
extern const char kKey[];

// An HTTP POST to the collector: the status (0: no answer) and the body.
struct Reply {
  int status = 0;
  std::string body;
};
Reply post(int port, const std::string& body, const std::map<std::string, std::string>& headers);

// The file's bytes ("" when missing).
std::string slurp(const std::string& path);

// phalanx-sim and phalanx-collector as built (from the build's definitions).
std::string simPath();
std::string collectorPath();

}  // namespace analytics_test
