// A rotor swept through its first mode, as the run-up tests' own physics:
// the speed falls (or rises) at a steady rate, the rotating unbalance drives
// a single mode with a force growing with the speed squared, and the mode's
// displacement, integrated in time (fourth-order Runge-Kutta at
// the sample rate), is what the sensor gives, with a 2x line and white noise. The
// tach gives one pulse per revolution whose leading edge, a ramp, passes
// its middle exactly when the shaft angle is a whole number of turns.
//
// The steady-state truth at a speed w: the sensor's 1x is
//   gain r^2 e^(-j lag0) / (1 - r^2 + 2 j zeta r),  r = w / w_n,
// as A e^(-j lag): amplitude 0-to-peak and the lag behind the tach mark.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace orvella::testing {

struct SweepRotor {
  double fromRpm = 3000;
  double toRpm = 600;
  double rpmPerSecond = 30;
  double sampleRate = 48000;
  double modeRpm = 1500;
  double zeta = 0.05;
  double peakVolts = 1.0;     // about the 1x at the peak
  double unbalanceDeg = 30;   // lag of the force behind the tach mark
  double secondVolts = 0.05;  // a 2x line of steady amplitude
  double secondDeg = 100;
  double noiseVolts = 0.002;  // RMS
  double tachVolts = -5;      // pulse level; the tach rests at 0 V
  double edgeSamples = 6;     // ramp length of each edge
  double widthRev = 0.05;     // pulse length
  std::uint64_t seed = 7;
  bool raisedCosine = false;  // edges shaped as half a cosine instead of ramps

  double Seconds() const { return std::fabs(fromRpm - toRpm) / rpmPerSecond; }
  double Gain() const { return 2 * zeta * peakVolts; }

  // Steady-state 1x at rpm, A e^(-j lag).
  std::complex<double> Truth(double rpm) const {
    const double r = rpm / modeRpm;
    const std::complex<double> force = std::polar(Gain() * r * r, -unbalanceDeg * kPi / 180);
    return force / std::complex<double>(1 - r * r, 2 * zeta * r);
  }

  static constexpr double kPi = 3.141592653589793;
  // Shaft speed (rad/s) and angle (rad) at time t.
  double Omega(double t) const { return Speed0() + Accel() * t; }
  double Angle(double t) const { return Speed0() * t + Accel() * t * t / 2; }
  double Speed0() const { return fromRpm * kPi / 30; }
  double Accel() const {
    return (toRpm > fromRpm ? 1 : -1) * rpmPerSecond * kPi / 30;  // rad/s^2
  }
  // Time of the k-th whole turn.
  double MarkTime(long k) const {
    const double a = Accel(), w0 = Speed0(), target = 2 * kPi * static_cast<double>(k);
    if (a == 0) return target / w0;
    const double disc = w0 * w0 + 2 * a * target;
    return disc < 0 ? INFINITY : (-w0 + std::sqrt(disc)) / a;
  }
};

// Streams the rotor's samples block by block.
class SweepSource {
 public:
  explicit SweepSource(SweepRotor r) : r_(r), random_(r.seed) {
    // Start on the steady-state orbit so no start-up transient rings.
    const std::complex<double> q = r_.Truth(r_.fromRpm);
    const double w = r_.Omega(0);
    x_ = q.real();
    v_ = (std::complex<double>(0, w) * q).real();
  }

  long TotalSamples() const { return static_cast<long>(r_.Seconds() * r_.sampleRate); }
  long Position() const { return n_; }

  // Writes up to tach.size() samples; returns how many (0 at the end).
  std::size_t Next(std::span<float> tach, std::span<float> sensor) {
    std::size_t k = 0;
    const double h = 1 / r_.sampleRate;
    std::normal_distribution<double> gauss(0, 1);
    for (; k < tach.size() && n_ < TotalSamples(); ++k, ++n_) {
      const double t = static_cast<double>(n_) * h;
      tach[k] = static_cast<float>(Tach(t));
      const double angle = r_.Angle(t);
      const double second =
          r_.secondVolts * std::cos(2 * angle - r_.secondDeg * SweepRotor::kPi / 180);
      sensor[k] = static_cast<float>(x_ + second + r_.noiseVolts * gauss(random_));
      Step(t, h);
    }
    return k;
  }

 private:
  double Force(double t) const {
    const double wn = r_.modeRpm * SweepRotor::kPi / 30;
    const double w = r_.Omega(t);
    return r_.Gain() * wn * wn * (w / wn) * (w / wn) *
           std::cos(r_.Angle(t) - r_.unbalanceDeg * SweepRotor::kPi / 180);
  }
  // x'' + 2 zeta wn x' + wn^2 x = F(t), one fourth-order Runge-Kutta
  // step per sample (w h is below 0.01 up to 3000 rpm at 48 kHz).
  void Step(double t, double h) {
    const double wn = r_.modeRpm * SweepRotor::kPi / 30;
    const auto acc = [&](double tt, double x, double v) {
      return Force(tt) - 2 * r_.zeta * wn * v - wn * wn * x;
    };
    const int sub = 1;
    const double dt = h / sub;
    for (int s = 0; s < sub; ++s) {
      const double tt = t + s * dt;
      const double k1x = v_, k1v = acc(tt, x_, v_);
      const double k2x = v_ + dt / 2 * k1v, k2v = acc(tt + dt / 2, x_ + dt / 2 * k1x, k2x);
      const double k3x = v_ + dt / 2 * k2v, k3v = acc(tt + dt / 2, x_ + dt / 2 * k2x, k3x);
      const double k4x = v_ + dt * k3v, k4v = acc(tt + dt, x_ + dt * k3x, k4x);
      x_ += dt / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
      v_ += dt / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
  }

 public:
  // The tach at time t; raisedCosine edges instead of ramps when set.
  double Tach(double t) const {
    const double turns = r_.Angle(t) / (2 * SweepRotor::kPi);
    const long k0 = static_cast<long>(std::floor(turns));
    double v = 0;
    const double edge = r_.edgeSamples / r_.sampleRate;
    for (long k = k0 - 1; k <= k0 + 1; ++k) {
      if (k < 0) continue;
      const double tk = r_.MarkTime(k);
      const double width = r_.widthRev * 2 * SweepRotor::kPi / r_.Omega(tk);
      const auto ramp = [&](double s) {
        if (edge <= 0) return s >= 0 ? 1.0 : 0.0;
        const double u = std::clamp(s / edge + 0.5, 0.0, 1.0);
        return r_.raisedCosine ? (1 - std::cos(SweepRotor::kPi * u)) / 2 : u;
      };
      v += r_.tachVolts * (ramp(t - tk) - ramp(t - tk - width));
    }
    return v;
  }

 private:
  SweepRotor r_;
  std::mt19937_64 random_;
  long n_ = 0;
  double x_ = 0, v_ = 0;
};

}  // namespace orvella::testing
