/*
 * Runs real programs as child processes for tests and waits until each is ready to use. Process
 * does the spawning, signalling and reaping. runCommand builds on it for tools that run to their
 * end, as Postgres needs for initdb and pg_ctl, while Collector and VirtualScreen keep a Process
 * and poll its output file for the line that shows it is up. TlsFront is different: it serves from
 * a thread inside the test. A constructor returns once its server can be used and throws
 * std::runtime_error when startup fails.
 */
#include "servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <pqxx/pqxx>

extern char** environ;

namespace analytics_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kKey[] = "test-ingest-key-0123456789";

namespace {

// The user PostgreSQL runs as when the tests run as root.
constexpr const char kServerUser[] = "nobody";

bool asRoot() { return ::geteuid() == 0; }

// Looks for initdb and takes the tool from the same folder, so initdb and pg_ctl come from one
// version.
std::string postgresBin(const std::string& tool) {
  glob_t found{};
  std::string best;
  if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      const std::string p = found.gl_pathv[i];
      // the highest version: compare the number in the folder name
      auto version = [](const std::string& s) { return std::atoi(s.c_str() + std::strlen("/usr/lib/postgresql/")); };
      // Compared as numbers, since as text 9 would beat 16; atoi stops at the slash after the
      // digits.
      if (best.empty() || version(p) > version(best)) best = p;
    }
  }
  ::globfree(&found);
  if (best.empty()) throw std::runtime_error("no PostgreSQL server found (scripts/deps.sh installs postgresql)");
  return fs::path(best).parent_path() / tool;
}

// The command as the server's user: itself, or through setpriv when we are root.
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
  if (!asRoot()) return argv;
  // setpriv replaces itself with the command, and "--" keeps it from reading the command's own
  // options, such as -D.
  std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::string(kServerUser), "--regid=nogroup",
                                      "--clear-groups", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// Changes the owner of this one path, not of what is inside it, so call it while the folder is
// still empty.
void giveToServerUser(const std::string& path) {
  if (!asRoot()) return;
  const passwd* pw = ::getpwnam(kServerUser);
  if (!pw || ::chown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0)
    throw std::runtime_error("cannot hand " + path + " to the user " + kServerUser);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& outFile, const std::string& errFile) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited variable that `env` also sets is left out, so the child sees one value for each
    // name in `env`.
    if (!env.count(name)) envStrings.push_back(entry);
  }
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  // These pointers lead into argv and envStrings, so neither may change until the spawn is done.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Append mode matters when both outputs name the same file, as in runCommand: each is opened
  // separately, and without it they would overwrite each other. Text already in the file stays.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Searches PATH for the program and returns the error number itself rather than setting errno.
  const int r = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(r));
  }
}

Process::~Process() {
  if (running()) {
    kill(SIGKILL);
    wait(5s);
  }
}

// The source gives up the pid, or its destructor would kill the child that now belongs here.
Process::Process(Process&& o) noexcept : pid_(o.pid_), status_(o.status_) { o.pid_ = -1; }

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    // The child held so far is ended first, since its pid is about to be overwritten.
    if (running()) {
      kill(SIGKILL);
      wait(5s);
    }
    pid_ = o.pid_;
    status_ = o.status_;
    o.pid_ = -1;
  }
  return *this;
}

// Asks without blocking, and also reaps: the first call after the child ends stores its status and
// clears pid_, because the system may give that number to another process. An exit with 3 stores
// 3; death by a signal stores -1. Later calls return false and leave the status alone.
bool Process::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  status_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

void Process::kill(int signal) {
  // With a pid of -1 the system call would signal every process the user may signal, hence the
  // check.
  if (pid_ > 0) ::kill(pid_, signal);
}

// Checks the child before the clock, so one that has already ended gives its status even with a
// zero timeout. A timeout leaves the child running.
int Process::wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(10ms);
  }
  return status_;
}

