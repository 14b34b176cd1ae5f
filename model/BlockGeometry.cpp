/*
 * Derives a block's geometry from its samples and analysis span. For 2048 samples at 1000 Hz,
 * sampleRate is 2560 and exactLines and lines are 800, giving lineSpacing 1.25 Hz and blockSeconds
 * 0.8.
 */
#include "model/BlockGeometry.h"

#include <cmath>

#include "model/Project.h"

namespace orvella {

BlockGeometry GeometryOf(long blockSize, double analysisRate) {
  BlockGeometry g;
  g.samples = blockSize;
  g.exactLines = static_cast<double>(blockSize) / kRateRatio;
  g.lines = LinesOfSamples(blockSize);
  g.sampleRate = kRateRatio * analysisRate;
  g.lineSpacing = g.sampleRate / static_cast<double>(blockSize);
  g.blockSeconds = static_cast<double>(blockSize) / g.sampleRate;
  return g;
}

BlockGeometry GeometryOf(const AnalyzerSetup& a) {
  return GeometryOf(a.BlockSize, a.AnalysisRate);
}

int LinesOfSamples(long samples) {
  // Under the default rounding mode nearbyint takes halves to even; 1000 samples give 390.625, so
  // 391 lines.
  return static_cast<int>(std::nearbyint(static_cast<double>(samples) / kRateRatio));
}

long SamplesOfLines(int lines) {
  return std::lround(lines * kRateRatio);
}

}  // namespace orvella
