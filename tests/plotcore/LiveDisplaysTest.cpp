#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "balance/Runout.h"
#include "model/Units.h"
#include "plots/core/LiveDisplays.h"

namespace orvella::plotcore {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// The default project (tach on 1, an accelerometer of +-2 g on 2) with a
// second accelerometer on 3 and the display of every channel switched on.
class Displays : public ::testing::Test {
 protected:
  Displays() {
    m.AttachRunState(&run);
    SetProjectDefaults(m);
    auto& c = m.ProjectSetup.Channels;
    c.ChannelType[3] = kAcceleration;
    c.ChannelName[3] = "Outboard";
    c.RangeHigh[3] = 2;
    c.EUName[3] = "g's";
    c.EUPerVolt[3] = 1;
    c.FullScaleVolts[3] = 5;
    for (int ch : {2, 3}) c.Integration[ch] = 0;
    CheckOneTach(m);
    ResizeBlocks(m);
    UpdateDerivedFactors(m);
    for (int ch = 1; ch <= 8; ++ch) m.WindowLayout.PlotChannel[ch] = 1;
    m.RunData.PlaneCount = 2;
  }

  void Run(int slot, int ch, float amp, float phase) {
    m.RunData.Results[slot].Amp1x[ch] = amp;
    m.RunData.Results[slot].Phase1x[ch] = phase;
  }

  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{DateFromParts(2024, 6, 1), 0}};
  Project m{ui, files, clock, "/tmp"};
  RunState run;
};

TEST_F(Displays, ChannelButtonsFollowTheChannelTable) {
  m.ProjectSetup.Analyzer.Hardware = 5;  // a four-channel analyser
  m.ProjectSetup.Channels.ChannelName[2] = "Inboard   ";
  m.WindowLayout.PlotChannel[3] = 0;
  m.WindowLayout.PlotChannel[4] = 1;  // an Unused channel never stays shown
  LiveDisplays d(m);
  d.SetupChannelButtons();
  const auto& b = d.channelButtons();
  EXPECT_EQ(d.ReferenceChannel, 2);  // the lowest channel that is neither tach nor unused
  EXPECT_EQ(b[0].caption, "1");
  EXPECT_TRUE(b[0].enabled);
  EXPECT_EQ(b[1].toolTip, "Inboard");
  EXPECT_FALSE(b[1].buttonFace);
  EXPECT_EQ(b[1].colour, m.DisplayPrefs.TraceColor[2]);
  EXPECT_TRUE(b[2].buttonFace);  // not shown
  EXPECT_FALSE(b[3].enabled);
  EXPECT_EQ(m.WindowLayout.PlotChannel[4], 0);
  for (int k = 5; k <= 8; ++k) EXPECT_FALSE(b[static_cast<std::size_t>(k - 1)].visible) << k;
}

TEST_F(Displays, PolarGridOfTwoGAxesHasHalfGDivisionsAndACaption) {
  LiveDisplays d(m);
  d.SetupDisplay();
  const PolarScene& p = d.polar();
  EXPECT_EQ(p.axes, (Axes{{-2, 2}, {-2, 2}}));
  EXPECT_EQ(p.caption.text, " 0.5000 g's / div ");
  EXPECT_EQ(p.caption.anchor.x, 2);
  EXPECT_EQ(p.caption.anchor.y, -2);
  EXPECT_EQ(p.caption.alignment, 7);
  for (int i = 0; i < 7; ++i) {
    const auto& circle = p.circles[static_cast<std::size_t>(i)];
    ASSERT_EQ(circle.size(), 97u);
    for (const Point& pt : circle) EXPECT_NEAR(std::hypot(pt.x, pt.y), 0.5 * (i + 1), 1e-12);
  }
  EXPECT_EQ(p.arrow.size(), 24u);
  m.TachChannel = 0;  // no tach: no arrow
  d.DrawPolarGrid();
  EXPECT_TRUE(d.polar().arrow.empty());
}

