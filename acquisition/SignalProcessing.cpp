/*
 * Numeric helpers of block processing: rounding, the analysis window, cutoff lines, a 1x amplitude
 * correction, a real-input FFT over FFTW, and tach crossings with sub-sample positions, the speed
 * and the pulse train's line derived from them.
 */
#include "SignalProcessing.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <new>

namespace orvella {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// FFTW's planner is not thread-safe; only fftwf_execute is.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

long RoundHalfEven(double v) {
  return static_cast<long>(std::nearbyint(v));
}

bool IsValidBlockSize(long n) {
  return n == 512 || n == 1024 || n == 2048 || n == 4096 || n == 8192;
}

std::vector<float> MakeWindow(int fftWindow, int n, std::span<const float> flatTop) {
  std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
  for (int i = 0; i < n; ++i) {
    // x runs over 2π·i/n without reaching 2π, so the window is periodic. An unknown fftWindow, 0
    // included, leaves every value at 1, and flatTop is read only for window 2, which then needs
    // three entries.
    const double x = kTwoPi * i / n;
    double v = 1;
    switch (fftWindow) {
      case 1:
        v = 0.5 - 0.5 * std::cos(x);
        break;
      case 2:
        v = flatTop[0] - flatTop[1] * std::cos(x) + flatTop[2] * std::cos(2 * x);
        break;
      case 3:
        v = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        break;
      default:
        break;
    }
    w[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return w;
}

int CutoffLine(double cutoffHz, double analysisRate, int lines) {
  long k = RoundHalfEven(cutoffHz / analysisRate * lines);
  if (k < 1) k = 1;
  return static_cast<int>(k);
}

double ScallopFactor(double delta) {
  // a and b fold delta into triangles. For example, delta 0 gives 1, delta 0.25 gives 1 + 0.089 −
  // 0.048 = 1.041, and delta 0.5 gives 1.178.
  double a = 4 * delta;
  if (a > 1) a = std::fabs(a - 2);
  double b = 2 * a;
  if (b > 1) b = std::fabs(b - 2);
  return 1 + 0.178 * (delta / 0.5) - 0.048 * a - 0.012 * b;
}

RealFft::RealFft(int n) : n_(n) {
  in_ = fftwf_alloc_real(static_cast<std::size_t>(n));
  auto* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  if (in_ == nullptr || out == nullptr) {
    fftwf_free(in_);
    fftwf_free(out);
    throw std::bad_alloc();
  }
  out_ = reinterpret_cast<std::complex<float>*>(out);
  std::lock_guard lock(PlannerLock());
  plan_ = fftwf_plan_dft_r2c_1d(n, in_, out, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
  {
    std::lock_guard lock(PlannerLock());
    if (plan_ != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  }
  fftwf_free(in_);
  fftwf_free(reinterpret_cast<fftwf_complex*>(out_));
}

const std::complex<float>* RealFft::Execute() {
  fftwf_execute(static_cast<fftwf_plan>(plan_));
  return out_;
}

void FindTachCrossings(std::span<const float> t, double level, bool rising, TachCrossings& out) {
  out.count = 0;
  out.first = 0;
  out.last = 0;
  out.positions.clear();
  if (t.empty()) return;
  // A block that starts already past the level counts no crossing until it has gone back to the
  // other side. The same holds after each crossing.
  bool armed = rising ? t[0] >= level : t[0] <= level;
  for (std::size_t i = 1; i < t.size(); ++i) {
    const double now = t[i];
    const double before = t[i - 1];
    bool crossing = false;
    if (rising) {
      if (now >= level && !armed) crossing = true;
      if (now < level) armed = false;
    } else {
      if (now <= level && !armed) crossing = true;
      if (now > level) armed = false;
    }
    if (!crossing) continue;
    const double d = std::fabs(now - before);
    // Linear interpolation between the two samples: before 0.2, now 1.2 and level 0.7 give frac
    // 0.5 and a position of i − 0.5.
    double frac = d > 0 ? std::fabs(level - before) / d : 0;
    if (frac > 1) frac = 0;
    const double pos = static_cast<double>(i - 1) + frac;
    if (out.first <= 0) {
      out.first = pos;
    } else {
      out.last = pos;
    }
    out.positions.push_back(pos);
    ++out.count;
    armed = true;
  }
}

double RpmFromCrossings(const TachCrossings& c, double sampleRate, double pulsesPerRev) {
  if (c.count <= 1) return 0;
  const double seconds = (c.last - c.first) / sampleRate;
  // Example: 11 crossings from 10.0 to 1010.0 at 2560 samples/s and 1 pulse/rev span 0.390625 s,
  // giving 60 × 10 / 0.390625 = 1536 rpm.
  const double rpm = 60.0 * (c.count - 1) / (seconds * pulsesPerRev);
  return std::isfinite(rpm) ? rpm : 0;
}

std::complex<double> PulseTrainLine(std::span<const double> positions, int line, int n) {
  std::complex<double> sum = 0;
  // Sums one unit phasor per pulse at its fractional position. This is the DFT at bin line of a
  // train of unit impulses that lie off the sample grid.
  for (const double p : positions) sum += std::polar(1.0, -kTwoPi * line * p / n);
  return sum;
}

}  // namespace orvella
