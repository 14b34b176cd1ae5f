/*
 * Builds three plot scenes (polar, time and spectrum) from the shared Project: the set-up
 * functions size axes and trace arrays from the analyzer geometry and the reference channel, and
 * the Plot functions fill traces from RunData results, WaveBlock and SpectrumBlock. Axis limits
 * follow ScaleMode: 1 uses instrument ranges, 2 fits the data, and any other value applies the
 * user limit tables. PlotTime and PlotSpectrum copy into arrays that only SetupTimePlot and
 * SetupSpectrumPlot size, so set-up must come before plotting. Button handlers change the layout,
 * scale, annotation or log state and then redraw. PressPlot and CommitAxisLimit work as a pair
 * through ActivePlot, EditAxis and EditEnd.
 */
#include "plots/core/LiveDisplays.h"

#include <algorithm>
#include <cmath>

#include "balance/Runout.h"
#include "balance/VectorMath.h"
#include "model/Units.h"

namespace orvella::plotcore {

namespace {

// Channels are numbered from 1, so 0 (the "no reference channel" value) is refused.
bool ValidChannel(int ch) {
  return ch >= 1 && ch <= kChannels;
}

std::string NumberText(long v) {
  return std::to_string(v);
}

}  // namespace

// m_ is a reference, so the Project must outlive this object.
LiveDisplays::LiveDisplays(Project& m) : m_(m) {
  // Designed ranges until a project sets the plots up.
  time_.xCaption = "Seconds";
  spectrum_.xCaption = "Hz";
  spectrum_.axes = {{0, 1000}, {0, 1}};
  // Copies the starting axes into the user tables, so user-limit mode shows these ranges until a
  // limit is edited.
  for (int p = kPolar; p <= kSpectrum; ++p) {
    const Axes& a = axes(p);
    UserXMin[p] = static_cast<Single>(a.x.min), UserXMax[p] = static_cast<Single>(a.x.max);
    UserYMin[p] = static_cast<Single>(a.y.min), UserYMax[p] = static_cast<Single>(a.y.max);
  }
}

LiveDisplays::~LiveDisplays() = default;

// Any plot number other than kPolar or kTime gives the spectrum axes.
Axes& LiveDisplays::axes(int plot) {
  return plot == kPolar ? polar_.axes : plot == kTime ? time_.axes : spectrum_.axes;
}

bool LiveDisplays::Shown(int ch) const {
  return m_.WindowLayout.PlotChannel[ch] != 0;
}

// ------------------------------------------------------------ entry points

void LiveDisplays::SetupDisplay(const std::function<void()>& dataGridSetup) {
  // The buttons come first because they choose ReferenceChannel, which gives the plot ranges.
  // Markers and grid are drawn after PlotPolar because PlotPolar can change the polar axes they
  // are placed on.
  SetupChannelButtons();
  SetupPlots();
  if (dataGridSetup) dataGridSetup();
  PlotPolar();
  DrawChannelMarkers();
  DrawPolarGrid();
  PlotTime();
  PlotSpectrum();
}

void LiveDisplays::PlotTheData() {
  PlotPolar();
  PlotTime();
  PlotSpectrum();
  // The cursor labels are updated after plotting so they read the new values and axes.
  UpdateCursorLabels(kSpectrum);
  UpdateCursorLabels(kTime);
}

void LiveDisplays::Refresh_DPrefs() {
  SetupPlots();
  PlotTheData();
}

void LiveDisplays::InitialiseScale() {
  // Returns to instrument-range scaling and takes the current axes as the user limits.
  ScaleMode = 1;
  for (int p = kPolar; p <= kSpectrum; ++p) {
    const Axes& a = axes(p);
    UserXMin[p] = static_cast<Single>(a.x.min), UserXMax[p] = static_cast<Single>(a.x.max);
    UserYMin[p] = static_cast<Single>(a.y.min), UserYMax[p] = static_cast<Single>(a.y.max);
  }
}

// ------------------------------------------------------------ set-up

void LiveDisplays::SetupChannelButtons() {
  const auto& c = m_.ProjectSetup.Channels;
  const auto& prefs = m_.DisplayPrefs;
  // Buttons past the hardware's channel count are hidden and skipped.
  const int n = ChannelCountFor(m_.ProjectSetup.Analyzer.Hardware);
  ReferenceChannel = 0;
  for (int k = 1; k <= kChannels; ++k) {
    ChannelButton& b = buttons_[static_cast<std::size_t>(k - 1)];
    if (k > n) {
      b.visible = false;
      continue;
    }
    // "##" shows only significant digits: 3 gives "3" and 12 gives "12".
    b.caption = FormatPattern(k, "##");
    b.toolTip = Trim(c.ChannelName[k].str());
    if (c.ChannelType[k] == kUnused) {
      // Unused channels are forced off in the layout, so Shown is false for them everywhere.
      m_.WindowLayout.PlotChannel[k] = 0;
      b.enabled = false;
      b.buttonFace = true;
    } else {
      b.enabled = true;
      // The reference is the first enabled channel that is not a tach. With types tach, unused,
      // acceleration it is channel 3.
      if (ReferenceChannel == 0 && c.ChannelType[k] != kTach) ReferenceChannel = k;
      // A raised face marks a channel that is not plotted.
      b.buttonFace = !Shown(k);
      b.colour = prefs.TraceColor[k];
    }
    b.visible = true;
  }
  // A layout that shows no channel (a project without a layout file) would
  // leave every plot empty: the reference channel is shown, as when the
  // last shown channel is switched off.
  bool any = false;
  for (int k = 1; k <= n && k <= kChannels; ++k) any = any || Shown(k);
  if (!any && ValidChannel(ReferenceChannel)) {
    m_.WindowLayout.PlotChannel[ReferenceChannel] = 1;
    buttons_[static_cast<std::size_t>(ReferenceChannel - 1)].buttonFace = false;
  }
}

void LiveDisplays::SetupPlots() {
  SetupPolarPlot();
  SetupTimePlot();
  SetupSpectrumPlot();
  SetAxisCaptions();
}

void LiveDisplays::SetupPolarPlot() {
  // Without a reference channel the polar axes and hasTraces keep their previous state.
  if (ReferenceChannel == 0) return;
  const double r = m_.ProjectSetup.Channels.RangeHigh[ReferenceChannel];
  polar_.axes = {{-r, r}, {-r, r}};
  polar_.hasTraces = true;
  for (int ch = 1; ch <= kChannels; ++ch) {
    polar_.traces[ch].clear();
    polar_.traceVisible[ch] = false;
  }
  for (int ch = 1; ch <= kChannels; ++ch)
    for (int r10 = 0; r10 < 10; ++r10) {
      // Run labels are stored ten per channel at 10*(ch-1)+run, so run 4 of channel 3 is entry 24.
      TextLabel& l = polar_.runLabels[static_cast<std::size_t>(10 * (ch - 1) + r10)];
      l = TextLabel{};
      l.colour = m_.DisplayPrefs.TraceColor[ch];
    }
  for (int ch = 1; ch <= kChannels; ++ch) polar_.markers[ch] = TextLabel{};
  polar_.caption = TextLabel{};
  DrawChannelMarkers();
  DrawPolarGrid();
}

void LiveDisplays::SetupTimePlot() {
  const auto& a = m_.ProjectSetup.Analyzer;
  const auto g = GeometryOf(a);
  const int n = static_cast<int>(g.samples);
  time_.xCaption = "Seconds";
  // The X span is samples divided by rate, so 1024 samples at 2560 per second span 0.4 s.
  if (a.AnalysisRate > 0) time_.axes.x = {0, n / g.sampleRate};
  if (ReferenceChannel == 0) return;
  const double r = m_.ProjectSetup.Channels.RangeHigh[ReferenceChannel];
  time_.axes.y = {-r, r};
  time_.hasTraces = true;
  time_.dx = a.AnalysisRate > 0 ? 1 / g.sampleRate : 1;
  for (int ch = 1; ch <= kChannels; ++ch) {
    // Every channel gets the same length, which PlotTime reads from channel 1.
    time_.values[ch].assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    time_.traceVisible[ch] = false;
    time_.cursorX[ch] = 0;
    time_.cursorY[ch] = 0;
    time_.cursorVisible[ch] = true;
    time_.cursorLabels[ch] = TextLabel{};
    time_.cursorLabels[ch].colour = m_.DisplayPrefs.TraceColor[ch];
  }
  // The integrator gets the same length, so it fills each time array completely.
  integrator_.SetSize(n);
}

void LiveDisplays::SetupSpectrumPlot() {
  const auto& a = m_.ProjectSetup.Analyzer;
  const int units = m_.DisplayPrefs.FrequencyUnits;
  // Units other than 0 or 1 leave the caption as it was.
  if (units == 1) spectrum_.xCaption = "CPM";
  if (units == 0) spectrum_.xCaption = "Hz";
  // The X span is set here in Hz whatever the units; PlotSpectrum multiplies it by 60 for CPM in
  // scale modes 1 and 2.
  spectrum_.axes.x = {0, a.AnalysisRate};
  // Without a response channel there is no range for the Y axis.
  if (ReferenceChannel != 0)
    spectrum_.axes.y = {0, m_.ProjectSetup.Channels.RangeHigh[ReferenceChannel]};
  spectrum_.hasTraces = true;
  const int lines = GeometryOf(a).lines;
  for (int ch = 1; ch <= kChannels; ++ch) {
    spectrum_.values[ch].assign(static_cast<std::size_t>(std::max(lines, 0)), 0.0);
    spectrum_.traceVisible[ch] = false;
    spectrum_.cursorX[ch] = 0;
    spectrum_.cursorY[ch] = 0;
    spectrum_.cursorVisible[ch] = true;
    spectrum_.cursorLabels[ch] = TextLabel{};
    spectrum_.cursorLabels[ch].colour = m_.DisplayPrefs.TraceColor[ch];
  }
}

void LiveDisplays::SetAxisCaptions() {
  for (int ch = 1; ch <= kChannels; ++ch) {
    // The first shown channel that is not the tach sets both Y captions; with none shown the
    // captions stay unchanged.
    if (ch == m_.TachChannel || !Shown(ch)) continue;
    time_.yCaption = spectrum_.yCaption = UnitLabel(m_, ch);
    return;
  }
}

// ------------------------------------------------------------ polar plot

void LiveDisplays::DrawChannelMarkers() {
  if (!polar_.hasTraces) return;
  const auto& c = m_.ProjectSetup.Channels;
  const double xmax = polar_.axes.x.max;
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (c.ChannelType[ch] == kUnused) continue;
    int k = 0;
    // k counts lower-numbered used channels at the same sensor angle, so markers at a shared angle
    // step inward by 7.5% of the radius each: the third sits at 0.85 of xmax.
    for (int lower = 1; lower < ch; ++lower)
      if (c.ChannelType[lower] != kUnused && c.SensorAngle[lower] == c.SensorAngle[ch]) ++k;
    const Point at = PolarPoint(xmax * (1 - 0.075 * k), c.SensorAngle[ch] + 90.0);
    TextLabel& l = polar_.markers[ch];
    l.anchor = at;
    // The tach channel's marker stays labelled even when that channel is not plotted.
    l.text = Shown(ch) || ch == m_.TachChannel ? "(" + NumberText(ch) + ")" : "";
    l.fontSize = 12;
    l.bold = true;
    l.colour = m_.DisplayPrefs.TraceColor[ch];
    l.alignment = MarkerAlignment(at.x, at.y);
  }
}