TEST_F(Displays, MarkersOfChannelsAtOneAngleStepInwards) {
  auto& c = m.ProjectSetup.Channels;
  c.SensorAngle[1] = 45;  // the tach elsewhere
  c.SensorAngle[2] = 0;
  c.SensorAngle[3] = 0;
  m.WindowLayout.PlotChannel[1] = 0;  // the tach is always marked
  m.WindowLayout.PlotChannel[3] = 0;  // a hidden channel keeps its place, without text
  LiveDisplays d(m);
  d.SetupDisplay();
  const auto& mk = d.polar().markers;
  EXPECT_NEAR(mk[2].anchor.x, 0, 1e-12);
  EXPECT_NEAR(mk[2].anchor.y, 2, 1e-12);
  EXPECT_NEAR(mk[3].anchor.y, 2 * 0.925, 1e-12);
  EXPECT_EQ(mk[2].alignment, kAlignTopCenter);
  EXPECT_EQ(mk[2].text, "(2)");
  EXPECT_EQ(mk[3].text, "");
  EXPECT_EQ(mk[1].text, "(1)");
  EXPECT_EQ(mk[1].alignment, kAlignTopLeft);  // 135 degrees: upper left
  EXPECT_EQ(mk[2].fontSize, 12);
  EXPECT_TRUE(mk[2].bold);
  EXPECT_EQ(mk[4].text, "");  // unused
}

TEST_F(Displays, PolarPlotJoinsTheRunsOfTwoPlanesAndLabelsThem) {
  Run(0, 2, 1.234f, 45);
  Run(1, 2, 1.5f, 90);
  Run(2, 2, 0.8f, 200);
  Run(3, 2, 0.2f, 300);
  m.ProjectSetup.Channels.RotationDir[1] = 1;  // clockwise: theta = phase + angle + 90
  m.WindowLayout.PlotChannel[3] = 0;
  LiveDisplays d(m);
  d.SetupDisplay();
  const PolarScene& p = d.polar();
  ASSERT_EQ(p.traces[2].size(), 4u);
  EXPECT_TRUE(p.traceVisible[2]);
  EXPECT_FALSE(p.traceVisible[1]);  // the tach has no 1x vector
  EXPECT_FALSE(p.traceVisible[3]);
  const Point first = p.traces[2][0];
  EXPECT_NEAR(first.x, 1.234 * std::cos(135 * kTwoPi / 360), 1e-6);
  EXPECT_NEAR(first.y, 1.234 * std::sin(135 * kTwoPi / 360), 1e-6);
  EXPECT_EQ(p.runLabels[10].text, "1.234 @ 045");
  EXPECT_EQ(p.runLabels[10].alignment, 7);  // upper left point: label above left
  EXPECT_EQ(p.runLabels[11].text, "1.500 @ 090");
  EXPECT_EQ(p.runLabels[14].text, "");

  m.ProjectSetup.Channels.RotationDir[1] = 2;  // counter-clockwise: theta = angle + 90 - phase
  d.cmdAnnData_Click();
  EXPECT_EQ(m.WindowLayout.AnnotationMode, 1);
  const char* names[] = {" Initial ", " Trial 1 ", " Trial 2 ", " Trim "};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(d.polar().runLabels[10 + r].text, names[r]);
  EXPECT_NEAR(d.polar().traces[2][0].x, 1.234 * std::cos(45 * kTwoPi / 360), 1e-6);
  d.cmdAnnData_Click();
  EXPECT_EQ(m.WindowLayout.AnnotationMode, 0);
}

TEST_F(Displays, PolarTraceSkipsRunsWithoutAVector) {
  Run(0, 2, 1, 0);
  Run(2, 2, 2, 0);  // trial run 1 cleared after trial run 2 was recorded
  LiveDisplays d(m);
  d.SetupDisplay();
  ASSERT_EQ(d.polar().traces[2].size(), 2u);
  EXPECT_NEAR(std::hypot(d.polar().traces[2][1].x, d.polar().traces[2][1].y), 2, 1e-6);
  EXPECT_EQ(d.polar().runLabels[11].text, "");
  Run(0, 2, 0, 0);
  Run(2, 2, 0, 0);
  d.PlotTheData();
  EXPECT_TRUE(d.polar().traces[2].empty());
}

