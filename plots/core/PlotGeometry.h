// The rules behind the live plots that need no model: grid divisions, label
// placement, the axis-limit editor's choice of axis end, the scale-button
// cycle, logarithmic limits and the interaction modes of the modifier keys.
//
// Label alignments are the graph component's values 0..8. Each names the
// point of the text box that sits on the label's anchor: 0 left-middle,
// 1 right-middle, 2 centre, 3 top-left, 4 top-right, 5 top-centre,
// 6 bottom-left, 7 bottom-right, 8 bottom-centre (so a label of alignment 6
// stands above and to the right of its anchor). The Qt side maps them onto
// QCustomPlot's position alignment one to one.
#pragma once

#include <string>
#include <vector>

namespace orvella::plotcore {

struct Point {
  double x = 0;
  double y = 0;
};

struct Range {
  double min = 0;
  double max = 0;
  bool operator==(const Range&) const = default;
};

struct Axes {
  Range x;
  Range y;
  bool operator==(const Axes&) const = default;
};

// Alignment values of the graph component's labels.
enum Alignment : int {
  kAlignLeft = 0,
  kAlignRight = 1,
  kAlignCenter = 2,
  kAlignTopLeft = 3,
  kAlignTopRight = 4,
  kAlignTopCenter = 5,
  kAlignBottomLeft = 6,
  kAlignBottomRight = 7,
  kAlignBottomCenter = 8,
};

// The graph component's interaction modes that the plots use.
enum TrackMode : int {
  kTrackNone = 0,        // plot-area events only
  kTrackDragCursor = 2,  // a cursor follows the mouse
  kTrackZoomPoint = 6,   // Ctrl+Alt: left click zooms in, right click out
  kTrackZoomRect = 7,    // Ctrl: drag a rectangle to zoom into
  kTrackPan = 8,         // Alt: drag the plot area
};

enum Modifier : int { kShift = 1, kCtrl = 2, kAlt = 4 };

// A tidy grid step near span / count: 1, 2, 5 or 10 times a power of ten.
double NiceDivision(double span, int count);

// Rounds to the nearest integer, halves to the even neighbour.
long RoundEven(double v);

// The point at radius r and angle degrees (counter-clockwise from +X).
Point PolarPoint(double r, double degrees);

// A circle of radius r through points at 0, 360 / (points - 1) .. 360
// degrees; the grid is drawn through 97 (every 3.75 degrees), which looks
// round at any plot size where 25 points show as a polygon.
std::vector<Point> GridCircle(double r, int points = 97);

// The rotation arrow's 24 points: an arc near the top of the polar plot of
// axis maximum xmax with its head on the side the rotor turns to.
std::vector<Point> RotationArrow(double xmax, bool clockwise);

// Black or white, whichever reads on a background of colour bgr
// (0x00BBGGRR): white on colours darker than middle grey by their
// perceived brightness (0.299 R + 0.587 G + 0.114 B), black otherwise.
long ContrastingTextColour(long bgr);

// The marker of a channel at (x, y): left/right/centre by the sign of x and
// middle/top/bottom by the sign of y, with a dead band of 0.0001.
int MarkerAlignment(double x, double y);

// A run label stands outside its point, away from the origin.
int RunLabelAlignment(double x, double y);

// A box on the screen in pixels, y growing downwards.
struct PixelBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool Overlaps(const PixelBox& o) const;
};
// Where a text of width x height stands with its alignment's point on
// (x, y): on the other side of the anchor where it would run out of the
// area, as the plots draw their labels.
PixelBox TextBoxAt(double x, double y, double width, double height, int alignment,
                   const PixelBox& area);
// A label to place: its anchor and text size in pixels, its alignment.
struct PixelLabel {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  int alignment = kAlignCenter;
};
// Places labels in order so that none covers a fixed box (the polar plot's
// channel markers) or a label placed before it. A label keeps its anchor
// where it is clear; else its anchor moves by the least distance that
// clears it inside the area, towards the side its text stands on (up for a
// text above its anchor), or the other way where that side has no room.
// Returns each label's move in pixels, down positive; a label that nothing
// clears stays (0).
std::vector<double> SpreadLabels(const std::vector<PixelBox>& fixed,
                                 const std::vector<PixelLabel>& labels, const PixelBox& area);
// A cursor label from the cursor's place in the plot (0..1 of each span).
int CursorLabelAlignment(bool spectrum, double rx, double ry);

// Place of a value between the axis ends, 0 at the minimum and 1 at the
// maximum; 0 for an empty span.
double Fraction(double v, const Range& r);

// The next scale mode: 1 Instrument, 2 Auto, 3 User, then 1 again.
int NextScaleMode(int mode);

// The axis end the axis-limit editor edits when the plot is pressed at
// (rx, ry) on or beyond its axes; caption and tool tip of the editor.
struct AxisLimitChoice {
  bool inside = false;  // a press inside the plot area edits nothing
  int axis = 0;         // 1 X, 2 Y
  int end = 0;          // 1 minimum, 2 maximum
  std::string caption;
  std::string toolTip;
  // Where the editor appears: 1 the plot's top-left corner, 2 its left edge
  // 480 twips above the bottom, 3 its bottom edge 480 twips from the left,
  // 4 its bottom-right corner.
  int place = 0;
};
AxisLimitChoice ChooseAxisLimit(double rx, double ry);

// The leading number of a text, as typed into the editor; 0 when there is
// none ("3 mils" reads 3, "abc" 0).
double LeadingNumber(const std::string& text);

// The interaction mode for a modifier mask (kShift | kCtrl | kAlt), or -1 when
// the mask changes nothing.
int TrackModeOfModifiers(int mask);

// True when the mode's result is captured as user limits when the key goes up.
bool CapturesUserLimits(int mode);

// The spectrum's Y axis after "Log Scale" turned logarithmic (on = true) or
// linear: a logarithmic axis never gets a limit at or below 0.
Range LogScaleLimits(Range y, bool on, double rangeHigh);

// Widens the smaller of two spans about its centre so both axes show the
// same scale (the polar plot is square).
Axes EqualSpans(Axes a);

}  // namespace orvella::plotcore
