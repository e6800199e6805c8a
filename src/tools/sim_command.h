// The phalanx-sim command line, shared by the shipped tool and the test build (which registers
// its test-only component types first).
#pragma once

namespace tools {

// phalanx-sim run SCENARIO.json [--seed N] | validate FILE... | bench [--dir DIR] [NAME...]
// Registers the game's types, then runs the command; returns the process exit status.
int runSimCommand(int argc, char** argv);

}  // namespace tools