TEST_F(Displays, RunoutCompensationMovesPointsButNotTheAutoRange) {
  auto& c = m.ProjectSetup.Channels;
  c.RunoutAmp[2] = 0.5;
  c.RunoutPhase[2] = 0;
  Run(0, 2, 1.5f, 0);
  run.SetRunoutComp(true);
  m.ProjectSetup.Channels.RotationDir[1] = 1;
  LiveDisplays d(m);
  d.SetupDisplay();
  d.cmdPScale_Click();  // Auto
  const PolarScene& p = d.polar();
  EXPECT_NEAR(p.axes.x.max, 1.1 * 1.5, 1e-6);
  EXPECT_EQ(p.runLabels[10].text, "1.000 @ 000");
  EXPECT_NEAR(std::hypot(p.traces[2][0].x, p.traces[2][0].y), 1.0, 1e-6);

  float amp = 0, phase = 30;  // a zero amplitude is left alone
  CompensateRunout(m, 2, amp, phase);
  EXPECT_EQ(phase, 30);
  amp = 0.25f, phase = 0;  // the runout is larger: the phase turns round
  CompensateRunout(m, 2, amp, phase);
  EXPECT_NEAR(amp, 0.25, 1e-6);
  EXPECT_NEAR(phase, 180, 1e-4);
}

TEST_F(Displays, ScaleButtonCyclesThroughInstrumentAutoAndUser) {
  Run(0, 2, 0.5f, 0);
  LiveDisplays d(m);
  d.SetupDisplay();
  d.InitialiseScale();
  EXPECT_EQ(d.ScaleMode, 1);
  EXPECT_EQ(d.UserXMax[1], 2);  // the start-up axes become the user limits
  d.cmdPScale_Click();
  EXPECT_EQ(d.ScaleMode, 2);
  EXPECT_NEAR(d.polar().axes.x.max, 0.55, 1e-6);
  EXPECT_NEAR(d.polar().caption.anchor.x, 0.55, 1e-6);  // grid redrawn for the new axes
  d.cmdPScale_Click();
  EXPECT_EQ(d.ScaleMode, 3);
  EXPECT_EQ(d.polar().axes.x.max, 2);
  d.cmdPScale_Click();
  EXPECT_EQ(d.ScaleMode, 1);
}

TEST_F(Displays, EnteringThreeInThePolarEditorSetsSymmetricUserLimits) {
  LiveDisplays d(m);
  d.SetupDisplay();
  EXPECT_FALSE(d.PressPlot(kPolar, -2.2, 1.5));  // left of the Y axis, upper half
  EXPECT_TRUE(d.editor().visible);
  EXPECT_EQ(d.editor().choice.caption, "Y Axis Maximum");
  EXPECT_EQ(d.editor().text, "2.000");
  EXPECT_EQ(d.ActivePlot, kPolar);
  d.CommitAxisLimit("3");
  EXPECT_FALSE(d.editor().visible);
  EXPECT_EQ(d.ScaleMode, 3);
  EXPECT_EQ(d.polar().axes, (Axes{{-3, 3}, {-3, 3}}));
  EXPECT_EQ(d.polar().caption.text, " 1.000 g's / div ");  // sqrt(18) / 7 = 0.61 -> 1

  // A time-plot entry sets only its own end; text that is no number reads 0.
  d.PressPlot(kTime, 0.2, -3);  // below the X axis, left half
  EXPECT_EQ(d.editor().choice.caption, "X Axis Minimum");
  d.CommitAxisLimit("0.1 s");
  EXPECT_FLOAT_EQ(d.UserXMin[2], 0.1f);
  EXPECT_DOUBLE_EQ(d.time().axes.x.min, 0.1f);
  d.PressPlot(kPolar, 0, -5);
  d.CommitAxisLimit("none");
  EXPECT_EQ(d.polar().axes, (Axes{{-3, 3}, {-3, 3}}));  // a 0 limit leaves the polar axes
}

