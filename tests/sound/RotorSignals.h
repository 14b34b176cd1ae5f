// A rotor as a sound card hears it, synthesised at the interface's rate: a
// once-per-revolution tach pulse after the input's AC coupling (a one-pole
// high-pass at 5 Hz), and two accelerometers with a known 1x (plus a 2x).
// Samples are digital values (full scale 1.0): volts divided by each
// input's volts at full scale. Also the files the tests feed them through:
// raw S32_LE frames for ALSA's file plugin and 24-bit WAV recordings.
// The faults a technician meets are knobs of the rotor: no tach (a pulse
// of 0 V), a sensor that falls on the tape (a negative pulse), a narrow
// tape (a short pulse), noise on every input, an input driven past its
// full scale (clipped where the converter saturates).
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvella::testing {

struct Vibration {
  double volts = 0;    // 1x amplitude, 0 to peak
  double degrees = 0;  // lag of the 1x peak behind the tach's rising edge
};

struct Rotor {
  double hz = 30;             // 1800 RPM
  double firstEdge = 0.0123;  // seconds
  double tachVolts = 0.6;
  std::vector<Vibration> sensors = {{0.8, 60}, {0.3, 250}};  // inputs 2, 3
  std::vector<double> fullScale = {1, 2, 1};                 // volts per input
  double pulseWidth = 0.05;                                  // of a turn
  double noise = 0;                                          // RMS volts on every input
  // The converter saturates at digital full scale (a clipped input).
  bool saturate = true;
};

constexpr double kTwoPi = 6.283185307179586;

// Frames of 1 + sensors.size() inputs, interleaved.
inline std::vector<float> Synthesize(const Rotor& r, double seconds, double rate) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  const std::size_t inputs = 1 + r.sensors.size();
  std::vector<float> out(frames * inputs);
  const double width = r.pulseWidth / r.hz;
  const double ramp = 4 / rate;  // edges of 4 samples, centred on the edge time
  const double a = 1 / (1 + kTwoPi * 5 / rate);
  double prevPulse = 0, coupled = 0;
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  // Gaussian noise from a fixed seed (Box-Muller on a xorshift generator).
  const auto gauss = [&seed] {
    const auto uniform = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      return (static_cast<double>(seed >> 11) + 0.5) / 9007199254740992.0;
    };
    return std::sqrt(-2 * std::log(uniform())) * std::cos(kTwoPi * uniform());
  };
  const auto digital = [&](double volts, double fullScale) {
    const double v = (volts + r.noise * gauss()) / fullScale;
    return static_cast<float>(r.saturate ? std::clamp(v, -1.0, 32767.0 / 32768) : v);
  };
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double since = t - r.firstEdge;
    double pulse = 0;
    if (since > -ramp) {
      const double phase = since - std::floor((since + ramp) * r.hz) / r.hz;  // from the edge
      const double rise = std::clamp(phase / ramp + 0.5, 0.0, 1.0);
      const double fall = std::clamp((phase - width) / ramp + 0.5, 0.0, 1.0);
      pulse = r.tachVolts * (rise - fall);
    }
    coupled = a * (coupled + pulse - prevPulse);
    prevPulse = pulse;
    out[n * inputs] = digital(coupled, r.fullScale[0]);
    for (std::size_t s = 0; s < r.sensors.size(); ++s) {
      const auto& v = r.sensors[s];
      const double w = kTwoPi * r.hz * since;
      const double volts =
          v.volts * std::cos(w - v.degrees * kTwoPi / 360) + 0.1 * v.volts * std::cos(2 * w - 0.5);
      out[n * inputs + 1 + s] = digital(volts, r.fullScale[1 + s]);
    }
  }
  return out;
}

// The first `keep` inputs of interleaved frames of `inputs` inputs (a
// recording made with fewer channels).
inline std::vector<float> KeepInputs(const std::vector<float>& frames, int inputs, int keep) {
  std::vector<float> out;
  for (std::size_t f = 0; f + static_cast<std::size_t>(inputs) <= frames.size(); f += inputs)
    out.insert(out.end(), frames.begin() + static_cast<std::ptrdiff_t>(f),
               frames.begin() + static_cast<std::ptrdiff_t>(f) + keep);
  return out;
}

// The trigger level halfway up the AC-coupled pulse's rising edge.
inline double TriggerLevel(const Rotor& r) {
  return r.tachVolts * (0.5 - 0.05);
}

inline void WriteRawS32(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary);
  for (float v : values) {
    const double scaled =
        std::clamp(static_cast<double>(v) * 2147483648.0, -2147483648.0, 2147483647.0);
    const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(scaled)));
    const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                           static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
    out.write(bytes, 4);
  }
}

// A 24-bit integer PCM WAV.
inline void WriteWav24(const std::string& path, const std::vector<float>& values, int channels,
                       int rate) {
  std::ofstream out(path, std::ios::binary);
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const std::uint32_t data = static_cast<std::uint32_t>(values.size() * 3);
  out.write("RIFF", 4);
  le(36 + data, 4);
  out.write("WAVEfmt ", 8);
  le(16, 4);
  le(1, 2);
  le(static_cast<std::uint32_t>(channels), 2);
  le(static_cast<std::uint32_t>(rate), 4);
  le(static_cast<std::uint32_t>(rate * channels * 3), 4);
  le(static_cast<std::uint32_t>(channels * 3), 2);
  le(24, 2);
  out.write("data", 4);
  le(data, 4);
  for (float v : values) {
    const double scaled = std::clamp(static_cast<double>(v) * 8388608.0, -8388608.0, 8388607.0);
    le(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(scaled))), 3);
  }
}

// A WAV recording written by libsndfile: format SF_FORMAT_PCM_16 or
// SF_FORMAT_FLOAT (a 16-bit recorder saturates at full scale; the values
// passed here are already clamped where the converter would clamp them).
inline void WriteWav(const std::string& path, const std::vector<float>& values, int channels,
                     int rate, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto frames = static_cast<sf_count_t>(values.size() / static_cast<std::size_t>(channels));
  const bool whole = sf_writef_float(f, values.data(), frames) == frames;
  sf_close(f);
  if (!whole) throw std::runtime_error("cannot write " + path);
}

// An ALSA configuration with the system's own, plus a capture PCM "rotor"
// that replays `raw` through the file plugin (null slave: no clock, it
// delivers as fast as it is read).
inline void WriteAsoundrc(const std::string& path, const std::string& raw) {
  std::ofstream out(path);
  out << "</usr/share/alsa/alsa.conf>\n"
      << "pcm.rotor {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
      << "  infile \"" << raw << "\"\n  format \"raw\"\n"
      << "  hint { show on description \"Rotor replay (ALSA file plugin)\" }\n}\n";
}

}  // namespace orvella::testing
