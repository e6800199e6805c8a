// The desktop's sound device: OpenAL's default device, a source per voice.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/audio/audio.h"
#include "platform/audio/synth.h"

namespace platform::audio {

namespace {

// Keeps the sound libraries' own chatter off the terminal while the device is opened: on a
// machine without sound they print a dozen lines of their search; the game says it in one.
class QuietStandardError {
 public:
  QuietStandardError() {
    // Flushed before the switch, so text already buffered still reaches the real stderr.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    // Redirects only when the old descriptor was saved, since otherwise there would be no way
    // back.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    // Flushed while the descriptor still points at /dev/null, so leftover chatter is dropped
    // rather than printed after the restore.
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

// Exists only while the device is open; the buffers are listed here so the destructor can delete
// them.
struct AudioPlayer::Output {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::vector<ALuint> buffers;
  std::array<ALuint, kVoices> voices{};
};

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
  if (!output_) return;
  // Sources go first because OpenAL refuses to delete a buffer still attached to one; the context
  // is released before it is destroyed, and the device closes last.
  alDeleteSources(static_cast<ALsizei>(kVoices), output_->voices.data());
  alDeleteBuffers(static_cast<ALsizei>(output_->buffers.size()), output_->buffers.data());
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(output_->context);
  alcCloseDevice(output_->device);
}

bool AudioPlayer::openOutput(std::string& error) {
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
  // A failure here undoes the earlier steps and leaves output_ null, so started() stays false.
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    error = "cannot start sound on the default device";
    return false;
  }
  output_ = std::make_unique<Output>();
  output_->device = device;
  output_->context = context;
  alGenSources(static_cast<ALsizei>(kVoices), output_->voices.data());
  return true;
}

unsigned AudioPlayer::addClip(const std::vector<int16_t>& samples) {
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  // OpenAL copies the samples, so the vector may go afterwards. The size is in bytes: 100 samples
  // make 200.
  alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
               kSampleRate);
  output_->buffers.push_back(buffer);
  return buffer;
}

void AudioPlayer::startVoice(size_t voice, unsigned clip, float gain) {
  const ALuint source = output_->voices[voice];
  // Stopped first, as a playing source does not accept a new buffer.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(clip));
  alSourcef(source, AL_GAIN, gain);
  alSourcePlay(source);
}

void AudioPlayer::setOutputGain(float gain) { alListenerf(AL_GAIN, gain); }

}  // namespace platform::audio
