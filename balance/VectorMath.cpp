/*
 * Implements the plane-vector arithmetic. Each operation widens its float inputs to double,
 * computes, and passes every component through Checked, so a result too large for float becomes an
 * ArithmeticFailure rather than an infinity passed on.
 */
#include "balance/VectorMath.h"

#include <cmath>

#include "model/Units.h"

namespace orvella {

namespace {

// The value is rounded before the test, so a finite double beyond the float range (1e39) counts as
// overflow.
float Checked(double v) {
  const auto f = static_cast<float>(v);
  if (!std::isfinite(f)) throw ArithmeticFailure();
  return f;
}

}  // namespace

RectVec PolarToRect(float mag, float degrees) {
  const auto r = static_cast<float>(degrees * kPi / 180.0);
  return {Checked(mag * std::cos(static_cast<double>(r))),
          Checked(mag * std::sin(static_cast<double>(r)))};
}

PolarVec RectToPolar(float x, float y) {
  const double dx = x, dy = y;
  const double mag = std::sqrt(dx * dx + dy * dy);
  double angle;
  // Kept apart because atan(dy/dx) would divide by zero; y >= 0 takes in y == 0, which gives the
  // zero vector its 90 degrees.
  if (x == 0) {
    angle = y >= 0 ? 90 : 270;
  } else {
    angle = std::atan(dy / dx) * 180.0 / kPi;
    // atan only covers (-90, 90): (-1, 1) gives -45, then 135.
    if (x < 0) angle += 180;
  }
  // (1, -1): -45 becomes 315.
  if (angle < 0) angle += 360;
  float deg = static_cast<float>(angle) + 0.0f;  // + 0 turns -0 into 0
  if (deg >= 360.0f) deg = 0;                    // 359.99999997 rounds to 360 in 32 bits
  return {Checked(mag), deg};
}

RectVec CplxSub(RectVec a, RectVec b) {
  return {Checked(static_cast<double>(a.x) - b.x), Checked(static_cast<double>(a.y) - b.y)};
}

RectVec CplxMul(RectVec a, RectVec b) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  return {Checked(ax * bx - ay * by), Checked(ax * by + ay * bx)};
}

RectVec CplxDiv(RectVec a, RectVec b) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  // The test is on the rounded float, so a denominator below float range (bx = 1e-30) rounds to 0
  // and reports division by zero.
  const float d = Checked(bx * bx + by * by);
  if (d == 0) throw ArithmeticFailure(ArithmeticFailure::kDivisionByZero);
  return {Checked((ax * bx + ay * by) / d), Checked((ay * bx - ax * by) / d)};
}

RectVec CplxRecip(RectVec a) {
  const double ax = a.x, ay = a.y;
  const float d = Checked(ax * ax + ay * ay);
  if (d == 0) throw ArithmeticFailure(ArithmeticFailure::kDivisionByZero);
  return {Checked(ax / d), Checked(-ay / d)};
}

float Opposite(float degrees, bool inclusive) {
  // 200 gives 20, 10 gives 190.
  if (degrees < 180) return degrees + 180;
  if (degrees > 180) return degrees - 180;
  return inclusive ? 360.0f : 0.0f;
}

RectVec VectorSumRect(std::span<const float> masses, std::span<const float> degrees) {
  float x = 0, y = 0;
  // Pairs beyond the shorter span are ignored.
  for (std::size_t i = 0; i < masses.size() && i < degrees.size(); ++i) {
    const double r = degrees[i] * kPi / 180.0;
    x = Checked(x + masses[i] * std::cos(r));
    y = Checked(y + masses[i] * std::sin(r));
  }
  return {x, y};
}

PolarVec VectorSum(std::span<const float> masses, std::span<const float> degrees) {
  return RectToPolar(VectorSumRect(masses, degrees));
}

std::string AngleText(float degrees) {
  return FormatPattern(degrees, "000") + "\u00B0";
}

std::string VectorText(PolarVec v) {
  return FormatMagnitude(v.mag) + " @ " + AngleText(v.deg);
}

}  // namespace orvella
