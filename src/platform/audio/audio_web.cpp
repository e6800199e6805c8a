// The page's sound device: Web Audio straight from the page's script, a buffer per clip and a
// gain over everything (Module.phalanxSound, which the page's tests read too).
#include <emscripten/emscripten.h>

#include "platform/audio/audio.h"
#include "platform/audio/synth.h"

namespace platform::audio {

namespace {

// Browsers keep a sound context suspended until the player acts on the page, and only a resume
// asked for inside the event handler counts; phones also suspend it on a call. So every tap,
// click or key resumes it when it is not running.
EM_JS(int, phalanx_sound_open, (), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  var context;
  try {
    context = new Context();
  } catch (error) {
    return 0;
  }
  var master = context.createGain();
  master.connect(context.destination);
  Module.phalanxSound = {context: context, master: master, clips: [], voices: []};
  var resume = function() {
    if (context.state !== 'running') context.resume();
  };
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(e) {
    document.addEventListener(e, resume, true);
  });
  return 1;
});

EM_JS(int, phalanx_sound_add_clip, (const int16_t* samples, int count, int rate), {
  var sound = Module.phalanxSound;
  var buffer = sound.context.createBuffer(1, Math.max(count, 1), rate);
  var data = buffer.getChannelData(0);
  for (var i = 0; i < count; ++i) data[i] = HEAP16[(samples >> 1) + i] / 32768;
  sound.clips.push(buffer);
  return sound.clips.length - 1;
});

EM_JS(void, phalanx_sound_play, (int voice, int clip, float gain), {
  var sound = Module.phalanxSound;
  var playing = sound.voices[voice];
  if (playing) playing.stop();
  var source = sound.context.createBufferSource();
  source.buffer = sound.clips[clip];
  var level = sound.context.createGain();
  level.gain.value = gain;
  source.connect(level);
  level.connect(sound.master);
  source.start();
  sound.voices[voice] = source;
});

EM_JS(void, phalanx_sound_gain, (float gain), { Module.phalanxSound.master.gain.value = gain; });

EM_JS(void, phalanx_sound_close, (), {
  Module.phalanxSound.context.close();
  Module.phalanxSound = null;
});

}  // namespace

struct AudioPlayer::Output {};

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
  if (output_) phalanx_sound_close();
}

bool AudioPlayer::openOutput(std::string& error) {
  if (!phalanx_sound_open()) {
    error = "this browser plays no sound";
    return false;
  }
  output_ = std::make_unique<Output>();
  return true;
}

unsigned AudioPlayer::addClip(const std::vector<int16_t>& samples) {
  return static_cast<unsigned>(phalanx_sound_add_clip(samples.data(), static_cast<int>(samples.size()), kSampleRate));
}

void AudioPlayer::startVoice(size_t voice, unsigned clip, float gain) {
  phalanx_sound_play(static_cast<int>(voice), static_cast<int>(clip), gain);
}

void AudioPlayer::setOutputGain(float gain) { phalanx_sound_gain(gain); }

}  // namespace platform::audio
