// The recorder's header names the level it recorded by the fingerprint of what the loader read:
// the same value levelHash() gives the file, and still that of the version played when the file
// is edited after the level loaded.
#include <gtest/gtest.h>

#include <functional>

#include "game/register_types.h"
#include "platform/scene_loader.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "support/temp_folder.h"

namespace {

const std::string kLevel1 = std::string(PHALANX_TEST_DATA) + "/../levels/level1.json";

std::string sceneText(float x) {
  return R"({"format": 1, "name": "Edited", "objects": [{"name": "Marker", "position": [)" + std::to_string(x) +
         R"(, 0, 0]}]})";
}

// Records a run of the build's only level, `file`; `afterLoad` runs between the load and the
// first frame. The header the run's end reports.
replay::Header recordedHeader(const std::string& file, const std::function<void()>& afterLoad) {
  platform::Engine engine;
  engine.buildList() = {file};
  replay::Header header;
  replay::RecorderSettings settings;
  settings.sink = [&](const replay::RecordedRun& run) { header = run.header; };
  replay::Recorder& recorder = engine.service<replay::Recorder>();
  recorder.start(std::move(settings));
  platform::installLevelLoader(engine);
  engine.loadLevel(0);
  engine.performPendingLoad();
  afterLoad();
  engine.step(1.0f / 60);
  recorder.finish("unfinished");
  return header;
}

}  // namespace

TEST(Recorder, TheHeadersLevelHashIsThatOfTheLevelAsItLoaded) {
  game::registerAllTypes();
  std::string error;

  // A level with its includes: the loader's fingerprint is the file's.
  const std::string kept = replay::levelHash(kLevel1, error);
  ASSERT_FALSE(kept.empty()) << error;
  EXPECT_EQ(recordedHeader(kLevel1, [] {}).levelHash, kept);

  // Edited once loaded (a watched level being worked on): the run played the first version.
  testing_support::TempFolder folder{"phalanx-recorder"};
  const std::string file = folder.file("edited.json");
  ASSERT_TRUE(replay::writeFile(file, sceneText(1), error)) << error;
  const std::string played = replay::levelHash(file, error);
  ASSERT_FALSE(played.empty()) << error;
  const replay::Header header = recordedHeader(file, [&] { ASSERT_TRUE(replay::writeFile(file, sceneText(2), error)); });
  const std::string edited = replay::levelHash(file, error);
  EXPECT_NE(edited, played);
  EXPECT_EQ(header.levelHash, played);
}
