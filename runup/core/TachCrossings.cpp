#include "runup/core/TachCrossings.h"

#include <algorithm>
#include <cmath>

namespace orvella::runup {

double CrossingBetween(double p, double a, double b, double q, double level) {
  if (b == a) return 0;
  double u = std::clamp((level - a) / (b - a), 0.0, 1.0);
  const bool up = p <= a && a <= b && b <= q;
  const bool down = p >= a && a >= b && b >= q;
  if (!up && !down) return u;
  // Lagrange cubic through (-1,p) (0,a) (1,b) (2,q), Newton from the linear guess.
  const auto f = [&](double x) {
    return -p * x * (x - 1) * (x - 2) / 6 + a * (x + 1) * (x - 1) * (x - 2) / 2 -
           b * (x + 1) * x * (x - 2) / 2 + q * (x + 1) * x * (x - 1) / 6;
  };
  const auto df = [&](double x) {
    return -p * (3 * x * x - 6 * x + 2) / 6 + a * (3 * x * x - 4 * x - 1) / 2 -
           b * (3 * x * x - 2 * x - 2) / 2 + q * (3 * x * x - 1) / 6;
  };
  double x = u;
  for (int i = 0; i < 6; ++i) {
    const double d = df(x);
    if (d == 0 || !std::isfinite(d)) return u;
    const double step = (f(x) - level) / d;
    x -= step;
    if (std::fabs(step) < 1e-12) break;
  }
  // A cubic that leaves the interval is no better than the line.
  if (!(x >= 0 && x <= 1)) return u;
  return x;
}

TachCrossingFinder::TachCrossingFinder(CrossingSettings settings) : settings_(settings) {
  settings_.pulsesPerRev = std::max(settings_.pulsesPerRev, 1);
  settings_.hysteresis = std::max(settings_.hysteresis, 0.0);
  effectiveLevel_ = settings_.level;
}

void TachCrossingFinder::Reset() {
  seen_ = 0;
  next_ = -1;
  armed_ = false;
  pulse_ = 0;
  meanKnown_ = false;
  mean_ = 0;
}

void TachCrossingFinder::Find(std::span<const float> tach, std::int64_t firstSample,
                              std::vector<double>& out) {
  if (tach.empty()) return;
  if (next_ >= 0 && firstSample != next_) Reset();
  if (settings_.relativeToMean) {
    double sum = 0;
    for (float v : tach) sum += v;
    const double blockMean = sum / static_cast<double>(tach.size());
    // A running mean over about a second's worth of blocks: a pulse more or
    // less in one block does not move the level.
    if (!meanKnown_) {
      mean_ = blockMean;
      meanKnown_ = true;
    } else {
      mean_ += 0.1 * (blockMean - mean_);
    }
    effectiveLevel_ = settings_.level + mean_;
  }
  for (std::size_t k = 0; k < tach.size(); ++k)
    Sample(tach[k], firstSample + static_cast<std::int64_t>(k), out);
  next_ = firstSample + static_cast<std::int64_t>(tach.size());
}

void TachCrossingFinder::Sample(double y, std::int64_t index, std::vector<double>& out) {
  // The crossing between samples index-2 and index-1, seen with the samples
  // either side of it. Values are turned so that the slope that fires rises.
  if (seen_ >= 3) {
    const double sign = settings_.rising ? 1.0 : -1.0;
    const double level = sign * effectiveLevel_;
    const double a = sign * y_[1];
    const double b = sign * y_[2];
    if (a < level - settings_.hysteresis) armed_ = true;
    if (armed_ && a < level && b >= level) {
      const double u = CrossingBetween(sign * y_[0], a, b, sign * y, level);
      armed_ = false;
      if (pulse_ == 0) out.push_back(static_cast<double>(index - 2) + u);
      pulse_ = (pulse_ + 1) % settings_.pulsesPerRev;
    }
  }
  y_[0] = y_[1];
  y_[1] = y_[2];
  y_[2] = y;
  ++seen_;
}

}  // namespace orvella::runup
