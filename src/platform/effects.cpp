/*
 * Keeps the state and counters of particle effects and sound sources; nothing is drawn or sounded
 * here. ParticleEffect::play() resets the timers, emits the burst and cues the sources on its
 * object, then onFrame() adds trail particles until the duration is over. Emission goes through
 * add(), which raises the effect's own count and one shared by all effects. Parameters come from a
 * preset table, and levelSet_ marks those written through the registered properties, so that a
 * preset leaves them alone.
 */
#include "platform/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/builtin_names.h"
#include "platform/builtin_types.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace platform {

namespace {

Color hex(const char* text) {
  Color c;
  Color::parse(text, c);
  return c;
}

// One-shot effects play as long as their particles live; trails (rate > 0) until stopped.
const std::vector<ParticlePreset>& presetTable() {
  static const std::vector<ParticlePreset> presets = [] {
    auto make = [](const char* name, const char* color, float lifetime, float speed, float size, float gravity,
                   int burst, float rate, float duration) {
      // The list ends before shake, which therefore keeps its default of 0 in every preset.
      return ParticlePreset{name, {hex(color), lifetime, speed, size, gravity, burst, rate, duration}};
    };
    return std::vector<ParticlePreset>{
        make("puff", "#D8D8D8C0", 0.8f, 1.5f, 0.5f, -0.05f, 12, 0.0f, 0.8f),
        make("sparkles", "#FFE066", 0.6f, 1.0f, 0.12f, 0.0f, 0, 40.0f, 0.0f),
        make("burst", "#FFFFFF", 0.7f, 6.0f, 0.25f, 1.0f, 30, 0.0f, 0.7f),
        make("spark", "#FFB030", 0.25f, 5.0f, 0.08f, 0.0f, 3, 0.0f, 0.25f),
        make("splash", "#B0202A", 0.6f, 3.0f, 0.3f, 1.0f, 1, 0.0f, 0.6f),
        make("celebration", "#FFD23F", 2.0f, 8.0f, 0.15f, 0.5f, 80, 0.0f, 2.0f),
    };
  }();
  return presets;
}

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = {"hit",     "death",     "gate",          "coin", "equip",
                                                 "wallHit", "wallBreak", "levelComplete", "lose"};
  return names;
}

// Bits of ParticleEffect::levelSet_, one per ParticleParams member.
enum ParamBit { kColor, kLifetime, kSpeed, kSize, kGravity, kBurst, kRate, kDuration, kShake };

// Emission is counted in whole particles; a huge rate must not overflow the count.
constexpr int kMaxEmitPerCall = 100000;

}  // namespace

