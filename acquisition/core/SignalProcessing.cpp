/*
 * Implements the header's signal pieces on plain arrays with no model state. BlockSum gives a mean
 * for CenterAndScale, whose centred output fits RealFft's input; the plain bins with LineGains
 * feed WindowedAmplitudes, which applies the window in the frequency domain. FindTachCrossings
 * gives positions for RpmFromCrossings, IrregularTachPulses and PulseTrainLine. The only shared
 * state is the FFTW planner lock, taken whenever a plan is made or destroyed.
 */
#include "acquisition/core/SignalProcessing.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  // nearbyint follows the current rounding mode; under the default round-to-nearest, 2.5 gives 2
  // and 3.5 gives 4.
  return static_cast<long>(std::nearbyint(v));
}

bool IsValidBlockSize(long n) {
  return n == 512 || n == 1024 || n == 2048 || n == 4096 || n == 8192;
}

std::vector<float> MakeWindow(int fftWindow, int n, std::span<const float> flatTop) {
  std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
  for (int i = 0; i < n; ++i) {
    // x spans one period of N, not N - 1, so the window is periodic: Hanning is 0 at i = 0 and 1
    // at i = N/2.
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

CosineWindow CosineWindowOf(int fftWindow, std::span<const float> flatTop) {
  switch (fftWindow) {
    case 1:
      // The same sums as MakeWindow with each cosine's sign folded into c; the default {} keeps c
      // = {1, 0, 0, 0}, the rectangular window.
      return {{0.5, -0.5, 0, 0}};
    case 2:
      return {{flatTop[0], -static_cast<double>(flatTop[1]), flatTop[2], 0}};
    case 3:
      return {{0.35875, -0.48829, 0.14128, -0.01168}};
    default:
      return {};
  }
}

namespace {

// Line i of the windowed spectrum, c0 X(i) + sum over j of c[j] / 2
// (X(i - j) + X(i + j)); Terms is the number of window coefficients used.
// x holds the bins as interleaved real and imaginary parts; lines below
// Terms - 1 reach below DC, which a real block mirrors: X(-k) = conj X(k).
template <int Terms>
std::complex<double> WindowedLine(const float* x, int i, const std::array<double, 4>& h) {
  const auto bin = [x](int k) {
    return k >= 0 ? std::complex<double>(x[2 * k], x[2 * k + 1])
                  : std::complex<double>(x[-2 * k], -static_cast<double>(x[-2 * k + 1]));
  };
  std::complex<double> v = h[0] * bin(i);
  for (int j = 1; j < Terms; ++j) v += h[j] * (bin(i - j) + bin(i + j));
  return v;
}

template <int Terms>
double WindowedAmplitudesOf(const float* x, int lines, const CosineWindow& w, const double* gains,
                            double* amp, float* out) {
  // Coefficients after c0 are halved because each cosine splits the spectrum into two copies
  // shifted j lines either way.
  const std::array<double, 4> h = {w.c[0], w.c[1] / 2, w.c[2] / 2, w.c[3] / 2};
  constexpr int kEdge = Terms - 1;  // lines whose kernel reaches below DC
  // These first lines need bins below DC, so they go through WindowedLine's mirroring; the direct
  // loop below reads b[-2j] and must start at Terms - 1.
  for (int i = 0; i < kEdge && i < lines; ++i) {
    const double a = std::abs(WindowedLine<Terms>(x, i, h)) * gains[i];
    amp[i] = a;
    out[i] = static_cast<float>(a);
  }
  // The rest in one pass that runs in vector lanes.
  for (int i = kEdge; i < lines; ++i) {
    const float* b = x + 2 * i;
    double re = h[0] * b[0];
    double im = h[0] * b[1];
    if constexpr (Terms > 1) {
      re += h[1] * (static_cast<double>(b[-2]) + b[2]);
      im += h[1] * (static_cast<double>(b[-1]) + b[3]);
    }
    if constexpr (Terms > 2) {
      re += h[2] * (static_cast<double>(b[-4]) + b[4]);
      im += h[2] * (static_cast<double>(b[-3]) + b[5]);
    }
    if constexpr (Terms > 3) {
      re += h[3] * (static_cast<double>(b[-6]) + b[6]);
      im += h[3] * (static_cast<double>(b[-5]) + b[7]);
    }
    const double a = std::sqrt(re * re + im * im) * gains[i];
    amp[i] = a;
    out[i] = static_cast<float>(a);
  }
  constexpr int kLanes = 4;
  double lane[kLanes] = {};
  int i = 0;
  // Four partial sums folded in a fixed order give the same result however the loop is vectorised;
  // a tail past a multiple of four goes to lane 0.
  for (; i + kLanes <= lines; i += kLanes)
    for (int j = 0; j < kLanes; ++j) lane[j] += amp[i + j] * amp[i + j];
  for (; i < lines; ++i) lane[0] += amp[i] * amp[i];
  return (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

}  // namespace

double WindowedAmplitudes(const std::complex<float>* x, int lines, const CosineWindow& w,
                          const double* gains, double* amp, float* out) {
  // std::complex<float> is laid out as two floats, real then imaginary, so the bins read as one
  // float array.
  const auto* bins = reinterpret_cast<const float*>(x);
  // The highest non-zero coefficient sets the kernel length: Hanning (c3 = c2 = 0) takes 2 terms,
  // three bins per line; a rectangular window takes 1.
  if (w.c[3] != 0) return WindowedAmplitudesOf<4>(bins, lines, w, gains, amp, out);
  if (w.c[2] != 0) return WindowedAmplitudesOf<3>(bins, lines, w, gains, amp, out);
  if (w.c[1] != 0) return WindowedAmplitudesOf<2>(bins, lines, w, gains, amp, out);
  return WindowedAmplitudesOf<1>(bins, lines, w, gains, amp, out);
}

double BlockSum(const float* x, int n) {
  constexpr int kLanes = 8;
  double lane[kLanes] = {};
  // Eight samples per step with no tail, hence the multiple-of-8 rule; n = 1024 takes 128 steps.
  for (int k = 0; k < n; k += kLanes)
    for (int j = 0; j < kLanes; ++j) lane[j] += x[k + j];
  return ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}

void CenterAndScale(const float* x, int n, float mean, float euPerVolt, float* fftIn, float* wave,
                    float& maxW, float& minW) {
  // Four samples at a time in a vector of the compiler's (one SSE or NEON
  // register), two vectors per step; the extremes are kept per lane and
  // folded at the end. "w > hi ? w : hi" leaves hi alone when w is not a
  // number.
  using Lanes = float __attribute__((vector_size(16)));
  constexpr int kLanes = 4;
  // The lanes start from the caller's extremes, so repeated calls fold several blocks into one
  // maxW and minW.
  const Lanes start = {maxW, maxW, maxW, maxW};
  const Lanes startLo = {minW, minW, minW, minW};
  Lanes hi0 = start, hi1 = start, lo0 = startLo, lo1 = startLo;
  for (int k = 0; k < n; k += 2 * kLanes) {
    Lanes v0, v1;
    // memcpy loads and stores need no 16-byte alignment of x, fftIn or wave.
    std::memcpy(&v0, x + k, sizeof v0);
    std::memcpy(&v1, x + k + kLanes, sizeof v1);
    v0 = v0 - mean;
    v1 = v1 - mean;
    const Lanes w0 = v0 * euPerVolt;
    const Lanes w1 = v1 * euPerVolt;
    std::memcpy(fftIn + k, &v0, sizeof v0);
    std::memcpy(fftIn + k + kLanes, &v1, sizeof v1);
    std::memcpy(wave + k, &w0, sizeof w0);
    std::memcpy(wave + k + kLanes, &w1, sizeof w1);
    hi0 = w0 > hi0 ? w0 : hi0;
    hi1 = w1 > hi1 ? w1 : hi1;
    lo0 = w0 < lo0 ? w0 : lo0;
    lo1 = w1 < lo1 ? w1 : lo1;
  }
  for (int j = 0; j < kLanes; ++j) {
    for (const float h : {hi0[j], hi1[j]})
      if (h > maxW) maxW = h;
    for (const float l : {lo0[j], lo1[j]})
      if (l < minW) minW = l;
  }
}

std::vector<double> LineGains(int n, int lines, int kmin, int integration, double scale, float df) {
  std::vector<double> g(static_cast<std::size_t>(lines), 0.0);
  const double nn = static_cast<double>(n) * n;
  for (int i = std::max(kmin, 0); i < lines; ++i) {
    // sqrt(2)/N above DC and 1/N at DC; for N = 1024 a line above DC gets about 0.001381 x scale.
    double v = std::sqrt((i == 0 ? 1.0 : 2.0) / nn) * scale;
    const double f = i * static_cast<double>(df);
    if (integration == 1) v /= f;
    if (integration == 2) v /= f * f;
    g[static_cast<std::size_t>(i)] = v;
  }
  return g;
}

int CutoffLine(double cutoffHz, double analysisRate, int lines) {
  long k = RoundHalfEven(cutoffHz / analysisRate * lines);
  if (k < 1) k = 1;
  return static_cast<int>(k);
}

double ScallopFactor(double delta) {
  double a = 4 * delta;
  // a and b fold delta into triangle waves, a peaking at 0.25, b at 0.125 and 0.375. delta 0.25
  // gives a = 1, b = 0 and 1 + 0.089 - 0.048 = 1.041; delta 0.5 gives a = b = 0 and 1.178.
  if (a > 1) a = std::fabs(a - 2);
  double b = 2 * a;
  if (b > 1) b = std::fabs(b - 2);
  return 1 + 0.178 * (delta / 0.5) - 0.048 * a - 0.012 * b;
}

RealFft::RealFft(int n) : n_(n) {
  // out holds N/2 + 1 bins; if either allocation fails both are freed and bad_alloc is thrown
  // before any plan exists.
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
    // Destroying a plan also goes through the planner, so it takes the same lock.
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
  // The first sample sets armed, so a block that starts past the level cannot fire on its first
  // step.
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
    // Linear interpolation: rising through level 0 from -1 to 1 gives frac 0.5, a crossing
    // half-way between the samples; equal samples give frac 0.
    double frac = d > 0 ? std::fabs(level - before) / d : 0;
    if (frac > 1) frac = 0;
    const double pos = static_cast<double>(i - 1) + frac;
    // The arming rule puts every crossing past position 0, so the first goes to first and each
    // later one overwrites last; with one crossing last stays 0.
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
  // Three crossings with first 100 and last 1100, fs 1000 Hz and one pulse per revolution: 1 s for
  // two revolutions, 120 rpm. Equal first and last give an infinite or NaN value, returned as 0.
  const double rpm = 60.0 * (c.count - 1) / (seconds * pulsesPerRev);
  return std::isfinite(rpm) ? rpm : 0;
}

std::complex<double> PulseTrainLine(std::span<const double> positions, int line, int n) {
  std::complex<double> sum = 0;
  for (const double p : positions) sum += std::polar(1.0, -kTwoPi * line * p / n);
  return sum;
}

}  // namespace orvella