TEST_F(Displays, ZoomResultIsCapturedAsUserLimits) {
  LiveDisplays d(m);
  d.SetupDisplay();
  d.axes(kSpectrum) = {{100, 200}, {0.001, 0.5}};
  d.CaptureUserLimits(kSpectrum);
  d.ScaleMode = 3;
  d.PlotTheData();
  EXPECT_EQ(d.spectrum().axes.x.max, 200);
  EXPECT_FLOAT_EQ(d.UserYMin[3], 0.001f);
}

TEST_F(Displays, LastShownChannelCannotBeSwitchedOff) {
  for (int ch = 1; ch <= 8; ++ch) m.WindowLayout.PlotChannel[ch] = ch == 2;
  LiveDisplays d(m);
  d.SetupDisplay();
  d.cmdPChnl_Click(2);
  EXPECT_EQ(m.WindowLayout.PlotChannel[2], 1);
  d.cmdPChnl_Click(3);
  EXPECT_EQ(m.WindowLayout.PlotChannel[3], 1);
  EXPECT_FALSE(d.channelButtons()[2].buttonFace);
  EXPECT_EQ(d.polar().markers[3].text, "(3)");
  d.cmdPChnl_Click(3);
  EXPECT_EQ(d.polar().markers[3].text, "");
  EXPECT_TRUE(d.channelButtons()[2].buttonFace);
}

// A layout that shows no channel (a project without a layout file, or one
// saved so) would leave every plot empty: the reference channel is shown,
// as the channel buttons do when the last shown channel is switched off.
TEST_F(Displays, ALayoutShowingNoChannelShowsTheReferenceChannel) {
  for (int ch = 1; ch <= 8; ++ch) m.WindowLayout.PlotChannel[ch] = 0;
  m.ProjectSetup.Channels.ChannelType[2] = kUnused;  // the reference is channel 3
  LiveDisplays d(m);
  d.SetupDisplay();
  EXPECT_EQ(d.ReferenceChannel, 3);
  EXPECT_EQ(m.WindowLayout.PlotChannel[3], 1);
  EXPECT_EQ(m.WindowLayout.PlotChannel[1], 0);
  EXPECT_FALSE(d.channelButtons()[2].buttonFace);
  EXPECT_TRUE(d.polar().traceVisible[3]);
  EXPECT_TRUE(d.time().traceVisible[3]);
  EXPECT_TRUE(d.spectrum().traceVisible[3]);
  EXPECT_EQ(d.polar().markers[3].text, "(3)");
}

TEST_F(Displays, TimePlotScalesByModeAndSkipsHiddenChannels) {
  auto wave = m.WaveBlock.channel(2);
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<float>(0.7 * std::sin(kTwoPi * 50.0 * static_cast<double>(i) / 2560));
  m.WaveBlock.channel(1)[0] = -4;
  m.WindowLayout.PlotChannel[3] = 0;
  LiveDisplays d(m);
  d.SetupDisplay();
  const WaveScene& t = d.time();
  EXPECT_EQ(t.xCaption, "Seconds");
  EXPECT_EQ(t.yCaption, "g's");
  EXPECT_DOUBLE_EQ(t.dx, 1 / 2560.0);
  EXPECT_NEAR(t.axes.x.max, 0.8, 1e-12);
  EXPECT_EQ(t.axes.y, (Range{-5, 5}));  // the tach's full scale is the widest
  EXPECT_TRUE(t.traceVisible[1]);
  EXPECT_FALSE(t.traceVisible[3]);
  EXPECT_FALSE(t.cursorVisible[3]);
  EXPECT_FLOAT_EQ(static_cast<float>(t.values[2][5]), wave[5]);
  d.cmdPScale_Click();
  EXPECT_NEAR(d.time().axes.y.min, -1.1 * 4, 1e-6);
  EXPECT_NEAR(d.time().axes.y.max, 1.1 * 0.7, 1e-3);
}

