// Plane vectors of the balancing procedure: readings, weights, coefficients
// and results, in polar form (magnitude at an angle in degrees) for people
// and in rectangular form for the computation. Every result is a 32-bit
// float; each operation computes in 64 bits and rounds its result.
#pragma once

#include <span>
#include <stdexcept>
#include <string>

namespace orvella {

constexpr double kPi = 3.14159265358979;

struct PolarVec {
  float mag = 0;
  float deg = 0;
};

struct RectVec {
  float x = 0;
  float y = 0;
};

// A zero denominator or an overflow in the complex arithmetic. The balance
// solution catches it at its entry and reports it to the operator as the
// failure's number and description (" 11 Division by zero").
struct ArithmeticFailure : std::runtime_error {
  static constexpr int kOverflow = 6;
  static constexpr int kDivisionByZero = 11;
  explicit ArithmeticFailure(int failureNumber = kOverflow)
      : std::runtime_error(failureNumber == kDivisionByZero ? "Division by zero" : "Overflow"),
        number(failureNumber) {}
  int number;
};

RectVec PolarToRect(float mag, float degrees);
inline RectVec PolarToRect(PolarVec p) {
  return PolarToRect(p.mag, p.deg);
}
// Angle in [0, 360); the zero vector gives magnitude 0 at 90 degrees.
PolarVec RectToPolar(float x, float y);
inline PolarVec RectToPolar(RectVec r) {
  return RectToPolar(r.x, r.y);
}
RectVec CplxSub(RectVec a, RectVec b);
RectVec CplxMul(RectVec a, RectVec b);
RectVec CplxDiv(RectVec a, RectVec b);
RectVec CplxRecip(RectVec a);
// The angle turned by 180 degrees; exactly 180 gives 360 when inclusive, else 0.
float Opposite(float degrees, bool inclusive);
// The vector sum of several weights (mass, angle), real and imaginary parts
// rounded to 32 bits after each addition.
RectVec VectorSumRect(std::span<const float> masses, std::span<const float> degrees);
PolarVec VectorSum(std::span<const float> masses, std::span<const float> degrees);
// "12.50 @ 045°": the magnitude format of measured values, the angle rounded
// to whole degrees with at least three digits, and the degree sign.
std::string VectorText(PolarVec v);
std::string AngleText(float degrees);

}  // namespace orvella