void LiveDisplays::DrawPolarGrid() {
  if (ReferenceChannel == 0 || !polar_.hasTraces) return;
  const Axes& a = polar_.axes;
  // The grid radius reaches the plot corner: with ±10 axes r is about 14.14, split into 7
  // divisions.
  const double r = std::sqrt(a.x.max * a.x.max + a.y.max * a.y.max);
  const double div = NiceDivision(r, 7);
  polar_.caption.text =
      " " + FormatMagnitude(div) + " " + UnitLabel(m_, ReferenceChannel) + " / div ";
  polar_.caption.anchor = {a.x.max, a.y.min};
  polar_.caption.alignment = kAlignBottomRight;
  for (int i = 0; i < 7; ++i)
    polar_.circles[static_cast<std::size_t>(i)] = GridCircle(div * (i + 1));
  DrawRotationArrow();
}

void LiveDisplays::DrawRotationArrow() {
  const int tach = m_.TachChannel;
  if (!ValidChannel(tach)) {
    polar_.arrow.clear();
    return;
  }
  polar_.arrow = RotationArrow(polar_.axes.x.max, m_.ProjectSetup.Channels.RotationDir[tach] == 1);
}

void LiveDisplays::PlotPolar() {
  if (!polar_.hasTraces) return;
  const auto& c = m_.ProjectSetup.Channels;
  const int planes = m_.RunData.PlaneCount;
  // Measure-only runs use slot 9 alone. Otherwise slots run from 0 (initial) to planes+1 (trim),
  // so 2 planes give slots 0..3, clamped below kRunSlots.
  const int first = m_.Run().MeasureOnly() ? 9 : 0;
  const int last = m_.Run().MeasureOnly() ? 9 : std::clamp(planes + 1, 0, kRunSlots - 1);
  const int tach = m_.TachChannel;
  const auto isResponse = [&](int ch) {
    return ch != tach && c.ChannelType[ch] != kTach && c.ChannelType[ch] != kUnused;
  };

  // The range comes from the measured (uncompensated) amplitudes.
  int f = 0;
  double maximum = 0;
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (!Shown(ch) || !isResponse(ch)) continue;
    if (f == 0) f = ch;
    for (int r = first; r <= last; ++r)
      maximum = std::max<double>(maximum, m_.RunData.Results[r].Amp1x[ch]);
  }
  // With no shown response channel, the function returns before the axes or traces change.
  if (f == 0) return;
  // If nothing was measured, the range of the first shown response channel is used.
  if (maximum == 0) maximum = c.RangeHigh[f];

  switch (ScaleMode) {
    case 1:
      polar_.axes = {{-c.RangeHigh[f], c.RangeHigh[f]}, {-c.RangeHigh[f], c.RangeHigh[f]}};
      break;
    case 2: {
      // Fits 10% above the largest amplitude: 4.0 gives ±4.4.
      const double m = 1.1 * maximum;
      polar_.axes = {{-m, m}, {-m, m}};
      break;
    }
    default:
      // With keepOnZero, a user limit of 0 leaves that axis end as it is.
      ApplyUserLimits(kPolar, true);
      break;
  }

  const bool clockwise = ValidChannel(tach) && c.RotationDir[tach] == 1;
  for (int ch = 1; ch <= kChannels; ++ch) {
    auto labels = [&](int r) -> TextLabel& {
      return polar_.runLabels[static_cast<std::size_t>(10 * (ch - 1) + r)];
    };
    std::vector<Point>& trace = polar_.traces[ch];
    trace.clear();
    if (ch == tach || !Shown(ch) || !isResponse(ch)) {
      polar_.traceVisible[ch] = false;
      for (int r = 0; r < 10; ++r) labels(r).text.clear();
      continue;
    }
    const double offset = c.SensorAngle[ch] + 90.0;
    for (int r = 0; r < 10; ++r) {
      TextLabel& label = labels(r);
      // Run slots outside first..last get no label or point; slots past 9 are never drawn.
      if (r < first || r > last) {
        label.text.clear();
        continue;
      }
      float amp = m_.RunData.Results[r].Amp1x[ch];
      float phase = m_.RunData.Results[r].Phase1x[ch];
      // The negated test also skips NaN amplitudes.
      if (!(amp > 0)) {
        label.text.clear();
        continue;
      }
      // Compensation runs after the range is taken, so the range uses raw amplitudes while labels
      // and points use compensated ones.
      CompensateRunout(m_, ch, amp, phase);
      if (m_.WindowLayout.AnnotationMode == 1) {
        // In role mode, slot 0 is the initial run, slot planes+1 the trim run, and the rest are
        // numbered trials.
        label.text = r == 0            ? " Initial "
                     : r == planes + 1 ? " Trim "
                                       : " Trial " + NumberText(r) + " ";
      } else {
        label.text = FormatMagnitude(amp) + " @ " + FormatPattern(phase, "000");
      }
      // For sensor angle 0 and phase 30, the angle is 120 when clockwise and 60 otherwise.
      const double theta = clockwise ? phase + offset : offset - phase;
      const Point p = PolarPoint(std::fabs(amp), theta);
      label.anchor = p;
      label.alignment = RunLabelAlignment(p.x, p.y);
      label.colour = m_.DisplayPrefs.TraceColor[ch];
      trace.push_back(p);
    }
    polar_.traceVisible[ch] = true;
  }
}