// The pointer goes into a static table that does not change once built, so it stays valid for the
// whole run.
const ParticlePreset* findParticlePreset(const std::string& name) {
  for (const ParticlePreset& p : presetTable())
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<std::string> particlePresetNames() {
  std::vector<std::string> out;
  for (const ParticlePreset& p : presetTable()) out.push_back(p.name);
  return out;
}

// ---------------------------------------------------------------- ParticleEffect

ParticleEffect::ParticleEffect() { setPreset("puff"); }

bool ParticleEffect::setPreset(const std::string& name) {
  const ParticlePreset* p = findParticlePreset(name);
  if (!p) return false;
  preset_ = name;
  auto take = [&]<class M>(M ParticleParams::*member, int bit) {
    // Skips a value whose bit is set, so a level file may give "color" before or after "preset"
    // with the same result. Code that writes to params directly sets no bit, and the next
    // setPreset() replaces its value.
    if (!(levelSet_ & (1u << bit))) params.*member = p->params.*member;
  };
  take(&ParticleParams::color, kColor);
  take(&ParticleParams::lifetime, kLifetime);
  take(&ParticleParams::speed, kSpeed);
  take(&ParticleParams::size, kSize);
  take(&ParticleParams::gravity, kGravity);
  take(&ParticleParams::burst, kBurst);
  take(&ParticleParams::rate, kRate);
  take(&ParticleParams::duration, kDuration);
  take(&ParticleParams::shake, kShake);
  return true;
}

void ParticleEffect::play() {
  playing_ = true;
  // onFrame() puts an idle effect to rest; without this wake-up the trail and the duration would
  // not advance.
  setFrameStepResting(false);
  playedFor_ = 0;
  // A fraction left from the last run is dropped, so each play starts its trail from zero.
  rateCarry_ = 0;
  ++playCount_;
  add(params.burst);
  cueSound();
}

void ParticleEffect::stop() { playing_ = false; }

// Works on a stopped effect too and does not start it: neither playing_ nor the play count
// changes.
void ParticleEffect::emit(int count) {
  add(count);
  if (count > 0) cueSound();
}

void ParticleEffect::add(int count) {
  if (count <= 0) return;
  // A call for 250000 particles counts as 100000.
  emitted_ += std::min(count, kMaxEmitPerCall);
  // Grows by one per call that adds something, not per particle. Relaxed order is enough, as no
  // other data is published through this counter.
  emissions_.fetch_add(1, std::memory_order_relaxed);
}

void ParticleEffect::cueSound() {
  for (AudioSource* source : gameObject().getComponents<AudioSource>())
    if (source->playWithEffect) source->play();
}

void ParticleEffect::onActivate() {
  if (playOnActivate) play();
}

// An effect that was playing does not resume when its object becomes active again, unless
// playOnActivate starts it anew.
void ParticleEffect::onDeactivate() { playing_ = false; }

void ParticleEffect::onFrame() {
  // Most effects wait for their next play (every soldier carries a few): until then the frame
  // loop need not call this.
  if (!playing_) {
    setFrameStepResting(true);
    return;
  }
  // This is scaled time: at a time scale of 0 the effect neither emits a trail nor runs out.
  float dt = Engine::current().time().frameTime;
  playedFor_ += dt;
  if (params.rate > 0.0f) {
    // Carries the fraction between frames, so the rate holds at any frame length. With rate 40 and
    // frames of 0.02 s, 0.8 is owed after the first frame and nothing is emitted; the second
    // brings it to 1.6, emits 1 and keeps 0.6.
    rateCarry_ += params.rate * dt;
    // The cap comes before the conversion to int, which a huge float would overflow. What is above
    // the cap stays in rateCarry_ for later frames.
    float whole = std::floor(std::min(rateCarry_, static_cast<float>(kMaxEmitPerCall)));
    rateCarry_ -= whole;
    add(static_cast<int>(whole));
  }
  // Tested after the emission, so the last frame still adds its share. A duration of 0 runs until
  // stop().
  if (params.duration > 0.0f && playedFor_ >= params.duration) playing_ = false;
}

// ---------------------------------------------------------------- AudioSource

bool isAudioClip(const std::string& name) {
  const auto& names = clipNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> audioClipNames() { return clipNames(); }

// Only the count moves; whoever sounds the clip has to notice that it grew.
void AudioSource::play() { ++playCount_; }

void SoundToggle::Toggle() {
  SoundSettings& settings = Engine::current().service<SoundSettings>();
  settings.muted = !settings.muted;
}

void AudioSource::onActivate() {
  if (playOnActivate) play();
}

// ---------------------------------------------------------------- registration

struct ParticleEffectFields {
  template <class M>
  static void param(TypeBuilder<ParticleEffect>& b, const char* name, M ParticleParams::*member, ParamBit bit) {
    // The setter records the bit along with the value; this is the one place where levelSet_ gains
    // bits. A property registered past this helper would be overwritten by the next preset.
    b.property<M>(
        name, [member](const ParticleEffect& e) { return e.params.*member; },
        [member, bit](ParticleEffect& e, const M& v) {
          e.params.*member = v;
          e.levelSet_ |= 1u << bit;
        });
  }

  static void add() {
    auto b = registry().add<ParticleEffect>("ParticleEffect");
    b.property<std::string>(
        "preset", [](const ParticleEffect& e) { return e.preset(); },
        [](ParticleEffect& e, const std::string& name) {
          // setPreset() changes nothing when it fails, so the effect keeps its former preset after
          // the error.
          if (!e.setPreset(name)) throw detail::unknownBuiltinName("particle preset", name, particlePresetNames());
        });
    param(b, "color", &ParticleParams::color, kColor);
    param(b, "lifetime", &ParticleParams::lifetime, kLifetime);
    param(b, "speed", &ParticleParams::speed, kSpeed);
    param(b, "size", &ParticleParams::size, kSize);
    param(b, "gravity", &ParticleParams::gravity, kGravity);
    param(b, "burst", &ParticleParams::burst, kBurst);
    param(b, "rate", &ParticleParams::rate, kRate);
    param(b, "duration", &ParticleParams::duration, kDuration);
    param(b, "shake", &ParticleParams::shake, kShake);
    b.field("playOnActivate", &ParticleEffect::playOnActivate)
        .readOnly<bool>("isPlaying", &ParticleEffect::isPlaying)
        .readOnly<int>("playCount", &ParticleEffect::playCount)
        .readOnly<long long>("emittedCount", &ParticleEffect::emittedCount)
        .op("play", &ParticleEffect::play)
        .op("stop", &ParticleEffect::stop)
        .op("emit", &ParticleEffect::emit)
        .check([](const ParticleEffect& e, Problems& p) {
          const ParticleParams& q = e.params;
          // The tests are written as a negated "is valid" because every comparison with NaN is
          // false: a NaN lifetime is reported here, while "lifetime <= 0" would let it pass.
          if (!(q.lifetime > 0.0f)) p.add("lifetime", "must be greater than 0");
          if (!(q.size >= 0.0f)) p.add("size", "must be 0 or more");
          if (q.burst < 0 || q.burst > kMaxEmitPerCall)
            p.add("burst", "must be from 0 to " + std::to_string(kMaxEmitPerCall));
          if (!(q.rate >= 0.0f && q.rate <= static_cast<float>(kMaxEmitPerCall)))
            p.add("rate", "must be from 0 to " + std::to_string(kMaxEmitPerCall));
          if (!(q.duration >= 0.0f)) p.add("duration", "must be 0 or more");
          if (!(q.shake >= 0.0f && q.shake <= 5.0f)) p.add("shake", "must be from 0 to 5");
          // Negative values are allowed for speed and gravity; "puff" uses a gravity of -0.05 to
          // drift upwards.
          if (!std::isfinite(q.speed)) p.add("speed", "must be a finite number");
          if (!std::isfinite(q.gravity)) p.add("gravity", "must be a finite number");
        });
  }
};

void detail::registerEffectTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ParticleEffectFields::add();
  registry()
      .add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("playOnActivate", &AudioSource::playOnActivate)
      .field("playWithEffect", &AudioSource::playWithEffect)
      .readOnly<int>("playCount", &AudioSource::playCount)
      .op("play", &AudioSource::play)
      .check([](const AudioSource& a, Problems& p) {
        // An empty clip means silence and is accepted; any other name must be in the built-in
        // list.
        if (!a.clip.empty() && !isAudioClip(a.clip))
          p.add("clip", detail::unknownBuiltinName("sound clip", a.clip, audioClipNames()).what());
        if (!(a.volume >= 0.0f && a.volume <= 1.0f)) p.add("volume", "must be from 0 to 1");
      });
  registry().add<SoundToggle>("SoundToggle").op("Toggle", &SoundToggle::Toggle);
}

}  // namespace platform
