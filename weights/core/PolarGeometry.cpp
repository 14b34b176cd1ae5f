/*
 * Turns a project's tach channel and rotation direction into plot-space points and labels for the
 * polar plots. OrientationOf reads the tach channel's sensor angle, direction and name.
 * ScreenDegrees and PointAt map a weight angle onto a circle, and PlacementFor picks the label
 * side from the point's quadrant. BuildPolarFrame, WeightArrows and CorrectionArrows each call
 * OrientationOf afresh and build their output from these helpers, so no state is shared between
 * calls.
 */
#include "weights/core/PolarGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/Units.h"
#include "weights/core/SolutionView.h"

namespace orvella {

namespace {

// With kPlotRadius 1.5 these radii are 1.125, 1.35 and 1.425: arrow tips end inside the axis
// labels, which sit inside the rotation arc.
constexpr double kArrowRadius = 0.75 * kPlotRadius;
constexpr double kLabelRadius = 0.9 * kPlotRadius;
constexpr double kArcRadius = 0.95 * kPlotRadius;

PlotArrow ArrowAt(const PlotOrientation& o, double angle, const std::string& label) {
  PlotArrow a;
  a.tip = PointAt(kArrowRadius, ScreenDegrees(o, angle));
  a.label = label;
  a.placement = PlacementFor(a.tip);
  return a;
}

}  // namespace

PlotOrientation OrientationOf(const Project& m) {
  PlotOrientation o;
  const int tach = m.TachChannel;
  // A tach channel outside 1..kChannels keeps the defaults: T = 0, s = -1, and an empty name.
  if (tach < 1 || tach > kChannels) return o;
  const auto& c = m.ProjectSetup.Channels;
  o.tachDegrees = c.SensorAngle[tach];
  // Only RotationDir 1 counts as clockwise; any other stored value gives -1.
  o.sense = c.RotationDir[tach] == 1 ? 1 : -1;
  o.tachName = Trim(c.ChannelName[tach].str());
  return o;
}

double ScreenDegrees(const PlotOrientation& o, double angle) {
  // Example: T = 30, s = +1 and angle 45 give 165 screen degrees; s = -1 gives 75. With T = 0,
  // weight angle 0 points straight up.
  return o.tachDegrees + 90.0 + o.sense * angle;
}

PlotPoint PointAt(double radius, double screenDegrees) {
  const double r = screenDegrees * kPi / 180.0;
  return {radius * std::cos(r), radius * std::sin(r)};
}

LabelPlacement PlacementFor(PlotPoint tip) {
  // The text runs from the tip towards the vertical axis, so it stays
  // inside the plot, and away from the horizontal axis, clear of the line.
  // A small dead band keeps a tip on an axis from flipping with rounding.
  if (std::fabs(tip.x) < 0.3 * kPlotRadius) return {true, tip.y < 0};
  // Example: tip (1.0, -0.5) is outside the band, so right = false (the text runs left, towards
  // the vertical axis) and above = false. Tip (0.2, 1.0) is inside the band and gets right = true
  // and above = false, so its text runs down towards the centre.
  return {tip.x < 1e-4, tip.y >= -1e-4};
}

PolarFrame BuildPolarFrame(const Project& m) {
  const PlotOrientation o = OrientationOf(m);
  PolarFrame f;
  for (int i = 0; i < 4; ++i) {
    auto& label = f.labels[static_cast<std::size_t>(i)];
    // This is ScreenDegrees for weight angle i·90, so label 0 (the tach name) marks angle 0 and
    // the others mark 90, 180 and 270.
    label.at = PointAt(kLabelRadius, o.tachDegrees + 90.0 + o.sense * i * 90.0);
    label.text = i == 0 ? o.tachName : FormatPattern(i * 90, "##0");
    label.placement = PlacementFor(label.at);
  }
  // Clockwise: the arc runs from 100 down to 80 degrees and the head points
  // at 80; counter-clockwise the other way.
  const bool cw = o.sense == 1;
  const double from = cw ? 100.0 : 80.0, to = cw ? 80.0 : 100.0;
  // The 21 points are 1 degree apart and include both ends of the 20-degree arc.
  for (int i = 0; i <= 20; ++i)
    f.rotationArc.push_back(PointAt(kArcRadius, from + (to - from) * i / 20.0));
  // Both barbs sit 5 degrees back from the head, towards the start of the arc, one just outside
  // the arc radius and one just inside it.
  const double barb = cw ? 85.0 : 95.0;
  f.arrowHead = {PointAt(0.96 * kPlotRadius, barb), PointAt(kArcRadius, to),
                 PointAt(0.94 * kPlotRadius, barb)};
  return f;
}

std::vector<PlotArrow> WeightArrows(const Project& m, int plane) {
  const PlotOrientation o = OrientationOf(m);
  const auto& tw = m.RunData.TrialWeights[plane];
  std::vector<PlotArrow> arrows;
  for (std::size_t e = 0; e < tw.Weight.size(); ++e)
    if (tw.Weight[e] > 0)
      arrows.push_back(ArrowAt(o, tw.Angle[e], " " + FormatMagnitude(tw.Weight[e]) + " "));
  return arrows;
}

std::vector<PlotArrow> CorrectionArrows(const Project& m, const BalanceSolution& s) {
  const PlotOrientation o = OrientationOf(m);
  std::vector<PlotArrow> arrows;
  // The plane count is clamped, so a PlaneCount of 0 still yields the arrows of plane 1.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  for (int p = 1; p <= planes; ++p) {
    const std::string prefix = " (" + std::to_string(p) + "): ";
    // A split plane gives two arrows carrying the same plane prefix.
    if (ShowsSplit(m, s, p)) {
      arrows.push_back(
          ArrowAt(o, s.SplitLow[p].deg, prefix + FormatMagnitude(s.SplitLow[p].mag) + " "));
      arrows.push_back(
          ArrowAt(o, s.SplitHigh[p].deg, prefix + FormatMagnitude(s.SplitHigh[p].mag) + " "));
    } else {
      arrows.push_back(
          ArrowAt(o, s.Corrections[p].deg, prefix + FormatMagnitude(s.Corrections[p].mag) + " "));
    }
  }
  return arrows;
}

}  // namespace orvella