void LiveDisplays::ApplyUserLimits(int plot, bool keepOnZero) {
  Axes& a = axes(plot);
  const auto set = [keepOnZero](double& end, Single user) {
    // When keepOnZero is set, a user value of 0 counts as "not set".
    if (!keepOnZero || user != 0) end = user;
  };
  set(a.x.min, UserXMin[plot]);
  set(a.x.max, UserXMax[plot]);
  set(a.y.min, UserYMin[plot]);
  set(a.y.max, UserYMax[plot]);
}

// ------------------------------------------------------------ time plot

void LiveDisplays::IntegrateForDisplay(int ch, std::span<double> out) {
  // The count of removed spectral lines that Integrate returns is not used here.
  integrator_.Integrate(m_, ch, out);
}

void LiveDisplays::PlotTime() {
  if (!time_.hasTraces) return;
  const auto& c = m_.ProjectSetup.Channels;
  const auto& an = m_.ProjectSetup.Analyzer;
  const double dt = an.AnalysisRate > 0 ? 1 / GeometryOf(an).sampleRate : 1;
  // All arrays share channel 1's length, as set by SetupTimePlot.
  const std::size_t n = time_.values[1].size();
  double dataMax = 0, dataMin = 0, instMax = 0, instMin = 0;
  time_.dx = dt;
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (!Shown(ch)) {
      time_.traceVisible[ch] = false;
      time_.cursorVisible[ch] = false;
      continue;
    }
    std::vector<double>& v = time_.values[ch];
    if (c.Integration[ch] == 1 || c.Integration[ch] == 2) {
      // Integrate writes n_ samples; it zeroes the output and returns early if the span is shorter
      // than that.
      IntegrateForDisplay(ch, v);
    } else {
      // A block shorter than the plot (a project changed under it) reads as 0.
      const auto wave = m_.WaveBlock.rows() > 0 ? m_.WaveBlock.channel(ch) : std::span<float>{};
      const std::size_t have = std::min(n, wave.size());
      std::copy(wave.begin(), wave.begin() + static_cast<std::ptrdiff_t>(have), v.begin());
      std::fill(v.begin() + static_cast<std::ptrdiff_t>(have), v.end(), 0.0);
    }
    // Both extremes start at 0, so the data range always includes zero.
    for (double p : v) dataMax = std::max(dataMax, p), dataMin = std::min(dataMin, p);
    time_.traceVisible[ch] = true;
    time_.cursorVisible[ch] = true;
    // Tach channels are scaled by their input voltage and the others by their measurement range.
    if (c.ChannelType[ch] == kTach) {
      instMax = std::max(instMax, c.FullScaleVolts[ch]);
      instMin = std::min(instMin, -c.FullScaleVolts[ch]);
    } else if (c.ChannelType[ch] != kUnused) {
      instMax = std::max(instMax, c.RangeHigh[ch]);
      instMin = std::min(instMin, -c.RangeHigh[ch]);
    }
  }
  const double span = static_cast<double>(n) * dt;
  switch (ScaleMode) {
    case 1:
      time_.axes = {{0, span}, {instMin, instMax}};
      break;
    case 2:
      // The fit need not be symmetric: data from -2 to 5 gives an axis from -2.2 to 5.5.
      time_.axes = {{0, span}, {-1.1 * std::fabs(dataMin), 1.1 * std::fabs(dataMax)}};
      break;
    default:
      // Without keepOnZero, a user limit of 0 is applied as it is.
      ApplyUserLimits(kTime, false);
      break;
  }
}