TEST_F(Displays, SpectrumInHzCpmAndLogarithmic) {
  m.SpectrumBlock.at(11, 2) = 0.4f;  // line 10: 12.5 Hz
  m.SpectrumBlock.at(21, 3) = 0.01f;
  m.SpectrumBlock.at(1, 1) = 9;  // the tach's spectrum is never shown
  LiveDisplays d(m);
  d.SetupDisplay();
  EXPECT_EQ(d.spectrum().xCaption, "Hz");
  EXPECT_DOUBLE_EQ(d.spectrum().dx, 1.25);
  EXPECT_EQ(d.spectrum().values[2].size(), 800u);
  EXPECT_EQ(d.spectrum().axes, (Axes{{0, 1000}, {0, 2}}));
  EXPECT_FALSE(d.spectrum().traceVisible[1]);

  d.cmdPScale_Click();  // Auto: smallest positive and largest value
  EXPECT_NEAR(d.spectrum().axes.y.min, 0.9 * 0.01, 1e-8);
  EXPECT_NEAR(d.spectrum().axes.y.max, 1.1 * 0.4, 1e-7);

  m.DisplayPrefs.FrequencyUnits = 1;
  d.SetupDisplay();
  EXPECT_EQ(d.spectrum().xCaption, "CPM");
  EXPECT_DOUBLE_EQ(d.spectrum().dx, 75);
  EXPECT_EQ(d.spectrum().axes.x.max, 60000);
  m.DisplayPrefs.FrequencyUnits = 2;  // orders: scaled as CPM, caption kept
  d.SetupDisplay();
  EXPECT_EQ(d.spectrum().xCaption, "CPM");
  EXPECT_EQ(d.spectrum().axes.x.max, 60000);
}

TEST_F(Displays, EmptySpectrumOnALogAxisGetsAPositiveRange) {
  LiveDisplays d(m);
  d.SetupDisplay();
  d.cmdLog_Click();
  EXPECT_TRUE(d.logButtonOn());
  EXPECT_NEAR(d.spectrum().axes.y.min, 2e-7, 1e-15);  // the button's own lower limit
  d.PlotTheData();  // nothing measured: maximum 2 (the range), minimum a millionth
  EXPECT_NEAR(d.spectrum().axes.y.min, 0.9 * 2e-6, 1e-15);
  EXPECT_EQ(d.spectrum().axes.y.max, 2);
  d.cmdPScale_Click();
  EXPECT_NEAR(d.spectrum().axes.y.min, 0.9 * 2e-6, 1e-15);
  EXPECT_NEAR(d.spectrum().axes.y.max, 2.2, 1e-12);
  d.cmdLog_Click();
  EXPECT_FALSE(d.logButtonOn());
}

TEST_F(Displays, CursorLabelsShowThePositionOnTheirTrace) {
  m.SpectrumBlock.at(41, 2) = 0.5f;  // 50 Hz
  LiveDisplays d(m);
  d.SetupDisplay();
  d.PlotTheData();
  EXPECT_EQ(d.spectrum().cursorLabels[2].text, "");  // cursors start at 0
  EXPECT_TRUE(d.PressPlot(kSpectrum, 50.2, 1.0));
  const TextLabel& l = d.spectrum().cursorLabels[2];
  EXPECT_EQ(l.text, " 50.00 , 0.5000 ");  // the cursor sits on the nearest line
  EXPECT_EQ(l.anchor.y, 0.5);
  EXPECT_EQ(d.spectrum().cursorX[2], 50);
  EXPECT_EQ(l.alignment, 6);                         // lower left of the spectrum
  EXPECT_EQ(d.spectrum().cursorLabels[1].text, "");  // the tach trace is hidden
  d.MoveCursor(kSpectrum, 2, 800);
  EXPECT_EQ(d.spectrum().cursorLabels[2].text, " 800.0 ,  0.00 " /* zero has its own format */);
  EXPECT_EQ(d.spectrum().cursorLabels[2].alignment, 7);
  EXPECT_TRUE(d.PressPlot(kPolar, 0.5, 0.5));  // inside the polar plot nothing happens
  EXPECT_FALSE(d.editor().visible);
}

TEST_F(Displays, RefreshAfterPreferencesSetsThePlotsUpAgain) {
  LiveDisplays d(m);
  d.SetupDisplay();
  m.DisplayPrefs.FrequencyUnits = 1;
  EXPECT_EQ(d.spectrum().xCaption, "Hz");
  d.Refresh_DPrefs();
  EXPECT_EQ(d.spectrum().xCaption, "CPM");
}

