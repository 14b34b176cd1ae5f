/*
 * Tests the vector helpers: conversion between rectangular and polar forms, with angles in degrees
 * kept within 0 to below 360, and complex arithmetic on RectVec. They also cover failures thrown
 * as ArithmeticFailure carrying a number and a description, opposite angles, the vector sum of
 * weights, and display text.
 */
#include "balance/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella {
namespace {

TEST(VectorMath, RectToPolarQuadrantsAndAxes) {
  struct Case {
    float x, y, mag, deg;
  };
  // The zero vector reports 90 degrees, and a y of negative zero gives 0 rather than 360; the
  // signbit check rejects any angle of -0.
  const Case cases[] = {{0, 0, 0, 90},    {0, -2, 2, 270},
                        {-3, 0, 3, 180},  {1, -1, std::sqrt(2.0f), 315},
                        {1, -0.0f, 1, 0}, {-1, -1, std::sqrt(2.0f), 225}};
  for (const auto& c : cases) {
    const PolarVec p = RectToPolar(c.x, c.y);
    EXPECT_FLOAT_EQ(p.mag, c.mag) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.deg, c.deg) << c.x << "," << c.y;
    EXPECT_FALSE(std::signbit(p.deg));
  }
}

TEST(VectorMath, RectToPolarNeverReturns360) {
  // A tiny negative imaginary part gives 360 - 1e-9 degrees, 360 in 32 bits.
  const PolarVec p = RectToPolar(1.0f, -1e-11f);
  EXPECT_EQ(p.deg, 0.0f);
}

TEST(VectorMath, PolarToRectUsesAngleHeldIn32Bits) {
  // 90 degrees turned into float radians is not exactly pi/2, so x comes out tiny but not zero.
  const RectVec r = PolarToRect(2, 90);
  EXPECT_NE(r.x, 0.0f);
  EXPECT_NEAR(r.x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(r.y, 2.0f);
}

TEST(VectorMath, ComplexOperations) {
  const RectVec a{3, 4}, b{1, -2};
  const RectVec d = CplxDiv(a, b);  // (3+4i)/(1-2i) = -1 + 2i
  EXPECT_FLOAT_EQ(d.x, -1);
  EXPECT_FLOAT_EQ(d.y, 2);
  const RectVec m = CplxMul(d, b);
  EXPECT_FLOAT_EQ(m.x, 3);
  EXPECT_FLOAT_EQ(m.y, 4);
  // 1 / 2i = -0.5i, so only y is nonzero.
  const RectVec r = CplxRecip({0, 2});
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, -0.5);
  const RectVec s = CplxSub(a, b);
  EXPECT_FLOAT_EQ(s.x, 2);
  EXPECT_FLOAT_EQ(s.y, 6);
}

TEST(VectorMath, ZeroDenominatorAndOverflowAreFailures) {
  EXPECT_THROW(CplxDiv({1, 1}, {0, 0}), ArithmeticFailure);
  EXPECT_THROW(CplxRecip({0, 0}), ArithmeticFailure);
  // 3e38 times 10 is past the largest float, about 3.4e38.
  EXPECT_THROW(CplxMul({3e38f, 0}, {10, 0}), ArithmeticFailure);
  // The solution reports the failure by number and description.
  try {
    CplxDiv({1, 1}, {0, 0});
  } catch (const ArithmeticFailure& e) {
    EXPECT_EQ(e.number, 11);
    EXPECT_STREQ(e.what(), "Division by zero");
  }
  try {
    CplxMul({3e38f, 0}, {10, 0});
  } catch (const ArithmeticFailure& e) {
    EXPECT_EQ(e.number, 6);
    EXPECT_STREQ(e.what(), "Overflow");
  }
}

TEST(VectorMath, Opposite) {
  // The flag chooses whether a result on the full circle is written 360 or 0; 350 + 180 wraps to
  // 170.
  EXPECT_EQ(Opposite(180, true), 360);
  EXPECT_EQ(Opposite(180, false), 0);
  EXPECT_EQ(Opposite(0, false), 180);
  EXPECT_EQ(Opposite(350, true), 170);
}

TEST(VectorMath, VectorSumOfWeights) {
  // 10 at 0 and 10 at 90 add to sqrt(200), about 14.14, at 45; the zero weight adds nothing.
  const float w[] = {10, 10, 0};
  const float a[] = {0, 90, 45};
  const PolarVec p = VectorSum(w, a);
  EXPECT_NEAR(p.mag, std::sqrt(200.0f), 1e-4);
  EXPECT_NEAR(p.deg, 45, 1e-4);
}

TEST(VectorMath, DisplayForm) {
  // The angle is rounded to the nearest degree and padded to three digits, so 359.6 shows as 360,
  // not 000.
  EXPECT_EQ(VectorText({12.5f, 45}), "12.50 @ 045\u00B0");
  EXPECT_EQ(AngleText(359.6f), "360\u00B0");
  EXPECT_EQ(AngleText(0.4f), "000\u00B0");
  EXPECT_EQ(AngleText(5.4f), "005\u00B0");
}

}  // namespace
}  // namespace orvella
