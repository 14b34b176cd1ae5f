// What the polar plots of the trial weights and solution windows draw, in
// plot coordinates (both axes -1.5..1.5, y up, screen angles counted
// counter-clockwise from the right). Weight angles are turned onto the
// screen by the tach sensor's angle T and the direction of rotation s:
// screen angle = T + 90 + s * angle, s = +1 for clockwise rotation.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "model/Project.h"

namespace orvella {

constexpr double kPlotRadius = 1.5;

struct PlotPoint {
  double x = 0;
  double y = 0;
};

// Where a label sits relative to its anchor: to the right of it (the text
// starts at the anchor) or to the left, above or below.
struct LabelPlacement {
  bool right = true;
  bool above = true;
};

struct PlotLabel {
  PlotPoint at;
  std::string text;
  LabelPlacement placement;
};

// A line from the centre to `tip`, with its label at the tip.
struct PlotArrow {
  PlotPoint tip;
  std::string label;
  LabelPlacement placement;
};

struct PlotOrientation {
  double tachDegrees = 0;  // T, the tach channel's SensorAngle
  int sense = -1;          // s: +1 clockwise, -1 counter-clockwise
  std::string tachName;    // trimmed
};

// The fixed parts of both plots: the tach and 90/180/270 labels and the
// rotation arrow near the top.
struct PolarFrame {
  std::array<PlotLabel, 4> labels;
  std::vector<PlotPoint> rotationArc;  // 21 points
  std::array<PlotPoint, 3> arrowHead;  // outer barb, arc end, inner barb
};

PlotOrientation OrientationOf(const Project& m);
double ScreenDegrees(const PlotOrientation& o, double angle);
PlotPoint PointAt(double radius, double screenDegrees);
// The quadrant of a point decides where its label goes: towards the
// vertical axis (inside the plot) and away from the horizontal one, clear
// of the line; a point near the vertical axis gets its label to its right
// and towards the centre, clear of the labels at the top and bottom.
LabelPlacement PlacementFor(PlotPoint tip);

PolarFrame BuildPolarFrame(const Project& m);

// One arrow per entry of the plane with a weight above 0, at 0.75 R,
// labelled " weight ". Their length shows direction only.
std::vector<PlotArrow> WeightArrows(const Project& m, int plane);

// Per plane, the correction (one arrow) or, where it was split onto fixed
// locations, the two location masses, each labelled " (p): mass ".
std::vector<PlotArrow> CorrectionArrows(const Project& m, const BalanceSolution& s);

}  // namespace orvella