TEST_F(Displays, NoResponseChannelKeepsThePreviousPlots) {
  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[2] = c.ChannelType[3] = kUnused;
  LiveDisplays d(m);
  d.SetupDisplay();
  EXPECT_EQ(d.ReferenceChannel, 0);
  EXPECT_FALSE(d.polar().hasTraces);
  EXPECT_FALSE(d.time().hasTraces);
  d.PlotTheData();  // nothing to draw, nothing breaks
  EXPECT_EQ(d.polar().caption.text, "");
}

// --- IntegrateForDisplay

struct Integration : Displays {
  // A cosine of peak a at line k of the block on channel 2.
  void Cosine(int k, double a) {
    auto wave = m.WaveBlock.channel(2);
    const double n = static_cast<double>(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i)
      wave[i] += static_cast<float>(a * std::cos(kTwoPi * k * static_cast<double>(i) / n));
  }
  // Amplitude of line k of a trace.
  static double LineAmplitude(const std::vector<double>& v, int k) {
    std::complex<double> s = 0;
    const double n = static_cast<double>(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      s += v[i] * std::polar(1.0, -kTwoPi * k * static_cast<double>(i) / n);
    return 2 * std::abs(s) / n;
  }
};

TEST_F(Integration, DoubleIntegrationRemovesLinesUpToTheCutoff) {
  // AnalysisRate 1000, N 2048, CutoffDouble 15 Hz: df = 1.25 Hz, lines 0..12 go.
  m.ProjectSetup.Channels.Integration[2] = 2;
  Cosine(12, 1.0);
  Cosine(40, 1.0);
  LiveDisplays d(m);
  d.SetupDisplay();
  DisplayIntegrator integrator;
  integrator.SetSize(2048);
  std::vector<double> out(2048);
  EXPECT_EQ(integrator.Integrate(m, 2, out), 13);
  EXPECT_LT(LineAmplitude(out, 12), 1e-6);
  // 1 g at 50 Hz integrated twice: G * D / (2 pi 50)^2.
  const double expected = m.GravityFactor * m.DisplacementFactor / std::pow(kTwoPi * 50, 2);
  EXPECT_NEAR(LineAmplitude(out, 40), expected, expected * 0.01);
  // The display shows the same trace and the stored block is unchanged.
  EXPECT_NEAR(d.time().values[2][100], out[100], 1e-9);
  EXPECT_NEAR(m.WaveBlock.at(1, 2), 2.0, 1e-6);
}

TEST_F(Integration, SingleIntegrationScalesToVelocity) {
  struct Case {
    Integer type;
    double cutoff;
    int kept;    // a line above the cutoff
    int zeroed;  // lines 0..zeroed are removed
  };
  const Case cases[] = {
      {kAcceleration, 5, 80, 4}, {kVelocity, 5, 80, 4}, {kDisplacement, 0, 80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m.ProjectSetup.Channels.ChannelType[2] = c.type;
    m.ProjectSetup.Channels.Integration[2] = 1;
    m.ProjectSetup.Analyzer.CutoffSingle = static_cast<Single>(c.cutoff);
    std::fill(m.WaveBlock.channel(2).begin(), m.WaveBlock.channel(2).end(), 0.25f);  // an offset
    Cosine(c.kept, 1.0);
    DisplayIntegrator integrator;
    integrator.SetSize(2048);
    std::vector<double> out(2048);
    EXPECT_EQ(integrator.Integrate(m, 2, out), c.zeroed + 1);
    const double f = c.type == kAcceleration ? m.GravityFactor
                     : c.type == kVelocity   ? m.DisplacementFactor
                                             : 1.0;
    const double expected = f / (kTwoPi * c.kept * 1.25);
    EXPECT_NEAR(LineAmplitude(out, c.kept), expected, expected * 0.01);
    EXPECT_LT(std::fabs(LineAmplitude(out, 0)), 1e-6 * expected);
  }
}

}  // namespace
}  // namespace orvella::plotcore