int runCommand(const std::vector<std::string>& argv, std::string* out,
               const std::map<std::string, std::string>& env) {
  TempFolder scratch;
  const std::string file = scratch.path + "/out";
  // Output goes to a file, so a command that writes a lot never blocks on a full pipe. After a
  // timeout the destructor of `p` kills the command, before `scratch` removes the folder.
  Process p(argv, env, file, file);
  const int status = p.wait(120s);
  if (out) *out = slurp(file);
  return status;
}

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in the zeroed address is 0, which asks the system to pick a free one; getsockname
  // then tells which.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    throw std::runtime_error("no free port");
  }
  ::close(s);
  return ntohs(a.sin_port);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

Postgres::Postgres(const std::string& folder) : folder_(folder + "/pg"), data_(folder + "/pg/data") {
  fs::create_directories(folder_);
  // The server's user must reach its folder.
  ::chmod(folder.c_str(), 0755);
  // Must come before initdb, which creates the data folder in here as the server's user.
  giveToServerUser(folder_);
  std::string out;
  if (runCommand(asServerUser({postgresBin("initdb"), "-D", data_, "-U", "phalanx", "--auth=trust", "-E", "UTF8",
                               "--no-sync"}),
                 &out) != 0)
    throw std::runtime_error("initdb failed: " + out);
  // Chosen once and kept, so url() stays valid across restart().
  port_ = freePort();
  pgCtl({"start"});
}

Postgres::~Postgres() {
  try {
    // Immediate mode skips the orderly shutdown, which data about to be thrown away does not need.
    // An exception leaving a destructor would end the test program.
    pgCtl({"stop", "-m", "immediate"});
  } catch (const std::exception&) {
  }
}

void Postgres::pgCtl(const std::vector<std::string>& args) {
  // -w waits for the action to finish. Its limit of 60 seconds is below runCommand's 120, so
  // pg_ctl gives up first and its message reaches the exception. -k puts the Unix socket in the
  // test's own folder, which the server's user can write to.
  std::vector<std::string> argv = {postgresBin("pg_ctl"), "-D", data_, "-l", folder_ + "/server.log", "-w", "-t", "60",
                                   "-o", "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + folder_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (runCommand(asServerUser(argv), &out) != 0) throw std::runtime_error("pg_ctl failed: " + out);
}

// Fast mode disconnects clients instead of waiting for them to leave.
void Postgres::restart() { pgCtl({"restart", "-m", "fast"}); }

std::string Postgres::url() const { return "postgresql://phalanx@127.0.0.1:" + std::to_string(port_) + "/postgres"; }

// Connects anew on each call, so it also works after a restart. The transaction is read-only: SQL
// that writes is refused.
std::vector<std::vector<std::string>> Postgres::query(const std::string& sql) const {
  pqxx::connection c(url());
  pqxx::read_transaction t(c);
  std::vector<std::vector<std::string>> rows;
  for (const pqxx::row& r : t.exec(sql)) {
    std::vector<std::string> fields;
    // A null becomes the text NULL, so `SELECT 1, NULL` gives one row of "1" and "NULL".
    for (const pqxx::field& f : r) fields.push_back(f.is_null() ? "NULL" : f.c_str());
    rows.push_back(fields);
  }
  return rows;
}

Collector::Collector(const std::string& db, const std::string& folder, int port,
                     const std::vector<std::string>& extraArgs) {
  static int started = 0;
  // Gives each collector its own files, such as collector-4711-2.out for the second one of process
  // 4711. As output is appended, a shared file could show an earlier collector's "listening" line.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++started);
  const std::string outFile = folder + "/collector-" + tag + ".out";
  errFile_ = folder + "/collector-" + tag + ".err";
  std::vector<std::string> argv = {collectorPath(), "--db", db, "--listen", "127.0.0.1:" + std::to_string(port)};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  process_ = Process(argv, {{"PHALANX_INGEST_KEY", kKey}}, outFile, errFile_);
  const auto end = std::chrono::steady_clock::now() + 60s;
  const std::string mark = "listening on 127.0.0.1:";
  for (;;) {
    const std::string out = slurp(outFile);
    // Waits for the end of the line too, or a half-written 40123 could be read as 40. The port is
    // taken from here because `port` may be 0.
    if (const size_t at = out.find(mark); at != std::string::npos && out.find('\n', at) != std::string::npos) {
      port_ = std::atoi(out.c_str() + at + mark.size());
      return;
    }
    // A collector that exits early fails the test at once, with its error output, instead of after
    // 60 seconds.
    if (!process_.running() || std::chrono::steady_clock::now() > end)
      throw std::runtime_error("the collector did not start: " + slurp(errFile_));
    std::this_thread::sleep_for(20ms);
  }
}

std::string Collector::errors() const { return slurp(errFile_); }

VirtualScreen::VirtualScreen(const std::string& folder) {
  const std::string displayFile = folder + "/xvfb-display";
  // -displayfd 1 makes Xvfb write the display number it picked to standard output, here
  // displayFile.
  server_ = Process({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"}, {}, displayFile);
  const auto end = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    const std::string number = slurp(displayFile);
    // The newline shows that the number is complete: "99\n" becomes ":99".
    if (!number.empty() && number.back() == '\n') {
      display_ = ":" + number.substr(0, number.size() - 1);
      return;
    }
    if (!server_.running() || std::chrono::steady_clock::now() > end) throw std::runtime_error("Xvfb did not start");
    std::this_thread::sleep_for(20ms);
  }
}

VirtualScreen::~VirtualScreen() {
  server_.kill(SIGTERM);
  // If it outlasts this wait, the destructor of server_ kills it.
  server_.wait(10s);
}

Certificate::Certificate(const std::string& folder, const std::string& name, const std::string& host)
    : pem(folder + "/" + name + ".pem"), key(folder + "/" + name + ".key") {
  std::string out;
  // -nodes leaves the key without a passphrase, so TlsFront can load it unattended. The host is
  // also given as subjectAltName, where TLS clients look for it.
  if (runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                  "-keyout", key, "-out", pem, "-days", "2", "-subj", "/CN=" + host, "-addext",
                  "subjectAltName=DNS:" + host},
                 &out) != 0)
    throw std::runtime_error("openssl could not make a certificate: " + out);
}

