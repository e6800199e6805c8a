/*
 * Parses the phalanx-sim command line and hands the work to the scenario runner, the scene checker
 * or the bench, play, replay and deathmap commands. runSimCommand registers the game's types,
 * picks the command by the first word and passes on the rest. The arguments of run, validate and
 * bench are parsed here, while the other commands receive theirs as written. Argument errors found
 * here end in usage, whose result becomes the exit status.
 */
#include "tools/sim_command.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "game/register_types.h"
#include "platform/scene_loader.h"
#include "tools/bench.h"
#include "tools/deathmap.h"
#include "tools/play.h"
#include "tools/replay_command.h"
#include "tools/runner.h"

namespace tools {

namespace {

const char kUsage[] =
    "usage: phalanx-sim run SCENARIO.json [--seed N]\n"
    "       phalanx-sim validate FILE...\n"
    "       phalanx-sim bench [--dir DIR] [--trace FILE] [NAME...]\n"
    "       phalanx-sim play all --bot [random] [--seed N] [--build FILE] [--frames N]\n"
    "       phalanx-sim play LEVEL --bot [random] [--seed N | --seeds A-B] [--build FILE] [--frames N]\n"
    "                        [--expect complete|end] [--trace FILE] [--hashes] [--levels N] [--analytics]\n"
    "                        [--record FILE]\n"
    "       phalanx-sim replay FILE [--trace OUT] [--until FRAME] [--partial] [--build FILE]\n"
    "       phalanx-sim deathmap LEVEL --runs N [--bot lookahead|random] [--seeds A-B] [--jobs N]\n"
    "                            [--build FILE] --out FILE.png\n";

// Returns the status 2 itself, so a caller can report a bad argument and leave in one return
// statement.
int usage(const std::string& problem) {
  std::cerr << "phalanx-sim: " << problem << "\n" << kUsage;
  return 2;
}

// Accepts plain decimal digits only and leaves out untouched on failure. The digit test comes
// first because strtoull would take leading spaces and signs, turning "-1" into
// 18446744073709551615.
bool parseSeed(const std::string& text, uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // reject a good number. 18446744073709551616, one past the 64-bit maximum, is refused this way.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  out = v;
  return true;
}

int runCommand(const std::vector<std::string>& args) {
  std::optional<std::string> file;
  std::optional<uint64_t> seed;
  // Takes one file and an optional seed in either order; a repeated --seed replaces the earlier
  // one. A lone "-" counts as a file name, while longer words starting with a dash and a second
  // file are refused.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seed") {
      uint64_t v = 0;
      if (i + 1 >= args.size() || !parseSeed(args[i + 1], v)) return usage("--seed needs a whole number of at least 0");
      seed = v;
      ++i;
    } else if (!file && !(args[i].size() > 1 && args[i][0] == '-')) {
      file = args[i];
    } else {
      return usage("unexpected argument \"" + args[i] + "\"");
    }
  }
  if (!file) return usage("run needs a scenario file");
  return runScenarioFile(*file, seed, std::cout, std::cerr);
}

// Checks every file even after one fails, so a single call reports them all; one bad file is
// enough for status 1.
int validateCommand(const std::vector<std::string>& files) {
  if (files.empty()) return usage("validate needs at least one file");
  int status = 0;
  for (const std::string& f : files) {
    std::vector<platform::LoadError> errors;
    if (platform::validateSceneFile(f, errors)) {
      std::cout << f << ": ok\n";
      continue;
    }
    status = 1;
    if (errors.empty()) std::cout << f << ": cannot be loaded\n";
    for (const auto& e : errors) std::cout << e.text() << '\n';
  }
  return status;
}

int benchCommand(const std::vector<std::string>& args) {
  std::string dir = "bench";
  std::string trace;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir") {
      if (i + 1 >= args.size()) return usage("--dir needs a folder");
      dir = args[++i];
    } else if (args[i] == "--trace") {
      if (i + 1 >= args.size()) return usage("--trace needs a file to write");
      trace = args[++i];
    } else {
      // Whatever is not one of the two options goes to runBenches as a bench name, in the order
      // given.
      names.push_back(args[i]);
    }
  }
  return runBenches(dir, names, std::cout, std::cerr, trace);
}

}  // namespace

int runSimCommand(int argc, char** argv) {
  if (argc < 2) return usage("no command given");
  std::string command = argv[1];
  // The argc test above keeps argv + 2 within the array; with argc 2 the list is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  game::registerAllTypes();
  if (command == "run") return runCommand(args);
  if (command == "validate") return validateCommand(args);
  if (command == "bench") return benchCommand(args);
  if (command == "play") return playCommand(args, std::cout, std::cerr);
  if (command == "replay") return replayCommand(args, std::cout, std::cerr);
  if (command == "deathmap") return deathmapCommand(args, std::cout, std::cerr);
  if (command == "--help" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  return usage("unknown command \"" + command + "\"");
}

}  // namespace tools
