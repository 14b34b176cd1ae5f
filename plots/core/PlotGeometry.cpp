/*
 * Model-free rules for the live plots, each a pure function of its arguments. PolarPoint underlies
 * GridCircle and RotationArrow. TextBoxAt places one label box with the same flip-at-the-edge rule
 * the drawn labels use. SpreadLabels calls it against a growing list of taken boxes, so each label
 * avoids the fixed boxes and every label placed before it. The remaining functions map a pointer
 * place, modifier mask or scale mode onto the display choice it selects.
 */
#include "plots/core/PlotGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "model/Units.h"

namespace orvella::plotcore {

namespace {
constexpr double kRadiansPerDegree = 3.14159265358979 / 180.0;
constexpr double kDeadBand = 0.0001;
}  // namespace

long RoundEven(double v) {
  return static_cast<long>(std::nearbyint(v));  // the default rounding is to even
}

double NiceDivision(double span, int count) {
  double q = span / count;
  if (!(q > 0) || !std::isfinite(q)) return 1;  // no span: any step will do
  int e = 0;
  // The mantissa q ends in [1, 10] and e counts the powers of ten taken out; a q of exactly 1
  // becomes 10 with e = -1.
  if (q <= 1) {
    while (q <= 1) q *= 10, --e;
  } else if (q >= 10) {
    while (q >= 10) q /= 10, ++e;
  }
  const long m = RoundEven(q);
  // Example: span 37 over 5 gives q 7.4, m 7, step 10; span 0.3 over 4 gives q 0.075, scaled to
  // 7.5 with e = -2, rounded to 8, step 0.1.
  const double unit = m <= 1 ? 1 : m == 2 ? 2 : m <= 5 ? 5 : 10;
  return std::pow(10.0, e) * unit;
}

Point PolarPoint(double r, double degrees) {
  return {r * std::cos(degrees * kRadiansPerDegree), r * std::sin(degrees * kRadiansPerDegree)};
}

std::vector<Point> GridCircle(double r, int points) {
  std::vector<Point> circle;
  // The last point repeats the first, so the outline closes; five or fewer points still get 4
  // steps, which draws a square.
  const int steps = std::max(points - 1, 4);
  circle.reserve(static_cast<std::size_t>(steps + 1));
  for (int k = 0; k <= steps; ++k) circle.push_back(PolarPoint(r, 360.0 * k / steps));
  return circle;
}

std::vector<Point> RotationArrow(double xmax, bool clockwise) {
  std::vector<Point> points;
  points.reserve(24);
  // One arc point per degree at 0.9 xmax, from 100 down to 80 degrees when clockwise and the other
  // way otherwise, so points[20] is the arc end where the head sits.
  for (int k = 0; k <= 20; ++k)
    points.push_back(PolarPoint(0.9 * xmax, clockwise ? 100.0 - k : 80.0 + k));
  const double head = clockwise ? 85.0 : 95.0;
  // The head is a V: a barb just outside the arc 5 degrees back from the end, the arc end again,
  // then a barb just inside at the same angle.
  points.push_back(PolarPoint(0.91 * xmax, head));
  points.push_back(points[20]);
  points.push_back(PolarPoint(0.89 * xmax, head));
  return points;
}

long ContrastingTextColour(long bgr) {
  // The weights sum to 1000, so 128000 is a brightness of 128 out of 255; pure blue scores 114 x
  // 255 = 29070 and gets white text.
  const long r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return 299 * r + 587 * g + 114 * b < 128000 ? 0xFFFFFF : 0x000000;
}

int MarkerAlignment(double x, double y) {
  // 3 row + column is the Alignment value itself: row 0 is the middle group, 1 the top group, 2
  // the bottom group. Example: (-0.5, 0.5) gives 3, top-left, so the text hangs below and to the
  // right of the marker, towards the origin.
  const int column = x < -kDeadBand ? 0 : x > kDeadBand ? 1 : 2;
  const int row = std::fabs(y) <= kDeadBand ? 0 : y > kDeadBand ? 1 : 2;
  return 3 * row + column;
}

int RunLabelAlignment(double x, double y) {
  if (x >= 0) return y >= 0 ? kAlignBottomLeft : kAlignTopLeft;
  return y >= 0 ? kAlignBottomRight : kAlignTopRight;
}

bool PixelBox::Overlaps(const PixelBox& o) const {
  return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
}

PixelBox TextBoxAt(double x, double y, double width, double height, int alignment,
                   const PixelBox& area) {
  const bool left =
      alignment == kAlignLeft || alignment == kAlignTopLeft || alignment == kAlignBottomLeft;
  const bool right =
      alignment == kAlignRight || alignment == kAlignTopRight || alignment == kAlignBottomRight;
  const bool top =
      alignment == kAlignTopLeft || alignment == kAlignTopRight || alignment == kAlignTopCenter;
  const bool bottom = alignment == kAlignBottomLeft || alignment == kAlignBottomRight ||
                      alignment == kAlignBottomCenter;
  PixelBox b{0, 0, width, height};
  // Example: left alignment, anchor x 390, width 30, area right 400: 420 would pass the edge, so
  // the box spans 360..390 instead. Centred alignments never flip.
  if (left)
    b.left = x + width > area.right() ? x - width : x;
  else if (right)
    b.left = x - width < area.left ? x : x - width;
  else
    b.left = x - width / 2;
  if (top)
    b.top = y + height > area.bottom() ? y - height : y;
  else if (bottom)
    b.top = y - height < area.top ? y : y - height;
  else
    b.top = y - height / 2;
  return b;
}

std::vector<double> SpreadLabels(const std::vector<PixelBox>& fixed,
                                 const std::vector<PixelLabel>& labels, const PixelBox& area) {
  std::vector<double> moves(labels.size(), 0.0);
  std::vector<PixelBox> taken = fixed;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const PixelLabel& l = labels[i];
    const auto boxAt = [&](double dy) {
      return TextBoxAt(l.x, l.y + dy, l.width, l.height, l.alignment, area);
    };
    const auto clear = [&](double dy) {
      const PixelBox b = boxAt(dy);
      // The unmoved place passes even when it sticks out of the area; a moved one must stay inside
      // it vertically.
      if (dy != 0 && (b.top < area.top || b.bottom() > area.bottom())) return false;
      for (const PixelBox& t : taken)
        if (b.Overlaps(t)) return false;
      return true;
    };
    // Up first for a text that stands above its anchor.
    const bool upFirst = l.alignment == kAlignBottomLeft || l.alignment == kAlignBottomRight ||
                         l.alignment == kAlignBottomCenter;
    double move = 0;
    bool found = clear(0);
    // Whole pixels, out to the height of the area: away from the anchor on
    // the text's side, else on the other.
    for (const double sign : {upFirst ? -1.0 : 1.0, upFirst ? 1.0 : -1.0}) {
      for (double d = 1; !found && d <= area.height; ++d) {
        if (clear(sign * d)) {
          move = sign * d;
          found = true;
        }
      }
    }
    moves[i] = move;
    // A label that nothing clears still claims its unmoved box, so later labels avoid it.
    taken.push_back(boxAt(move));
  }
  return moves;
}

