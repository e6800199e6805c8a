// Particle effects and audio sources. Headless runs count what was played and emitted; the
// window app draws and sounds them.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/object.h"

namespace platform {

class ParticleEffect : public Component {
  PHALANX_COMPONENT(ParticleEffect)
 public:
  std::string preset = "puff";  // built-in look: "puff", "sparkles", "burst", "spark", ...
  Color color;
  float lifetime = 1.0f;  // seconds a particle lives
  float speed = 3.0f;     // initial speed of a particle
  float size = 0.2f;
  int burst = 20;         // particles emitted by play()
  bool playOnActivate = false;

  void play();
  void stop();
  void emit(int count);
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  long long emittedCount() const { return emitted_; }

 protected:
  void onActivate() override;

 private:
  bool playing_ = false;
  int playCount_ = 0;
  long long emitted_ = 0;
};

class AudioSource : public Component {
  PHALANX_COMPONENT(AudioSource)
 public:
  std::string clip;  // built-in clip name: "hit", "death", "gate", "coin", "wallBreak", "levelComplete", "lose"
  float volume = 1.0f;

  void play();
  int playCount() const { return playCount_; }

 private:
  int playCount_ = 0;
};

}  // namespace platform
