// Sound: the synthesised clips, played when an AudioSource's play count rises. The device opens
// only once the player has touched or clicked (as browsers require), and a machine without a
// sound device simply stays silent. OpenAL on the desktop, Web Audio in the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/effects.h"
#include "platform/scene_query.h"
#include "platform/small_function.h"

namespace platform::audio {

class AudioPlayer {
 public:
  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the default device and uploads the clips; false with a reason (the game goes on
  // silently). Called once, after the first touch.
  bool start(std::string& error);
  bool started() const { return output_ != nullptr; }
  // Plays what the scene's audio sources asked for since the last call and returns how many
  // plays that was. Before start() it only keeps count, so nothing requested earlier plays late.
  int update(Engine& engine);

  // Silences or restores everything, at once and for what plays later; update() follows the
  // engine's SoundSettings.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  // Called with the clip's name for every voice started (not for requests merged into one).
  SmallFunction<void(const std::string& clip)> onVoiceStarted;

  // A clip asked for again within this many seconds of its last start is heard once: a fight's
  // hundred hits in a second would otherwise be noise.
  static constexpr double kMergeSeconds = 0.06;

 private:
  static constexpr size_t kVoices = 16;
  void play(const std::string& clip, float volume, double now);

  // The device's side, one file per platform (audio_openal.cpp, audio_web.cpp): what it keeps,
  // and the four things the player asks of it once it is open.
  struct Output;
  bool openOutput(std::string& error);  // sets output_
  // A clip's mono samples at kSampleRate, kept on the device; the number startVoice() takes.
  unsigned addClip(const std::vector<int16_t>& samples);
  // Starts a clip on voice `voice` (below kVoices), cutting off what that voice played.
  void startVoice(size_t voice, unsigned clip, float gain);
  void setOutputGain(float gain);  // over everything, at once

  std::unique_ptr<Output> output_;
  std::unordered_map<std::string, unsigned> clips_;  // each clip's number on the device
  size_t nextVoice_ = 0;
  std::unordered_map<uint64_t, int> seen_;
  SceneIndex<GameObject*, AudioSource> sourceObjects_{keepIfItHas<AudioSource>};  // the scene's objects with audio sources
  std::unordered_map<std::string, double> lastStart_;  // unscaled seconds
  bool muted_ = false;
};

}  // namespace platform::audio
