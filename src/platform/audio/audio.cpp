#include "platform/audio/audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// Browsers keep a sound context suspended until the player acts on the page, and only a resume
// asked for inside the event handler counts; phones also suspend it on a call. So every tap,
// click or key resumes it when it is not running.
EM_JS(void, phalanx_resume_sound_on_gesture, (), {
  var context = AL.currentCtx && AL.currentCtx.audioCtx;
  if (!context) return;
  var resume = function() {
    if (context.state !== 'running') context.resume();
  };
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(e) {
    document.addEventListener(e, resume, true);
  });
});
#endif

#include "platform/audio/synth.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/object.h"

namespace platform::audio {

namespace {
constexpr int kVoices = 16;
uint64_t key(const Object& o) {
  const ObjectId id = o.objectId();
  return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}

}  // namespace

AudioPlayer::~AudioPlayer() {
  if (!device_) return;
  alDeleteSources(static_cast<ALsizei>(voices_.size()), voices_.data());
  for (auto& [name, buffer] : buffers_) alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

namespace {

// Keeps the sound libraries' own chatter off the terminal while the device is opened: on a
// machine without sound they print a dozen lines of their search; the game says it in one.
class QuietStandardError {
 public:
  QuietStandardError() {
#ifndef __EMSCRIPTEN__
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStandardError() {
#ifndef __EMSCRIPTEN__
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
#endif
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
#ifndef __EMSCRIPTEN__
  int saved_ = -1;
#endif
};

}  // namespace

bool AudioPlayer::start(std::string& error) {
  if (device_) return true;
  ALCdevice* device = nullptr;
  {
    QuietStandardError quiet;
    device = alcOpenDevice(nullptr);
  }
  if (!device) {
    error = "no sound device";
    return false;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    error = "cannot start sound on the default device";
    return false;
  }
  device_ = device;
  context_ = context;
  for (const std::string& name : clipNames()) {
    const std::vector<int16_t> samples = synthesize(name);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                 kSampleRate);
    buffers_[name] = buffer;
  }
  voices_.resize(kVoices);
  alGenSources(kVoices, voices_.data());
  setMuted(muted_);
#ifdef __EMSCRIPTEN__
  phalanx_resume_sound_on_gesture();
#endif
  return true;
}

void AudioPlayer::setMuted(bool muted) {
  muted_ = muted;
  if (device_) alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

void AudioPlayer::play(const std::string& clip, float volume, double now) {
  auto it = buffers_.find(clip);
  if (it == buffers_.end() || voices_.empty()) return;
  auto last = lastStart_.find(clip);
  if (last != lastStart_.end() && now - last->second < kMergeSeconds) return;
  lastStart_[clip] = now;
  // Round robin over the voices: the oldest sound gives way when all are busy.
  const ALuint voice = voices_[nextVoice_];
  nextVoice_ = (nextVoice_ + 1) % voices_.size();
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(it->second));
  alSourcef(voice, AL_GAIN, volume < 0 ? 0 : volume);
  alSourcePlay(voice);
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
      if (device_) play(source->clip, source->volume, engine.time().unscaledTime);
    }
  }
  seen_ = std::move(now);
  return requested;
}

}  // namespace platform::audio
