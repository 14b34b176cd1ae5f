/*
 * Tracks orders one revolution at a time. OnBlock appends each block's samples to per-channel held
 * buffers and queues its tach marks. Once four marks are queued and the samples past the third are
 * held, TrackRevolution integrates the revolution between the middle two marks into sums_. A
 * finished point is pushed to done_, which TakePoints hands over. Restart drops all held data on a
 * stream gap or a rate change, while ClearPoint drops only the point being summed. ToDisplay turns
 * a tracked value into a shown amplitude and phase.
 */
#include "runup/core/OrderTracker.h"

#include <algorithm>
#include <cmath>

namespace orvella::runup {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

OrderTracker::OrderTracker(std::size_t channels, TrackerSettings settings)
    : channels_(channels), settings_(std::move(settings)) {
  // A zero, negative or NaN maxRevolutionSeconds falls back to 2 s; minRevolutions is at least 1
  // and stepRpm at least 0.
  settings_.minRevolutions = std::max(settings_.minRevolutions, 1);
  settings_.stepRpm = std::max(settings_.stepRpm, 0.0);
  if (!(settings_.maxRevolutionSeconds > 0)) settings_.maxRevolutionSeconds = 2;
  const std::size_t orders = settings_.orders.size();
  held_.resize(channels_);
  // Laid out channel by channel: the sum of channel c and order index o sits at c * orders + o.
  sums_.assign(channels_ * orders, {});
  kernelRe_.resize(orders);
  kernelIm_.resize(orders);
}

void OrderTracker::Restart() {
  for (auto& h : held_) h.clear();
  heldEnd_ = -1;
  marks_.clear();
  ClearPoint();
  lastPointRpm_ = -1;
}

void OrderTracker::ClearPoint() {
  std::fill(sums_.begin(), sums_.end(), std::complex<double>{});
  revolutions_ = 0;
}

bool OrderTracker::InRange(double rpm) const {
  const double lo = std::min(settings_.fromRpm, settings_.toRpm);
  const double hi = std::max(settings_.fromRpm, settings_.toRpm);
  // Both bounds zero (or negative) accept every speed.
  if (hi <= 0) return true;
  return rpm >= lo && rpm <= hi;
}

// Linear interpolation at a fractional stream position. For example, with heldStart_ 100 and
// position 103.25, i is 3 and u is 0.25. A position at or past the last held sample reuses the
// last pair.
double OrderTracker::At(std::size_t channel, double position) const {
  const double local = position - static_cast<double>(heldStart_);
  const auto& h = held_[channel];
  auto i = static_cast<std::size_t>(std::floor(local));
  if (i + 1 >= h.size()) i = h.size() >= 2 ? h.size() - 2 : 0;
  const double u = local - static_cast<double>(i);
  return h[i] + u * (h[i + 1] - h[i]);
}

void OrderTracker::OnBlock(const SampleBlock& block) {
  // A block with the wrong channel count or a non-positive rate is ignored without resetting
  // anything.
  if (block.channels.size() != channels_ || !(block.sampleRate > 0)) return;
  const std::size_t n = block.channels.empty() ? 0 : block.channels[0].size();
  if (n == 0) return;
  // A gap in the stream or another rate: what was held no longer joins on.
  if (heldEnd_ >= 0 && (block.firstSample != heldEnd_ || block.sampleRate != rate_)) Restart();
  rate_ = block.sampleRate;
  if (heldEnd_ < 0) {
    heldStart_ = block.firstSample;
    heldEnd_ = block.firstSample;
  }
  for (std::size_t c = 0; c < channels_; ++c) {
    const auto& in = block.channels[c];
    held_[c].insert(held_[c].end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
  }
  heldEnd_ += static_cast<std::int64_t>(n);
  for (double mark : block.crossings) {
    // Marks before the held samples, or not after the last queued mark, are skipped, so marks_
    // stays strictly increasing.
    if (mark < static_cast<double>(heldStart_)) continue;
    if (!marks_.empty() && mark <= marks_.back()) continue;
    marks_.push_back(mark);
  }

  // Every revolution whose four marks and samples are here.
  while (marks_.size() >= 4 && static_cast<std::int64_t>(std::floor(marks_[2])) + 1 < heldEnd_) {
    // The loop needs the sample after the third mark to be held, so At can interpolate at c2. Each
    // pass then drops the oldest mark, sliding one revolution on.
    TrackRevolution(marks_[0], marks_[1], marks_[2], marks_[3]);
    marks_.pop_front();
  }
  // In samples: at 10000 Hz and 2 s, 20000 samples past the last mark with no new mark clears
  // everything.
  const double maxGap = settings_.maxRevolutionSeconds * rate_;
  if (!marks_.empty() && static_cast<double>(heldEnd_) - marks_.back() > maxGap) {
    // The shaft stopped or the tach went quiet: the point so far is dropped.
    marks_.clear();
    ClearPoint();
    lastPointRpm_ = -1;
  }

  // Keep the samples from the next revolution's start (or the last few
  // when no mark is pending).
  std::int64_t keepFrom = heldEnd_ - 4;
  // The next revolution starts at marks_[1] after the pop, and At reads from floor(c1), so one
  // sample before it is kept.
  if (marks_.size() >= 2)
    keepFrom = static_cast<std::int64_t>(std::floor(marks_[1])) - 1;
  else if (!marks_.empty())
    keepFrom = static_cast<std::int64_t>(std::floor(marks_[0])) - 1;
  keepFrom = std::clamp(keepFrom, heldStart_, heldEnd_);
  const auto drop = static_cast<std::size_t>(keepFrom - heldStart_);
  // Moved down once the dead part outgrows the live part, so each sample
  // is copied a bounded number of times.
  if (drop > 0 && drop >= held_[0].size() - drop) {
    // For example, 600 dead samples of 1000 held are erased, but 300 of 1000 are kept for now.
    for (auto& h : held_) h.erase(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(drop));
    heldStart_ = keepFrom;
  }
}

void OrderTracker::TrackRevolution(double c0, double c1, double c2, double c3) {
  // These are the previous, current and next revolution lengths, in samples.
  const double t0 = c1 - c0, t = c2 - c1, t2 = c3 - c2;
  const double maxRev = settings_.maxRevolutionSeconds * rate_;
  // A missed or an extra pulse shows as a revolution far off its neighbours.
  const auto near = [](double a, double b) { return a < 1.4 * b && b < 1.4 * a; };
  // Neighbours must agree within 40%: 1000 and 1300 samples pass, 1000 and 1500 fail. Any
  // rejection discards the whole point.
  if (!(t > 0) || t > maxRev || !near(t0, t) || !near(t, t2)) {
    ClearPoint();
    return;
  }
  // For example, 10000 Hz and t = 333.33 samples give 1800 rpm.
  const double rpm = 60 * rate_ / t;
  if (!InRange(rpm)) {
    ClearPoint();
    return;
  }
  // Angle (revolutions from c1) against time (samples from c1): the cubic
  // through the four marks, in Newton's form.
  const double x0 = -t0, x1 = 0, x2 = t, x3 = t + t2;
  // The angles at x0..x3 are -1, 0, 1, 2, so the first divided differences are just reciprocal
  // spacings, and angle(0) = 0 and angle(t) = 1.
  const double d01 = 1 / (x1 - x0), d12 = 1 / (x2 - x1), d23 = 1 / (x3 - x2);
  const double d012 = (d12 - d01) / (x2 - x0), d123 = (d23 - d12) / (x3 - x1);
  const double d0123 = (d123 - d012) / (x3 - x0);
  const auto angle = [&](double x) {
    return -1 + (x - x0) * (d01 + (x - x1) * (d012 + (x - x2) * d0123));
  };

  // The points of the trapezoid rule: the two marks and the samples between.
  const auto first = static_cast<std::int64_t>(std::floor(c1)) + 1;
  const auto last = static_cast<std::int64_t>(std::ceil(c2)) - 1;
  theta_.clear();
  theta_.push_back(0);
  for (std::int64_t i = first; i <= last; ++i) theta_.push_back(angle(static_cast<double>(i) - c1));
  theta_.push_back(1);
  const std::size_t m = theta_.size();
  weight_.resize(m);
  // Each point gets half the angle span to its neighbours. The weights sum to theta's full range
  // of 1, one revolution.
  for (std::size_t j = 0; j < m; ++j) {
    const double lo = theta_[j == 0 ? 0 : j - 1];
    const double hi = theta_[j + 1 == m ? j : j + 1];
    weight_[j] = (hi - lo) / 2;
  }
  const std::size_t orders = settings_.orders.size();
  for (std::size_t o = 0; o < orders; ++o) {
    kernelRe_[o].resize(m);
    kernelIm_[o].resize(m);
    const double n = settings_.orders[o];
    for (std::size_t j = 0; j < m; ++j) {
      // The kernel is built once per revolution and shared by every channel.
      const double a = -kTwoPi * n * theta_[j];
      kernelRe_[o][j] = weight_[j] * std::cos(a);
      kernelIm_[o][j] = weight_[j] * std::sin(a);
    }
  }
  const auto offset = static_cast<std::size_t>(first - heldStart_);
  for (std::size_t c = 0; c < channels_; ++c) {
    const float* x = held_[c].data() + offset;  // x[j - 1] is the sample of point j
    // The endpoints use the signal interpolated at the marks themselves.
    const double xa = At(c, c1), xb = At(c, c2);
    for (std::size_t o = 0; o < orders; ++o) {
      const double* kr = kernelRe_[o].data();
      const double* ki = kernelIm_[o].data();
      double re = xa * kr[0] + xb * kr[m - 1];
      double im = xa * ki[0] + xb * ki[m - 1];
      for (std::size_t j = 1; j + 1 < m; ++j) {
        re += x[j - 1] * kr[j];
        im += x[j - 1] * ki[j];
      }
      sums_[c * orders + o] += std::complex<double>(re, im);
    }
  }
  if (revolutions_ == 0) pointStart_ = c1;
  pointEnd_ = c2;
  ++revolutions_;
  if (lastPointRpm_ < 0) lastPointRpm_ = rpm;
  // With stepRpm 10 and the last point at 1800 rpm, a revolution at 1809 rpm keeps summing, and
  // one at 1810 rpm emits the point.
  if (revolutions_ >= settings_.minRevolutions &&
      std::fabs(rpm - lastPointRpm_) >= settings_.stepRpm) {
    TrackedPoint p;
    p.revolutions = revolutions_;
    p.seconds = (pointStart_ + pointEnd_) / 2 / rate_;
    // For example, 3 revolutions over 1000 samples at 10000 Hz give 1800 rpm.
    p.rpm = 60 * rate_ * revolutions_ / (pointEnd_ - pointStart_);
    p.values.assign(channels_, std::vector<std::complex<double>>(orders));
    for (std::size_t c = 0; c < channels_; ++c)
      for (std::size_t o = 0; o < orders; ++o)
        p.values[c][o] = 2.0 * sums_[c * orders + o] / static_cast<double>(revolutions_);
    done_.push_back(std::move(p));
    lastPointRpm_ = rpm;
    ClearPoint();
  }
}

std::vector<TrackedPoint> OrderTracker::TakePoints() {
  std::vector<TrackedPoint> out;
  // The swap leaves done_ empty for the next points.
  out.swap(done_);
  return out;
}

DisplayValue ToDisplay(std::complex<double> value, const ChannelDisplay& ch, int order,
                       double rpm) {
  DisplayValue d;
  // Order 1 at 1800 rpm is 30 Hz, so single integration divides the amplitude by 30 and double
  // integration by 900.
  const double hz = order * rpm / 60;
  d.amplitude = std::abs(value) * ch.scale;
  if (ch.integration == 1 && hz > 0) d.amplitude /= hz;
  if (ch.integration == 2 && hz > 0) d.amplitude /= hz * hz;
  double deg = value == std::complex<double>{} ? 0 : -std::arg(value) * 360 / kTwoPi;
  if (ch.integration == 1) deg += 90;
  if (ch.integration == 2) deg += 180;
  deg = std::fmod(deg, 360.0);
  if (deg < 0) deg += 360;
  if (deg >= 360) deg = 0;
  d.phase = deg;
  return d;
}

}  // namespace orvella::runup
