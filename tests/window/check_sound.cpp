// Checks a recording of the window app's sound: the WAV file OpenAL's wave writer made must hold
// sound (not silence), and the app's log of voices started must name every expected clip.
// Usage: check_sound OUT.wav SOUND_LOG.jsonl CLIP...
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

uint32_t u32(const std::vector<unsigned char>& b, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<uint32_t>(b[at + k]); };
  return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}
uint16_t u16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

struct Wave {
  int channels = 0, rate = 0, bits = 0;
  bool isFloat = false;
  std::vector<float> samples;  // interleaved, -1 ... 1
};

// Reads 16-bit PCM or 32-bit float WAV, plain or extensible; false with a reason.
bool readWave(const char* path, Wave& w, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return why = "not a WAV file", false;
  size_t at = 12;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  while (at + 8 <= b.size()) {
    const size_t size = u32(b, at + 4);
    const size_t body = at + 8;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && body + size <= b.size()) {
      uint16_t format = u16(b, body);
      w.channels = u16(b, body + 2);
      w.rate = static_cast<int>(u32(b, body + 4));
      w.bits = u16(b, body + 14);
      if (format == 0xFFFE && size >= 26) format = u16(b, body + 24);  // the sub-format's first word
      w.isFloat = format == 3;
      if (!(format == 1 || format == 3)) return why = "sample format " + std::to_string(format), false;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      data = b.data() + body;
      // The writer fills in the size when it closes; a recording cut short keeps what is there.
      dataSize = std::min(size, b.size() - body);
      break;
    }
    at = body + size + (size & 1);
  }
  if (!data || w.channels <= 0 || !(w.bits == 16 || (w.bits == 32 && w.isFloat))) return why = "no usable data", false;
  const size_t n = dataSize / static_cast<size_t>(w.bits / 8);
  w.samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (w.bits == 16) {
      int16_t v;
      std::memcpy(&v, data + i * 2, 2);
      w.samples[i] = static_cast<float>(v) / 32768.0f;
    } else {
      std::memcpy(&w.samples[i], data + i * 4, 4);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: check_sound OUT.wav SOUND_LOG.jsonl CLIP...\n");
    return 2;
  }
  Wave w;
  std::string why;
  if (!readWave(argv[1], w, why)) {
    std::fprintf(stderr, "check_sound: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  // Loudness in 50 ms windows: a game that plays sounds has many windows well above silence.
  const size_t window = static_cast<size_t>(w.rate / 20) * static_cast<size_t>(w.channels);
  int loud = 0, windows = 0;
  float peak = 0;
  for (size_t start = 0; start + window <= w.samples.size(); start += window, ++windows) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      sum += static_cast<double>(w.samples[i]) * w.samples[i];
      peak = std::max(peak, std::fabs(w.samples[i]));
    }
    if (std::sqrt(sum / static_cast<double>(window)) > 0.01) ++loud;
  }
  std::printf("check_sound: %d of %d windows of 50 ms with sound, peak %.3f\n", loud, windows, peak);
  int failures = 0;
  if (loud < 10) {
    std::fprintf(stderr, "check_sound: the recording is (nearly) silent\n");
    ++failures;
  }
  std::map<std::string, int> started;
  std::ifstream log(argv[2]);
  for (std::string line; std::getline(log, line);) {
    const size_t key = line.find("\"clip\": \"");
    if (key == std::string::npos) continue;
    const size_t from = key + 9, to = line.find('"', from);
    if (to != std::string::npos) ++started[line.substr(from, to - from)];
  }
  for (int i = 3; i < argc; ++i) {
    std::printf("check_sound: %-14s %d voices\n", argv[i], started[argv[i]]);
    if (started[argv[i]] == 0) {
      std::fprintf(stderr, "check_sound: no \"%s\" was heard\n", argv[i]);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