// ------------------------------------------------------------ spectrum plot

void LiveDisplays::PlotSpectrum() {
  if (!spectrum_.hasTraces) return;
  const auto& c = m_.ProjectSetup.Channels;
  const auto& an = m_.ProjectSetup.Analyzer;
  const bool cpm = m_.DisplayPrefs.FrequencyUnits != 0;
  const auto g = GeometryOf(an);
  double df = g.samples > 0 ? g.lineSpacing : 1;
  // A line spacing of 1.25 Hz becomes 75 CPM.
  if (cpm) df *= 60;
  spectrum_.dx = df;
  const std::size_t lines = spectrum_.values[1].size();
  double specMax = 0, specMin = 0;
  int f = 0;
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (ch == m_.TachChannel || c.ChannelType[ch] == kTach || !Shown(ch)) {
      spectrum_.traceVisible[ch] = false;
      spectrum_.cursorVisible[ch] = false;
      continue;
    }
    if (f == 0) f = ch;
    std::vector<double>& v = spectrum_.values[ch];
    const auto block =
        m_.SpectrumBlock.rows() > 0 ? m_.SpectrumBlock.channel(ch) : std::span<float>{};
    const std::size_t have = std::min(lines, block.size());
    std::copy(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(have), v.begin());
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(have), v.end(), 0.0);
    for (double p : v) {
      specMax = std::max(specMax, p);
      // The first nonzero point sets specMin; after that only smaller positive values lower it, so
      // zeros in the spectrum do not pin it to 0.
      if (specMin == 0)
        specMin = p;
      else if (p > 0 && p < specMin)
        specMin = p;
    }
    spectrum_.traceVisible[ch] = true;
    spectrum_.cursorVisible[ch] = true;
  }
  if (f == 0) return;
  if (specMax <= 0) specMax = c.RangeHigh[f];
  // A log axis needs a positive lower end, so one millionth of the maximum is used.
  if (spectrum_.logY && specMin <= 0) specMin = specMax * 0.000001;
  const double xMax = an.AnalysisRate * (cpm ? 60 : 1);
  switch (ScaleMode) {
    case 1:
      // On a log scale the lower end sits at 0.9 of the smallest value; on a linear scale it is 0.
      spectrum_.axes = {{0, xMax}, {spectrum_.logY ? 0.9 * std::fabs(specMin) : 0, c.RangeHigh[f]}};
      break;
    case 2:
      spectrum_.axes = {{0, xMax}, {0.9 * std::fabs(specMin), 1.1 * std::fabs(specMax)}};
      break;
    default:
      ApplyUserLimits(kSpectrum, false);
      break;
  }
}

