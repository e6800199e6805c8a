// phalanx-sim replay on broken copies of the kept level 1 replay: each is refused (2) with its
// message, or found to differ (1) at the frame that was changed; the intact copy replays (0).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "game/register_types.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "support/temp_folder.h"
#include "tools/replay_command.h"

namespace {

// Each case starts from the bytes of one recorded run and damages them in one of two ways: by
// cutting or patching the raw text, or by parsing the replay, changing a field and encoding it
// again. The fixture writes the result to a temporary file, calls the command in-process with
// string streams, and the tests check its exit status and what it printed. The raw route reaches
// errors in the file's form; the parsed route mostly reaches errors in its content, such as a
// wrong hash or level.
const std::string kRoot = std::string(PHALANX_TEST_DATA) + "/..";
const std::string kBuild = kRoot + "/levels/build.json";
const std::string kCorpus = std::string(PHALANX_TEST_DATA) + "/replays/level1.replay";

std::string corpusBytes() {
  std::string bytes, error;
  EXPECT_TRUE(replay::readFile(kCorpus, bytes, error)) << error;
  return bytes;
}

replay::Replay corpus() {
  replay::Replay r;
  std::string error;
  EXPECT_EQ(replay::read(corpusBytes(), r, error), replay::ReadStatus::whole) << error;
  return r;
}

// Frames must go in recorded order and the end line last. A replay without an ending is written
// without one, which leaves a file that reads as cut.
std::string rewritten(const replay::Replay& r) {
  replay::Writer w(r.header);
  for (const replay::Frame& f : r.frames) w.frame(f);
  if (r.ending) w.end(*r.ending);
  return w.bytes();
}

using Edit = std::function<std::string()>;

// Encoding again after the edit keeps the rest of the file readable, so the command gets past
// parsing and meets the changed value itself.
std::string editedReplay(const std::function<void(replay::Replay&)>& edit) {
  replay::Replay r = corpus();
  edit(r);
  return rewritten(r);
}

// The count starts after the header's newline, which the + 1 keeps, so the header always survives
// whole. A count beyond the body's size gives the full file, since substr stops at the end.
std::string bodyCut(size_t keepBodyBytes) {
  const std::string bytes = corpusBytes();
  return bytes.substr(0, bytes.find('\n') + 1 + keepBodyBytes);
}

struct Case {
  const char* name;
  // Called inside the test's loop, so a failure while building the bytes is reported under that
  // case's name.
  Edit bytes;
  std::vector<std::string> extraArgs;
  int status;
  const char* message;  // in standard error
};

class ReplayCommand : public ::testing::Test {
 protected:
  void SetUp() override { game::registerAllTypes(); }
  int run(const std::string& bytes, const std::vector<std::string>& extra) {
    // In a folder of this case's own: a file another run could write between our writing and
    // reading it would be replayed in its place.
    const std::string file = folder.file("case.replay");
    std::string error;
    EXPECT_TRUE(replay::writeFile(file, bytes, error)) << error;
    std::vector<std::string> args{file, "--build", kBuild};
    args.insert(args.end(), extra.begin(), extra.end());
    // The streams are shared by every run in a test; without clearing them, a message left by an
    // earlier case could satisfy a later search.
    out.str("");
    err.str("");
    return tools::replayCommand(args, out, err);
  }
  testing_support::TempFolder folder{"phalanx-replay-command"};
  std::ostringstream out, err;
};

}  // namespace

