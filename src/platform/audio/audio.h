// Sound through OpenAL: the synthesised clips, played when an AudioSource's play count rises.
// The device opens only once the player has touched or clicked (as browsers require), and a
// machine without a sound device simply stays silent.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Engine;
}

namespace platform::audio {

class AudioPlayer {
 public:
  AudioPlayer() = default;
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the default device and uploads the clips; false with a reason (the game goes on
  // silently). Called once, after the first touch.
  bool start(std::string& error);
  bool started() const { return device_ != nullptr; }
  // Plays what the scene's audio sources asked for since the last call and returns how many
  // plays that was. Before start() it only keeps count, so nothing requested earlier plays late.
  int update(Engine& engine);

 private:
  void play(const std::string& clip, float volume);
  void* device_ = nullptr;
  void* context_ = nullptr;
  std::unordered_map<std::string, unsigned> buffers_;
  std::vector<unsigned> voices_;
  size_t nextVoice_ = 0;
  std::unordered_map<uint64_t, int> seen_;
};

}  // namespace platform::audio