// ------------------------------------------------------------ cursors

void LiveDisplays::UpdateCursorLabels(int plot) {
  WaveScene& s = plot == kTime ? time_ : spectrum_;
  if (!s.hasTraces) return;
  for (int k = 1; k <= kChannels; ++k) {
    // A cursor sits on its trace: on the point nearest to where it was put.
    const std::vector<double>& v = s.values[k];
    double x = s.cursorX[k];
    double y = 0;
    if (!v.empty() && s.dx > 0) {
      // Snaps to the nearest sample, clamped to the array: x 0.37 with dx 0.1 rounds 3.7 to index
      // 4, so x becomes 0.4.
      const long i = std::clamp<long>(RoundEven(x / s.dx), 0, static_cast<long>(v.size()) - 1);
      x = static_cast<double>(i) * s.dx;
      y = v[static_cast<std::size_t>(i)];
    }
    s.cursorX[k] = x;
    s.cursorY[k] = y;
    TextLabel& l = s.cursorLabels[k];
    // Hidden traces and a cursor at x 0 show no label.
    l.text = s.traceVisible[k] && x > 0
                 ? " " + FormatMagnitude(x) + " , " + FormatMagnitude(y) + " "
                 : std::string();
    const double rx = Fraction(x, s.axes.x), ry = Fraction(y, s.axes.y);
    l.alignment = CursorLabelAlignment(plot == kSpectrum, rx, ry);
    l.colour = m_.DisplayPrefs.TraceColor[k];
    l.anchor = {x, y};
  }
}

