// The signal-processing pieces of the acquisition cycle, each free of model
// state so they can be checked against analytic signals: windows, the real
// FFT (FFTW, single precision), tach crossing detection and speed, the
// cutoff line and the Hanning scallop correction.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "model/BlockGeometry.h"

namespace orvella {

// Rounds to the nearest integer, halves to the even neighbour.
long RoundHalfEven(double v);

// True for the block sizes the analysers offer: 512, 1024, 2048, 4096, 8192.
bool IsValidBlockSize(long n);

// w(n), n = 0..N-1, with period N: 0 none, 1 Hanning, 2 Flat Top (with the
// given a0, a1, a2), 3 four-term Blackman-Harris; other values give none.
std::vector<float> MakeWindow(int fftWindow, int n, std::span<const float> flatTop);

// A cosine-sum window w(n) = sum over j of c[j] cos(2 pi j n / N), j = 0..3,
// for the same kinds as MakeWindow (None is c = {1}). Multiplying a block by
// cos(2 pi j n / N) halves its spectrum and shifts the halves j lines either
// way, so the windowed spectrum follows from the plain one with a
// seven-line kernel instead of a second transform.
struct CosineWindow {
  std::array<double, 4> c{1, 0, 0, 0};
};
CosineWindow CosineWindowOf(int fftWindow, std::span<const float> flatTop);

// The scaled amplitudes of lines 0..lines-1, a(i) = |Xw(i)| g(i), where Xw
// is the windowed block's DFT obtained from the plain DFT bins x[0..lines+2]
// (a real block's, so x(-k) = conj x(k)) and g the line gains (LineGains);
// needs lines + 3 <= N/2 + 1. Writes a(i) as doubles to amp and as singles to
// out, and returns the sum of a(i)^2.
double WindowedAmplitudes(const std::complex<float>* x, int lines, const CosineWindow& w,
                          const double* gains, double* amp, float* out);

// The sum of n samples in double precision, n a multiple of 8 (every valid
// block size is). Independent partial sums let the loop run in vector lanes.
double BlockSum(const float* x, int n);

// One pass over a block: y = x - mean goes to the FFT input, w = y x euPerVolt
// to the waveform, and the extremes of w are folded into maxW and minW (each
// on its own; samples that are not numbers change neither). n as BlockSum.
void CenterAndScale(const float* x, int n, float mean, float euPerVolt, float* fftIn, float* wave,
                    float& maxW, float& minW);

// Per-line gains g(i) such that the scaled, integrated amplitude of line i
// is |X(i)| g(i), X being the DFT of the windowed block: the single-sided
// RMS normalisation, the channel's spectral scale and the integration
// 1 / (i df) or 1 / (i df)^2; 0 below the cutoff line kmin.
std::vector<double> LineGains(int n, int lines, int kmin, int integration, double scale, float df);

// The lowest spectral line kept for a cutoff in Hz: cutoff / span x lines,
// halves to even, at least 1 (so DC is always removed).
int CutoffLine(double cutoffHz, double analysisRate, int lines);

// Hanning amplitude correction for a frequency delta lines away from the
// line it fell on (0 <= delta <= 0.5): 1 on the line, 1.178 half-way.
double ScallopFactor(double delta);

// A real-to-complex FFT of one size. The plan is made once (FFTW_ESTIMATE)
// and reused; input() is written, then Execute() gives bins 0..N/2.
class RealFft {
 public:
  explicit RealFft(int n);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int size() const { return n_; }
  float* input() { return in_; }
  const std::complex<float>* Execute();

 private:
  int n_;
  float* in_ = nullptr;
  std::complex<float>* out_ = nullptr;
  void* plan_ = nullptr;
};

// Trigger crossings of a tach block (mean already removed).
struct TachCrossings {
  int count = 0;
  double first = 0;  // interpolated position of the first crossing, samples
  double last = 0;   // ... of the last one (0 with fewer than two)
  // Interpolated positions of every crossing, in order.
  std::vector<double> positions;
};

// Finds the crossings through level on the rising (rising = true) or falling
// slope. The detector is armed while the signal is past the level and
// fires when it comes back to it, so a block that starts past the level
// gives no crossing until the signal has left and returned.
void FindTachCrossings(std::span<const float> t, double level, bool rising, TachCrossings& out);

// Speed from the crossings: 60 (n - 1) / ((last - first) / fs x pulsesPerRev);
// 0 with fewer than two crossings.
double RpmFromCrossings(const TachCrossings& c, double sampleRate, double pulsesPerRev);

// The DFT at one line of unit impulses at the crossing positions; for a
// fractional position p an impulse contributes e^(-j 2 pi line p / N).
std::complex<double> PulseTrainLine(std::span<const double> positions, int line, int n);

}  // namespace orvella