struct TlsFront::Server {
  Server(const Certificate& c) : https(c.pem.c_str(), c.key.c_str()) {}
  httplib::SSLServer https;
};

TlsFront::TlsFront(const Certificate& certificate, int collectorPort)
    : server_(std::make_unique<Server>(certificate)) {
  httplib::SSLServer& https = server_->https;
  if (!https.is_valid()) throw std::runtime_error("the TLS front cannot use " + certificate.pem);
  // Each request gets its own client, so requests handled at the same time share nothing. Of the
  // request's headers only Authorization is passed on.
  https.Post("/v1/events", [collectorPort](const httplib::Request& req, httplib::Response& res) {
    httplib::Client collector("127.0.0.1", collectorPort);
    const httplib::Result r = collector.Post("/v1/events", {{"Authorization", req.get_header_value("Authorization")}},
                                             req.body, "application/json");
    // No answer from the collector becomes 502, while an error status it does send is passed back
    // as it is.
    if (!r) {
      res.status = 502;
      return;
    }
    res.status = r->status;
    res.set_content(r->body, "application/json");
  });
  // Binding before the thread starts makes the port known, and a failure can still be thrown from
  // here.
  port_ = https.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the TLS front cannot listen");
  thread_ = std::thread([&https] { https.listen_after_bind(); });
  // Stopped before it runs, it would never stop.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!https.is_running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
}

TlsFront::~TlsFront() {
  // Stopping makes listen_after_bind return, so the join can finish. The join must come before
  // server_ is destroyed, as the thread uses it.
  server_->https.stop();
  thread_.join();
}

Reply post(int port, const std::string& body, const std::map<std::string, std::string>& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(30, 0);
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  const httplib::Result r = client.Post("/v1/events", h, body, "application/json");
  // Covers a refused connection and a timeout alike; an HTTP error status counts as an answer.
  if (!r) return {};
  return {r->status, r->body};
}

std::string simPath() { return PHALANX_SIM; }
std::string collectorPath() { return PHALANX_COLLECTOR; }

}  // namespace analytics_test
