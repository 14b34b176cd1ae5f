// The geometry of an acquisition block, from the analyser set-up: the
// analysers sample at kRateRatio times the analysis span, so a block of N
// samples gives N / kRateRatio spectral lines up to the span. Every
// consumer (acquisition paths, signal processing, plots, reports, the
// simulated machine, the configuration dialog) takes these numbers from
// GeometryOf instead of doing the arithmetic itself.
#pragma once

namespace orvella {

struct AnalyzerSetup;

// Sample rate / analysis span.
constexpr double kRateRatio = 2.56;
// The stored block areas hold at most this many samples per channel.
constexpr long kMaxBlockSamples = 8192;

struct BlockGeometry {
  long samples = 0;         // samples per block and channel, N
  int lines = 0;            // spectral lines: N / kRateRatio, halves to even
  double exactLines = 0;    // N / kRateRatio unrounded, as the reports print it
  double sampleRate = 0;    // Hz: kRateRatio x analysis span
  double lineSpacing = 0;   // Hz per line: sampleRate / N
  double blockSeconds = 0;  // seconds per block: N / sampleRate
};

// The geometry of N samples per block at an analysis span in Hz. Nothing is
// checked: a zero size or span gives IEEE infinities or NaN where it divides.
BlockGeometry GeometryOf(long blockSize, double analysisRate);
// The geometry of the set-up's BlockSize and AnalysisRate.
BlockGeometry GeometryOf(const AnalyzerSetup& a);

// Spectral lines of N samples: N / kRateRatio with halves to even.
int LinesOfSamples(long samples);
// Samples of a number of lines: lines x kRateRatio, halves away from zero.
long SamplesOfLines(int lines);

}  // namespace orvella