int CursorLabelAlignment(bool spectrum, double rx, double ry) {
  // Left-half cursors get text to their right. A cursor in the lower half has its label above it
  // on the spectrum and below it on the time plot.
  const bool low = ry < 0.5;
  if (rx < 0.5) {
    if (spectrum) return low ? kAlignBottomLeft : kAlignTopLeft;
    return low ? kAlignTopLeft : kAlignBottomLeft;
  }
  if (spectrum) return low ? kAlignBottomRight : kAlignTopRight;
  return low ? kAlignTopRight : kAlignBottomRight;
}

double Fraction(double v, const Range& r) {
  const double span = r.max - r.min;
  return span != 0 ? (v - r.min) / span : 0;
}

int NextScaleMode(int mode) {
  return mode >= 3 || mode < 1 ? 1 : mode + 1;
}

AxisLimitChoice ChooseAxisLimit(double rx, double ry) {
  AxisLimitChoice c;
  // A press beyond the right or top edge still counts as inside. Left of the area edits Y, with
  // its upper half picking the maximum. Below the area edits X, with its left half picking the
  // minimum. The bottom-left corner picks the Y minimum.
  if (rx > 0 && ry > 0) {
    c.inside = true;
  } else if (rx <= 0 && ry >= 0.5) {
    c = {false, 2, 2, "Y Axis Maximum", "Y Axis Maximum Value", 1};
  } else if (rx <= 0) {
    c = {false, 2, 1, "Y Axis Minimum", "Y Axis Minimum Value", 2};
  } else if (rx < 0.5) {
    c = {false, 1, 1, "X Axis Minimum", "X Axis Minimum Value", 3};
  } else {
    c = {false, 1, 2, "X Axis Maximum", "X Axis Maximum Value", 4};
  }
  return c;
}

double LeadingNumber(const std::string& text) {
  const double v = orvella::LeadingNumber(text);
  return std::isfinite(v) ? v : 0;
}

int TrackModeOfModifiers(int mask) {
  // The mask must match exactly: Shift with Ctrl returns -1.
  switch (mask) {
    case kShift:
      return kTrackDragCursor;
    case kCtrl:
      return kTrackZoomRect;
    case kAlt:
      return kTrackPan;
    case kCtrl | kAlt:
      return kTrackZoomPoint;
    default:
      return -1;
  }
}

bool CapturesUserLimits(int mode) {
  return mode == kTrackZoomPoint || mode == kTrackZoomRect || mode == kTrackPan;
}

Range LogScaleLimits(Range y, bool on, double rangeHigh) {
  if (on) {
    // The maximum first, so a minimum taken from it is positive too.
    if (y.max <= 0) y.max = rangeHigh > 0 ? rangeHigh : 1;
    // Example: y {-2, 0} turned on with rangeHigh 0 becomes {0.0000001, 1}.
    if (y.min <= 0) y.min = y.max * 0.0000001;
  } else if (y.min < 0) {
    y.min = 0;
  }
  return y;
}

Axes EqualSpans(Axes a) {
  const double sx = a.x.max - a.x.min, sy = a.y.max - a.y.min;
  // Example: x {0, 10} and y {0, 4} give y {-3, 7}, a span of 10 about its centre 2.
  if (sx > sy) {
    const double c = (a.y.max + a.y.min) / 2;
    a.y = {c - sx / 2, c + sx / 2};
  } else if (sy > sx) {
    const double c = (a.x.max + a.x.min) / 2;
    a.x = {c - sy / 2, c + sy / 2};
  }
  return a;
}

}  // namespace orvella::plotcore