void LiveDisplays::MoveCursor(int plot, int k, double x) {
  // The polar plot has no cursors.
  if (plot == kPolar || !ValidChannel(k)) return;
  WaveScene& s = plot == kTime ? time_ : spectrum_;
  s.cursorX[k] = x;
  UpdateCursorLabels(plot);
}

// ------------------------------------------------------------ buttons

void LiveDisplays::RedrawAsScaleChange() {
  PlotTheData();
  DrawChannelMarkers();
  DrawPolarGrid();
}

void LiveDisplays::cmdPScale_Click() {
  ScaleMode = NextScaleMode(ScaleMode);
  RedrawAsScaleChange();
}

void LiveDisplays::cmdPChnl_Click(int k) {
  if (!ValidChannel(k)) return;
  auto& plot = m_.WindowLayout.PlotChannel;
  // If switching this channel off leaves none shown, the reference channel is shown again.
  plot[k] = plot[k] ? 0 : 1;
  bool any = false;
  for (int ch = 1; ch <= kChannels; ++ch) any = any || plot[ch] != 0;
  if (!any && ValidChannel(ReferenceChannel)) plot[ReferenceChannel] = 1;
  for (int ch = 1; ch <= kChannels; ++ch) {
    ChannelButton& b = buttons_[static_cast<std::size_t>(ch - 1)];
    b.buttonFace = plot[ch] == 0;
    b.colour = m_.DisplayPrefs.TraceColor[ch];
  }
  if (polar_.hasTraces)
    polar_.markers[k].text = Shown(k) || k == m_.TachChannel ? "(" + NumberText(k) + ")" : "";
  PlotTheData();
  if (ScaleMode == 2) {
    DrawChannelMarkers();
    DrawPolarGrid();
  }
}

