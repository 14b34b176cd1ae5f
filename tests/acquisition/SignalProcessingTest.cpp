#include "acquisition/core/SignalProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "model/Project.h"

namespace orvella {
namespace {

constexpr double kTwoPi = 6.283185307179586;

TEST(Windows, ShapesAndMeansMatchTheirCorrectionFactors) {
  struct Case {
    int window;
    double first, middle, ampFactor;
  };
  // The mean of a window is 1 / its amplitude correction factor.
  const Case cases[] = {
      {0, 1, 1, 1.0},
      {1, 0, 1, 2.0},
      {2, 0.28106391 - 0.52089721 + 0.19803990, 0.28106391 + 0.52089721 + 0.19803990, 3.55},
      {3, 0.35875 - 0.48829 + 0.14128 - 0.01168, 0.35875 + 0.48829 + 0.14128 + 0.01168, 2.79},
      {7, 1, 1, 1.0},  // an unknown window is none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const auto w = MakeWindow(c.window, 1024, FlatTopCoeffs);
    ASSERT_EQ(w.size(), 1024u);
    EXPECT_NEAR(w[0], c.first, 1e-6);
    EXPECT_NEAR(w[512], c.middle, 1e-6);
    EXPECT_NEAR(w[1], w[1023], 1e-6);  // period N: symmetric about N/2
    double sum = 0;
    for (float v : w) sum += v;
    EXPECT_NEAR(sum / 1024, 1.0 / c.ampFactor, 0.01 / c.ampFactor);
  }
}

TEST(CutoffLine, RoundsHalvesToEvenAndNeverKeepsDc) {
  struct Case {
    double cutoff, span;
    int lines, expected;
  };
  const Case cases[] = {
      {15, 1000, 800, 12},    // default double-integration cutoff
      {5, 1000, 800, 4},      // single
      {3, 1000, 800, 2},      // none: 2.4
      {0, 1000, 800, 1},      // at least line 1
      {0.5, 100, 400, 2},     // 2.0
      {0.3125, 100, 400, 1},  // 1.25
      {0.625, 100, 400, 2},   // 2.5 -> 2
      {0.875, 100, 400, 4},   // 3.5 -> 4
      {1000, 1000, 800, 800},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutoffLine(c.cutoff, c.span, c.lines), c.expected) << c.cutoff << " " << c.span;
}

TEST(ScallopFactor, OneOnTheLineAndRestoresHanningLossHalfWay) {
  EXPECT_DOUBLE_EQ(ScallopFactor(0), 1.0);
  EXPECT_NEAR(ScallopFactor(0.5), 1.178, 1e-12);
  EXPECT_NEAR(ScallopFactor(0.25), 1 + 0.089 - 0.048, 1e-12);
  // The Hanning response a quarter line away is sinc(0.25) / (1 - 0.25^2);
  // the correction restores it to within half a percent.
  EXPECT_NEAR(ScallopFactor(0.25) * 0.9003163 / 0.9375, 1.0, 0.005);
}

TEST(TachCrossings, ArmingAndInterpolation) {
  struct Case {
    const char* name;
    std::vector<float> t;
    double level;
    bool rising;
    std::vector<double> positions;
  };
  const Case cases[] = {
      {"falling, starts below: armed until it has risen above",
       {-2, -2, -3, 1, 1, -3, 1},
       -1,
       false,
       {4.5}},
      {"falling, starts above", {1, -3, 1, 1, -1}, -1, false, {0.5, 4.0}},
      {"rising, starts above: armed", {2, 2, -2, 2}, 0, true, {2.5}},
      {"rising, touching the level counts as a crossing", {-1, 0, -1, 1}, 0, true, {1.0, 2.5}},
      {"no crossing", {1, 1, 1}, 0, false, {}},
      {"flat step at the level", {1, -1, -1}, -1, false, {1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TachCrossings out;
    FindTachCrossings(c.t, c.level, c.rising, out);
    EXPECT_EQ(out.count, static_cast<int>(c.positions.size()));
    ASSERT_EQ(out.positions.size(), c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_NEAR(out.positions[i], c.positions[i], 1e-9);
    if (!c.positions.empty()) {
      EXPECT_DOUBLE_EQ(out.first, c.positions.front());
    }
  }
}

TEST(TachCrossings, SpeedFromFirstAndLastCrossing) {
  TachCrossings c;
  c.count = 10;
  c.first = 50;
  c.last = 50 + 1843.2;
  EXPECT_NEAR(RpmFromCrossings(c, 2560, 1), 750.0, 1e-9);
  EXPECT_NEAR(RpmFromCrossings(c, 2560, 2), 375.0, 1e-9);
  c.count = 1;
  EXPECT_EQ(RpmFromCrossings(c, 2560, 1), 0.0);
}

TEST(PulseTrain, ImpulsesOnSamplesMatchTheirDft) {
  // Impulses on samples 3 and 40 of 64: the plain DFT of the 0/1 train.
  const std::vector<double> positions = {3, 40};
  for (int line : {0, 1, 5, 31}) {
    std::complex<double> dft = 0;
    for (int k = 0; k < 64; ++k)
      if (k == 3 || k == 40) dft += std::polar(1.0, -kTwoPi * line * k / 64);
    const auto y = PulseTrainLine(positions, line, 64);
    EXPECT_NEAR(std::abs(y - dft), 0, 1e-12) << line;
  }
  // A fractional position turns the phase continuously.
  const std::vector<double> half = {0.5};
  EXPECT_NEAR(std::arg(PulseTrainLine(half, 4, 64)), -kTwoPi * 4 * 0.5 / 64, 1e-12);
}

TEST(RealFft, SineOnALineAndGuardPastTheOutput) {
  RealFft fft(512);
  for (int k = 0; k < 512; ++k)
    fft.input()[k] = static_cast<float>(std::cos(kTwoPi * 20 * k / 512));
  const auto* x = fft.Execute();
  EXPECT_NEAR(std::abs(x[20]), 256, 1e-3);
  EXPECT_NEAR(std::abs(x[21]), 0, 1e-3);
  EXPECT_NEAR(std::abs(x[0]), 0, 1e-3);
  // Re-executing the same plan on new input gives the new transform.
  for (int k = 0; k < 512; ++k) fft.input()[k] = k == 0 ? 1.0f : 0.0f;
  x = fft.Execute();
  for (int i = 0; i <= 256; ++i) EXPECT_NEAR(std::abs(x[i]), 1, 1e-6);
}

// The windowed spectrum from the plain one must equal the transform of the
// windowed block, at DC and the lowest lines too, where the kernel reaches
// past line 0 into the mirrored bins.
TEST(CosineWindow, KernelOnThePlainSpectrumEqualsWindowingTheBlock) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 1);
  for (int n : {512, 8192}) {
    const int lines = static_cast<int>(n / kRateRatio);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
      x[k] = 0.3f + noise(random) + static_cast<float>(std::cos(kTwoPi * 2.5 * k / n));
    RealFft plain(n), windowed(n);
    std::copy(x.begin(), x.end(), plain.input());
    const auto* p = plain.Execute();
    for (int window : {0, 1, 2, 3, 9}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " window " << window);
      const auto w = MakeWindow(window, n, FlatTopCoeffs);
      for (int k = 0; k < n; ++k) windowed.input()[k] = x[k] * w[k];
      const auto* expected = windowed.Execute();
      // Unit gains give the magnitudes of the windowed spectrum itself.
      const std::vector<double> gains(static_cast<std::size_t>(lines), 1.0);
      std::vector<double> amp(gains.size());
      std::vector<float> out(gains.size() + 1, -1.0f);  // one guard past the end
      const double s2 = WindowedAmplitudes(p, lines, CosineWindowOf(window, FlatTopCoeffs),
                                           gains.data(), amp.data(), out.data());
      double worst = 0, peak = 0, sum = 0;
      for (int i = 0; i < lines; ++i) {
        const double magnitude = std::abs(expected[i]);
        worst = std::max(worst, std::fabs(amp[i] - magnitude));
        peak = std::max(peak, magnitude);
        sum += magnitude * magnitude;
        EXPECT_FLOAT_EQ(out[i], static_cast<float>(amp[i]));
      }
      EXPECT_EQ(out[static_cast<std::size_t>(lines)], -1.0f);
      EXPECT_NEAR(s2, sum, 1e-5 * sum);
      EXPECT_LT(worst, 2e-6 * peak);
    }
  }
}

TEST(BlockLoops, SumMeanRemovalAndExtremesInEveryLane) {
  std::vector<float> x(64);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>(k) * 0.25f;
  EXPECT_DOUBLE_EQ(BlockSum(x.data(), 64), 0.25 * 63 * 64 / 2);
  // The extremes may sit in any lane; samples that are not numbers are
  // passed on but change neither extreme.
  for (std::size_t at : {0u, 5u, 63u}) {
    std::vector<float> y(64, 1.0f);
    y[at] = 9;
    y[(at + 1) % 64] = -3;
    y[(at + 2) % 64] = std::nanf("");
    std::vector<float> fftIn(64), wave(64);
    float maxW = -100, minW = 100;
    CenterAndScale(y.data(), 64, 1.0f, 2.0f, fftIn.data(), wave.data(), maxW, minW);
    EXPECT_EQ(maxW, 16) << at;
    EXPECT_EQ(minW, -8) << at;
    EXPECT_EQ(fftIn[at], 8);
    EXPECT_EQ(wave[(at + 1) % 64], -8);
    EXPECT_TRUE(std::isnan(wave[(at + 2) % 64]));
  }
  // Extremes start from the values passed in (the channel's full scale).
  std::vector<float> flat(64, 0.0f), fftIn(64), wave(64);
  float maxW = -5, minW = 5;
  CenterAndScale(flat.data(), 64, 0.0f, 1.0f, fftIn.data(), wave.data(), maxW, minW);
  EXPECT_EQ(maxW, 0);
  EXPECT_EQ(minW, 0);
}

TEST(BlockSizes, OnlyTheAnalysersSizesAreValid) {
  for (long n : {512, 1024, 2048, 4096, 8192}) EXPECT_TRUE(IsValidBlockSize(n));
  for (long n : {0, -512, 256, 1000, 16384}) EXPECT_FALSE(IsValidBlockSize(n));
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

}  // namespace
}  // namespace orvella
