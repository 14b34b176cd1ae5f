// IntegrateForDisplay: the time plot shows an accelerometer or velocity
// pickup in the unit its channel is integrated to. The waveform is
// integrated by the trapezoid rule (once or twice, the mean removed before
// each pass), scaled to the unit, and the lines below the channel's cutoff
// are removed by a forward and inverse real FFT, which takes out the drift
// that integration builds up from noise and offsets.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "plots/core/LiveDisplays.h"

namespace orvella::plotcore {

struct DisplayIntegrator::Plans {
  explicit Plans(int n)
      : samples(fftwf_alloc_real(static_cast<std::size_t>(n))),
        lines(fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1))),
        forward(fftwf_plan_dft_r2c_1d(n, samples, lines, FFTW_ESTIMATE)),
        inverse(fftwf_plan_dft_c2r_1d(n, lines, samples, FFTW_ESTIMATE)) {}
  ~Plans() {
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(samples);
    fftwf_free(lines);
  }
  float* samples;
  fftwf_complex* lines;
  fftwf_plan forward;
  fftwf_plan inverse;
};

DisplayIntegrator::DisplayIntegrator() = default;
DisplayIntegrator::~DisplayIntegrator() = default;

void DisplayIntegrator::SetSize(int n) {
  if (n == n_ && plans_) return;
  plans_.reset();
  n_ = n > 1 ? n : 0;
  a_.assign(static_cast<std::size_t>(n_), 0.0);
  y_.assign(static_cast<std::size_t>(n_), 0.0);
  if (n_ > 1) plans_ = std::make_unique<Plans>(n_);
}

namespace {

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// y(0) = 0; y(i) = y(i - 1) + (a(i - 1) + a(i)) dt / 2.
void Trapezoid(const std::vector<double>& a, std::vector<double>& y, double dt) {
  y[0] = 0;
  for (std::size_t i = 1; i < a.size(); ++i) y[i] = y[i - 1] + (a[i - 1] + a[i]) * dt / 2;
}

}  // namespace

int DisplayIntegrator::Integrate(const Project& m, int ch, std::span<double> out) {
  std::fill(out.begin(), out.end(), 0.0);
  if (n_ < 2 || ch < 1 || ch > kChannels || out.size() < static_cast<std::size_t>(n_)) return 0;
  const auto& c = m.ProjectSetup.Channels;
  const auto& an = m.ProjectSetup.Analyzer;
  if (!(an.AnalysisRate > 0)) return 0;
  const double fs = GeometryOf(an).sampleRate;
  const double dt = 1 / fs;
  const std::size_t n = static_cast<std::size_t>(n_);

  // A stored block shorter than the plot reads as zeros past its end.
  const auto wave = m.WaveBlock.rows() > 0 ? m.WaveBlock.channel(ch) : std::span<const float>{};
  for (std::size_t i = 0; i < n; ++i) a_[i] = i < wave.size() ? wave[i] : 0.0;
  const double mx = Mean(a_);
  for (double& v : a_) v -= mx;
  Trapezoid(a_, y_, dt);
  const int integration = c.Integration[ch];
  if (integration == 2) {
    const double my = Mean(y_);
    for (std::size_t i = 0; i < n; ++i) a_[i] = y_[i] - my;
    Trapezoid(a_, y_, dt);
  }

  double f = 1, fc = 0;
  if (c.ChannelType[ch] == kVelocity) {
    f = m.DisplacementFactor, fc = an.CutoffSingle;
  } else if (c.ChannelType[ch] == kAcceleration && integration == 1) {
    f = m.GravityFactor, fc = an.CutoffSingle;
  } else if (c.ChannelType[ch] == kAcceleration && integration == 2) {
    f = static_cast<double>(m.GravityFactor) * m.DisplacementFactor, fc = an.CutoffDouble;
  }
  const double my = Mean(y_);
  for (std::size_t i = 0; i < n; ++i) plans_->samples[i] = static_cast<float>((y_[i] - my) * f);

  fftwf_execute(plans_->forward);
  const double df = fs / static_cast<double>(n);
  const long top = std::clamp<long>(RoundEven(fc / df), 0, static_cast<long>(n / 2));
  for (long i = 0; i <= top; ++i) plans_->lines[i][0] = plans_->lines[i][1] = 0;
  fftwf_execute(plans_->inverse);
  // FFTW's inverse is unnormalised: it returns N times the signal.
  const double scale = 1.0 / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = plans_->samples[i] * scale;
  return static_cast<int>(top + 1);
}

}  // namespace orvella::plotcore
