/*
 * Renders the short sound clips in code, as sums of gliding tones and filtered noise. synthesize()
 * picks a recipe by name; its tone() and burst() calls add their layers into the one buffer of a
 * Writer, and the sum is converted to 16-bit samples at the end. A new Writer with the same noise
 * seed is made on each call, so a clip comes out the same every time. The recipes and the list in
 * clipNames() are kept apart, so a new clip needs an entry in both.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::audio {

namespace {

constexpr float kTau = 6.2831853f;

struct Writer {
  std::vector<float> s;
  uint32_t noiseState = 0x1234567u;

  float noise() {
    // The multiplication wraps modulo 2^32 by design; the top 24 bits are then scaled to the range
    // from -1 to just below 1.
    noiseState = noiseState * 1664525u + 1013904223u;
    return static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  }
  // Grows only, so a short layer added after a long one keeps the long one's tail.
  void ensure(size_t n) { if (s.size() < n) s.resize(n, 0.0f); }
  // A tone gliding from f0 to f1 Hz, starting at `at` seconds, with a quick attack and a decay.
  void tone(float at, float seconds, float f0, float f1, float gain, bool square = false) {
    const size_t start = static_cast<size_t>(at * kSampleRate), n = static_cast<size_t>(seconds * kSampleRate);
    ensure(start + n);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      // Phase is summed sample by sample, so the wave stays continuous while its frequency glides.
      phase += kTau * (f0 + (f1 - f0) * t) / kSampleRate;
      float v = std::sin(phase);
      if (square) v = v > 0 ? 0.6f : -0.6f;
      // Full level is reached at t = 0.025, which is 2.5 ms into a 0.1 s tone; the squared fade
      // then ends near zero.
      const float env = std::min(1.0f, t * 40.0f) * (1.0f - t) * (1.0f - t);
      s[start + i] += v * env * gain;
    }
  }
  void burst(float at, float seconds, float gain, float lowpass) {
    const size_t start = static_cast<size_t>(at * kSampleRate), n = static_cast<size_t>(seconds * kSampleRate);
    ensure(start + n);
    float y = 0;
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      // A one-pole low-pass: 0.9 leaves the noise bright, 0.08 makes it a rumble.
      y += (noise() - y) * lowpass;
      s[start + i] += y * (1.0f - t) * (1.0f - t) * gain;
    }
  }
};

}  // namespace

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = {"hit",     "death",     "gate",          "coin", "equip",
                                                 "wallHit", "wallBreak", "levelComplete", "lose"};
  return names;
}

std::vector<int16_t> synthesize(const std::string& clip) {
  Writer w;
  if (clip == "hit") {
    w.burst(0, 0.08f, 0.8f, 0.5f);
    w.tone(0, 0.1f, 320, 180, 0.5f);
  } else if (clip == "death") {
    w.tone(0, 0.35f, 520, 120, 0.6f, true);
    w.burst(0, 0.12f, 0.3f, 0.3f);
  } else if (clip == "gate") {
    const float notes[] = {523, 659, 784, 1047};
    for (int i = 0; i < 4; ++i) w.tone(0.06f * static_cast<float>(i), 0.18f, notes[i], notes[i], 0.45f);
  } else if (clip == "coin") {
    w.tone(0, 0.07f, 988, 988, 0.5f, true);
    w.tone(0.07f, 0.2f, 1319, 1319, 0.5f, true);
  } else if (clip == "equip") {  // a blade drawn: a bright metallic sweep
    w.burst(0, 0.12f, 0.35f, 0.9f);
    w.tone(0, 0.22f, 1800, 2600, 0.35f);
    w.tone(0.02f, 0.2f, 2700, 3900, 0.2f);
  } else if (clip == "wallHit") {  // a log on a wall: a dull thud
    w.tone(0, 0.25f, 140, 60, 0.9f);
    w.burst(0, 0.15f, 0.6f, 0.15f);
  } else if (clip == "wallBreak") {
    w.burst(0, 0.6f, 1.0f, 0.08f);
    w.tone(0, 0.4f, 90, 40, 0.7f);
  } else if (clip == "levelComplete") {
    const float notes[] = {523, 659, 784, 1047, 784, 1047};
    for (int i = 0; i < 6; ++i) w.tone(0.12f * static_cast<float>(i), 0.3f, notes[i], notes[i], 0.4f);
  } else if (clip == "lose") {
    const float notes[] = {392, 330, 262, 196};
    for (int i = 0; i < 4; ++i) w.tone(0.18f * static_cast<float>(i), 0.35f, notes[i], notes[i] * 0.97f, 0.45f, true);
  } else {
    return {};
  }
  std::vector<int16_t> out(w.s.size());
  std::transform(w.s.begin(), w.s.end(), out.begin(),
                 [](float v) { return static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 30000.0f); });
  return out;
}

}  // namespace platform::audio
