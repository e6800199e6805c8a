// Particle effects and audio sources. Headless runs count what was played and emitted; the
// window app draws and sounds them.
#pragma once

#include <atomic>

#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/object.h"

namespace platform {

// How an effect looks and behaves; a preset gives all of it, a level may change single values.
struct ParticleParams {
  Color color;
  float lifetime = 1.0f;  // seconds a particle lives
  float speed = 3.0f;     // initial speed of a particle, units per second
  float size = 0.2f;      // units
  float gravity = 0.0f;   // multiple of the world's gravity pulling particles down
  int burst = 20;         // particles emitted at once by play()
  float rate = 0.0f;      // particles per second while playing (trails)
  float duration = 0.0f;  // seconds an effect plays before it stops by itself; 0: until stop()
  float shake = 0.0f;     // units the drawn view shakes when the effect plays or emits (a wall strike)
};

struct ParticlePreset {
  std::string name;
  ParticleParams params;
};

// Built-in presets by name ("puff", "sparkles", "burst", "spark", "splash", "celebration"), or
// nullptr.
const ParticlePreset* findParticlePreset(const std::string& name);
std::vector<std::string> particlePresetNames();

class ParticleEffect : public Component {
  PHALANX_COMPONENT(ParticleEffect)
 public:
  ParticleEffect();

  ParticleParams params;
  bool playOnActivate = false;

  const std::string& preset() const { return preset_; }
  // Takes the preset's parameters, except those a level file set on this effect. False, and
  // nothing changes, for an unknown preset.
  bool setPreset(const std::string& name);

  // Starts the effect: one burst now, then `rate` per second until stopped or `duration` ends.
  void play();
  void stop();
  // Emits `count` particles now (none for count 0 or less), playing or not.
  void emit(int count);
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  long long emittedCount() const { return emitted_; }
  // Grows whenever any effect anywhere emits: whoever watches every effect's count can skip a
  // frame in which it did not grow.
  static unsigned long long emissionsEverywhere() { return emissions_.load(std::memory_order_relaxed); }

 protected:
  void onActivate() override;
  void onDeactivate() override;
  void onFrame() override;

 private:
  friend struct ParticleEffectFields;
  void add(int count);
  void cueSound();  // registers the parameters, marking those a level sets
  std::string preset_;
  unsigned levelSet_ = 0;  // one bit per ParticleParams member, in declaration order
  bool playing_ = false;
  float playedFor_ = 0;    // seconds since play(), game time
  float rateCarry_ = 0;    // fraction of a particle owed by the trail rate
  int playCount_ = 0;
  long long emitted_ = 0;
  static inline std::atomic<unsigned long long> emissions_{0};
};

// Built-in sound clips by name ("hit", "death", "gate", "coin", "equip", "wallHit", "wallBreak",
// "levelComplete", "lose"); false for any other name.
bool isAudioClip(const std::string& name);
std::vector<std::string> audioClipNames();

class AudioSource : public Component {
  PHALANX_COMPONENT(AudioSource)
 public:
  std::string clip;  // a built-in clip name; empty: silent
  float volume = 1.0f;
  // Plays each time its object becomes active (a panel that appears).
  bool playOnActivate = false;
  // Plays whenever a particle effect on its object plays or is asked to emit (not the steady
  // emission of a trail), so an event's sound comes with its effect.
  bool playWithEffect = false;

  void play();
  int playCount() const { return playCount_; }

 protected:
  void onActivate() override;

 private:
  int playCount_ = 0;
};

// The player's sound setting, for the whole run (it outlives level loads). The window app and the
// page remember it between runs; the sound backend follows it.
class SoundSettings : public EngineService {
 public:
  explicit SoundSettings(Engine&) {}
  bool muted = false;
};

// The target of a mute button: its operation "Toggle" mutes or unmutes the game. A button image
// whose sprite's name contains "sound" shows a speaker, crossed out while muted.
class SoundToggle : public Component {
  PHALANX_COMPONENT(SoundToggle)
 public:
  void Toggle();
};

}  // namespace platform
