#include "platform/audio/audio.h"

#include "platform/audio/synth.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/object.h"

namespace platform::audio {

namespace {
uint64_t key(const Object& o) {
  const ObjectId id = o.objectId();
  return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}
}  // namespace

bool AudioPlayer::start(std::string& error) {
  if (output_) return true;
  if (!openOutput(error)) return false;
  for (const std::string& name : clipNames()) clips_[name] = addClip(synthesize(name));
  setMuted(muted_);
  return true;
}

void AudioPlayer::setMuted(bool muted) {
  muted_ = muted;
  if (output_) setOutputGain(muted ? 0.0f : 1.0f);
}

void AudioPlayer::play(const std::string& clip, float volume, double now) {
  auto it = clips_.find(clip);
  if (it == clips_.end() || !output_) return;
  auto last = lastStart_.find(clip);
  if (last != lastStart_.end() && now - last->second < kMergeSeconds) return;
  lastStart_[clip] = now;
  // Round robin over the voices: the oldest sound gives way when all are busy.
  startVoice(nextVoice_, it->second, volume < 0 ? 0 : volume);
  nextVoice_ = (nextVoice_ + 1) % kVoices;
  if (onVoiceStarted) onVoiceStarted(clip);
}

int AudioPlayer::update(Engine& engine) {
  if (engine.service<SoundSettings>().muted != muted_) setMuted(!muted_);
  std::unordered_map<uint64_t, int> now;
  int requested = 0;
  // Inactive objects too: a soldier's death sound plays as the soldier leaves play. The objects
  // with sources are kept until the scene's make-up changes, so the pooled soldiers without
  // any are not walked every frame.
  for (GameObject* go : sourceObjects_.of(engine)) {
    for (AudioSource* source : go->getComponents<AudioSource>()) {
      const uint64_t k = key(*source);
      const int count = source->playCount();
      now[k] = count;
      // This runs every frame from the level's start, so a source met for the first time is new
      // and whatever it counts was asked for this frame.
      auto it = seen_.find(k);
      const int before = it == seen_.end() ? 0 : it->second;
      if (count <= before) continue;
      requested += count - before;
      if (output_) play(source->clip, source->volume, engine.time().unscaledTime);
    }
  }
  seen_ = std::move(now);
  return requested;
}

}  // namespace platform::audio