void LiveDisplays::cmdAnnData_Click() {
  Long& mode = m_.WindowLayout.AnnotationMode;
  // Cycles 0 to 1 and back to 0; any out-of-range value resets to 0.
  mode = mode + 1;
  if (mode < 0 || mode > 1) mode = 0;
  PlotPolar();
}

void LiveDisplays::cmdLog_Click() {
  spectrum_.logY = !spectrum_.logY;
  const double rangeHigh =
      ValidChannel(ReferenceChannel) ? m_.ProjectSetup.Channels.RangeHigh[ReferenceChannel] : 1;
  // Only the Y limits change here; nothing is replotted.
  spectrum_.axes.y = LogScaleLimits(spectrum_.axes.y, spectrum_.logY, rangeHigh);
}

// ------------------------------------------------------------ axis-limit editor

bool LiveDisplays::PressPlot(int plot, double x, double y) {
  const Axes& a = axes(plot);
  const double rx = Fraction(x, a.x), ry = Fraction(y, a.y);
  const AxisLimitChoice choice = ChooseAxisLimit(rx, ry);
  // A press inside the plot area moves every cursor on the time or spectrum plot. On the polar
  // plot the press is only consumed.
  if (choice.inside) {
    if (plot == kPolar) return true;
    WaveScene& s = plot == kTime ? time_ : spectrum_;
    for (int k = 1; k <= kChannels; ++k) s.cursorX[k] = x;
    UpdateCursorLabels(plot);
    return true;
  }
  ActivePlot = plot;
  EditAxis = choice.axis;
  EditEnd = choice.end;
  const Range& r = EditAxis == 1 ? a.x : a.y;
  // EditAxis 1 means X, otherwise Y; EditEnd 1 means the minimum, otherwise the maximum.
  EditValue = static_cast<Single>(EditEnd == 1 ? r.min : r.max);
  editor_ = {true, choice, FormatMagnitude(EditValue)};
  // false tells the caller that the limit editor was opened.
  return false;
}

void LiveDisplays::CommitAxisLimit(const std::string& text) {
  editor_.visible = false;
  // Text that starts with no number gives 0.
  EditValue = static_cast<Single>(LeadingNumber(text));
  const int p = ActivePlot;
  if (p == kPolar) {
    // The polar plot takes one magnitude for all four limits: typing -3 gives a ±3 square. Because
    // PlotPolar keeps axis ends on zero, entering 0 leaves the polar axes unchanged.
    const Single v = std::fabs(EditValue);
    UserXMin[p] = -v, UserXMax[p] = v, UserYMin[p] = -v, UserYMax[p] = v;
  } else {
    Table<Single, 3>& limit =
        EditAxis == 1 ? (EditEnd == 1 ? UserXMin : UserXMax) : (EditEnd == 1 ? UserYMin : UserYMax);
    limit[p] = EditValue;
  }
  // Switching to user-limit mode makes the redraw apply the new limit.
  ScaleMode = 3;
  RedrawAsScaleChange();
}

void LiveDisplays::CaptureUserLimits(int plot) {
  // Copies the plot's current axes into the user tables, as the constructor and InitialiseScale
  // do.
  const Axes& a = axes(plot);
  UserXMin[plot] = static_cast<Single>(a.x.min), UserXMax[plot] = static_cast<Single>(a.x.max);
  UserYMin[plot] = static_cast<Single>(a.y.min), UserYMax[plot] = static_cast<Single>(a.y.max);
}

}  // namespace orvella::plotcore