TEST_F(ReplayCommand, BrokenFilesAreRefusedWithTheirMessages) {
  // Includes the newline, so its size is also the offset at which the body begins in the original
  // bytes.
  const std::string header = corpusBytes().substr(0, corpusBytes().find('\n') + 1);
  const Case cases[] = {
      {"empty", [] { return std::string(); }, {}, 2, "the file is empty"},
      {"not a replay", [] { return std::string("level,time\n1,40\n"); }, {}, 2, "not a replay"},
      {"another program's JSON", [] { return std::string("{\"format\":\"scene\"}\n"); }, {}, 2,
       "not a replay (no \"format\": \"phalanx-replay\""},
      {"cut inside the header", [&] { return header.substr(0, 40); }, {"--partial"}, 2, "stops inside its header"},
      {"a newer format",
       [&] {
         std::string h = header;
         // The 11 characters replaced are exactly the key, its colon and the 1. Were that text
         // absent, find would return npos and replace would throw, so the case cannot quietly test
         // an unpatched header.
         h.replace(h.find("\"version\":1"), 11, "\"version\":2");
         return h + corpusBytes().substr(header.size());
       },
       {}, 2, "format version 2; this build reads version 1"},
      {"no seed",
       [&] {
         std::string h = header;
         h.replace(h.find("\"seed\":"), 7, "\"sead\":");
         return h + corpusBytes().substr(header.size());
       },
       {}, 2, "the header has no \"seed\""},
      {"cut inside the frames", [] { return bodyCut(2000); }, {}, 2, "(--partial replays it up to there)"},
      {"cut before its end", [] { return corpusBytes().substr(0, corpusBytes().rfind('\xff')); }, {}, 2,
       "before its end line"},
      {"cut inside its end line", [] { return corpusBytes().substr(0, corpusBytes().size() - 10); }, {}, 2,
       "stops inside its end line"},
      {"bytes after its end", [] { return corpusBytes() + "x"; }, {}, 2, "bytes follow its end line"},
      {"an end counting other frames",
       [] { return editedReplay([](replay::Replay& r) { r.ending->frames += 1; }); }, {}, 2,
       "its end counts"},
      {"a repeat before any frame", [&] { return header + "\x80"; }, {}, 2, "repeats a frame before its first one"},
      {"unknown joystick flags", [&] { return header + std::string("\x10\x08", 2); }, {}, 2,
       "has unknown joystick flags"},
      {"an overlong number", [&] { return header + std::string("\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"); }, {},
       2, "has a bad frame time"},
      {"another version of the level",
       [] { return editedReplay([](replay::Replay& r) { r.header.levelHash = "00000000deadbeef"; }); }, {}, 2,
       "recorded on another version of level 1"},
      {"a level the build does not have",
       [] { return editedReplay([](replay::Replay& r) { r.header.levelIndex = 9; }); }, {}, 2,
       "its level has build index 9, and the build lists 5 levels"},
      {"a changed hash",
       [] { return editedReplay([](replay::Replay& r) { *r.frames[119].hash ^= 1; }); }, {}, 1,
       "differs at frame 120: state hash"},
      {"a changed input",
       [] {
         return editedReplay([](replay::Replay& r) {
           // Index 200 is frame 201, yet the difference is reported at frame 240: a changed input
           // is noticed through the state hash it leads to, not by comparing inputs.
           for (size_t i = 200; i < 400; ++i) r.frames[i].input.joystickH = 1.0f;
         });
       },
       {}, 1, "differs at frame 240: state hash"},
      {"a changed outcome",
       [] { return editedReplay([](replay::Replay& r) { r.ending->result = "lost"; }); }, {}, 1,
       "the recording ended lost, the replay ended complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to come before the message check, because the run fills the stream that the next
    // line searches.
    EXPECT_EQ(run(c.bytes(), c.extraArgs), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST_F(ReplayCommand, ACutFileReplaysUpToItsLastWholeFrameWhenAsked) {
  // The same 2000-byte cut is refused with 2 in the table above; the flag alone turns it into a
  // success. The input runs out before the level is completed, so the result is a timeout, and the
  // notice still goes to standard error.
  ASSERT_EQ(run(bodyCut(2000), {"--partial"}), 0) << err.str();
  EXPECT_NE(err.str().find("replaying its"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("\"result\": \"timeout\""), std::string::npos) << out.str();
}

TEST_F(ReplayCommand, UntilStopsAtTheFrameWithTheHashesSoFar) {
  // The hash of frame 120 is wrong, but a replay that stops at 100 never reaches it.
  const std::string bytes = editedReplay([](replay::Replay& r) { *r.frames[119].hash ^= 1; });
  ASSERT_EQ(run(bytes, {"--until", "100"}), 0) << err.str();
  // The comma after 100 keeps a longer count such as 1000 from matching.
  EXPECT_NE(out.str().find("\"frames\": 100,"), std::string::npos) << out.str();
  // The limit is inclusive: frame 120, held at index 119, is still replayed and its wrong hash
  // found. Frames count from 1, so a limit of 0 is refused as a bad argument.
  EXPECT_EQ(run(bytes, {"--until", "120"}), 1);
  EXPECT_EQ(run(bytes, {"--until", "0"}), 2);
}

TEST_F(ReplayCommand, TheKeptReplayReproducesItsRun) {
  ASSERT_EQ(run(corpusBytes(), {}), 0) << err.str();
  // The expected frame count is read from the file itself, so replacing the recording with one of
  // another length needs no change here.
  const replay::Replay r = corpus();
  EXPECT_NE(out.str().find("\"result\": \"complete\""), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"frames\": " + std::to_string(r.frames.size())), std::string::npos) << out.str();
}
