// The game's sound clips, synthesised at start: short mono 16-bit tones and noise bursts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

inline constexpr int kSampleRate = 22050;

// Clip names an AudioSource may ask for.
const std::vector<std::string>& clipNames();
// The samples of a clip; empty for an unknown name.
std::vector<int16_t> synthesize(const std::string& clip);

}  // namespace platform::audio
