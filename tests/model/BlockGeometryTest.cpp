// The block geometry against the arithmetic its consumers did before it:
// every block size and analysis span the configuration dialog offers must
// give the very same doubles, and the lines and samples conversions keep
// their rounding rules.
#include <gtest/gtest.h>

#include "model/BlockGeometry.h"
#include "model/HardwareProfile.h"
#include "model/Project.h"

namespace orvella {
namespace {

TEST(BlockGeometry, EveryOfferedSetUpAgreesWithTheDirectArithmetic) {
  int setUps = 0;
  for (const auto& p : HardwareProfiles()) {
    for (double f : p.frequencies) {
      for (const auto& offer : p.lines) {
        const long n = SamplesOfLines(offer.lines);
        AnalyzerSetup a;
        a.BlockSize = n;
        a.AnalysisRate = f;
        const auto g = GeometryOf(a);
        SCOPED_TRACE(::testing::Message() << "N " << n << " F " << f);
        EXPECT_EQ(g.samples, n);
        EXPECT_EQ(g.lines, offer.lines);
        // Bit for bit what the acquisition, plots, reports and dialog computed.
        EXPECT_EQ(g.sampleRate, 2.56 * f);
        EXPECT_EQ(g.lineSpacing, 2.56 * f / static_cast<double>(n));
        EXPECT_EQ(g.blockSeconds, static_cast<double>(n) / (2.56 * f));
        EXPECT_EQ(g.exactLines, static_cast<double>(n) / 2.56);
        ++setUps;
      }
    }
  }
  EXPECT_GT(setUps, 300);
}

TEST(BlockGeometry, LinesAndSamplesRounding) {
  struct Case {
    long samples;
    int lines;
  };
  // N / 2.56 rounds halves to even: 32 gives 12.5, 96 gives 37.5.
  for (const Case& c : {Case{32, 12}, Case{96, 38}, Case{1000, 391}, Case{8192, 3200}, Case{0, 0},
                        Case{-256, -100}}) {
    EXPECT_EQ(LinesOfSamples(c.samples), c.lines) << c.samples;
    EXPECT_EQ(GeometryOf(c.samples, 1000).lines, c.lines) << c.samples;
  }
  EXPECT_EQ(SamplesOfLines(800), 2048);
  EXPECT_EQ(SamplesOfLines(201), 515);  // 514.56
  EXPECT_EQ(SamplesOfLines(0), 0);
}

// The stored blocks are sized from the set-up's block size held within the
// stored areas, by the load and by every later resize alike.
TEST(BlockGeometry, StoredBlocksHoldTheBlockSizeWithinTheStoredAreas) {
  struct Case {
    long blockSize;
    long samples;
    int lines;
  };
  for (const Case& c : {Case{1024, 1024, 400}, Case{9000, 8192, 3200}, Case{-5, 0, 0}}) {
    AnalyzerSetup a;
    a.BlockSize = static_cast<Long>(c.blockSize);
    a.AnalysisRate = 1000;
    const auto g = StoredBlockGeometry(a);
    EXPECT_EQ(g.samples, c.samples) << c.blockSize;
    EXPECT_EQ(g.lines, c.lines) << c.blockSize;
  }
}

}  // namespace
}  // namespace orvella
