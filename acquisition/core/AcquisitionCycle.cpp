/*
 * Runs acquisition as a polled state machine over a block source. Start validates the set-up,
 * sizes the buffers and starts the source. Each Step polls once; for a block whose channels in use
 * are all finite, it advances the average, stamps the run slot and processes the block.
 * ProcessBlock removes the tach mean and finds the speed and clipping. Then, per channel, it
 * transforms the scaled waveform, derives the overall level and the 1x vector, and averages each
 * over ring entries 1..AvgCount. The rings, the run slot and the RunState counters are shared by
 * these steps, so AdvanceAverage must run before TakeBlock and ProcessBlock.
 */
#include "acquisition/core/AcquisitionCycle.h"

#include <algorithm>
#include <cmath>

#include "balance/VectorMath.h"
#include "model/Units.h"

namespace orvella {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

std::string SetupMessage(const std::string& what) {
  return "Acquisition can not start: " + what +
         "\nUse the Edit-Configuration menu pulldown to correct it.";
}

}  // namespace

// The checks run in this order and the first failure is returned. The !(x > 0) forms also reject
// NaN.
std::string InvalidAcquisitionSetup(const Project& m) {
  const auto& a = m.ProjectSetup.Analyzer;
  const auto& c = m.ProjectSetup.Channels;
  const int tach = m.TachChannel;
  if (tach < 1 || tach > kChannels || c.ChannelType[tach] != kTach) {
    return "Orvella requires ONE Tach Channel.\nUse the Edit-Configuration menu pulldown to "
           "define ONE Tach.";
  }
  if (!(c.PulsesPerRev[tach] > 0))
    return SetupMessage("the Tach Pulses/Rev must be above 0, not" +
                        FormatStr(c.PulsesPerRev[tach]) + ".");
  if (a.FFTWindow < 0 || a.FFTWindow > 3)
    return SetupMessage("the FFT Window must be 0 to 3, not" + FormatStr(a.FFTWindow) + ".");
  if (a.Averages < 1 || a.Averages > kMaxAverages)
    return SetupMessage("the number of Averages must be 1 to 50, not" + FormatStr(a.Averages) +
                        ".");
  if (!(a.AnalysisRate > 0) || !std::isfinite(a.AnalysisRate))
    return SetupMessage("the Analysis Frequency must be above 0, not" + FormatStr(a.AnalysisRate) +
                        ".");
  if (!IsValidBlockSize(a.BlockSize))
    return SetupMessage("the Block Size must be 512, 1024, 2048, 4096 or 8192, not" +
                        FormatStr(a.BlockSize) + ".");
  return {};
}

AcquisitionCycle::AcquisitionCycle(Project& m, RunState& run, BlockSource& source,
                                   AcquisitionHooks* hooks)
    : m_(m), run_(run), source_(source), hooks_(hooks != nullptr ? hooks : &defaultHooks_) {}

AcquisitionCycle::~AcquisitionCycle() = default;

void AcquisitionCycle::PrepareBuffers(const BlockGeometry& g) {
  const int n = static_cast<int>(g.samples);
  // The FFT plan is rebuilt only when the block size changes or none exists yet.
  if (n != n_ || !fft_) fft_ = std::make_unique<RealFft>(n);
  n_ = n;
  lines_ = g.lines;
  // Resetting the recorded line set-up forces PrepareLines to rebuild the window and gains at the
  // next block.
  lineSetup_ = LineSetup{};
  // raw_ is channel-major: channel c occupies samples (c−1)·n to c·n − 1.
  raw_.assign(static_cast<std::size_t>(n) * kChannels, 0.0f);
  tachWave_.assign(static_cast<std::size_t>(n), 0.0f);
  power_.assign(static_cast<std::size_t>(lines_), 0.0);
  crossings_.positions.reserve(static_cast<std::size_t>(n));
  m_.LiveWave.Redim(static_cast<std::size_t>(n));
  RedimBlocks(m_, g);
}

BlockGeometry AcquisitionCycle::Geometry() const {
  return GeometryOf(n_, m_.ProjectSetup.Analyzer.AnalysisRate);
}

void AcquisitionCycle::PrepareLines() {
  const auto& a = m_.ProjectSetup.Analyzer;
  const auto& ch = m_.ProjectSetup.Channels;
  LineSetup now;
  now.n = n_;
  now.analysisRate = a.AnalysisRate;
  now.cutoffs = {a.CutoffNone, a.CutoffSingle, a.CutoffDouble};
  now.fftWindow = a.FFTWindow;
  std::copy(FlatTopCoeffs.begin(), FlatTopCoeffs.end(), now.flatTop.begin());
  now.type = ch.ChannelType;
  now.integration = ch.Integration;
  now.scale = m_.ChannelSpecScale;
  // The window, cutoff lines and per-line gains depend only on these fields, so an unchanged
  // set-up skips the rebuild.
  if (now == lineSetup_) return;
  lineSetup_ = now;
  window_ = CosineWindowOf(a.FFTWindow, FlatTopCoeffs);
  const auto df = static_cast<Single>(Geometry().lineSpacing);
  for (int c = 1; c <= kChannels; ++c) {
    kmin_[c] = CutoffLineOf(ch.Integration[c]);
    // A channel of type kUnused gets an empty gain table; ProcessBlock skips such channels before
    // reading gains.
    gains_[c] = ch.ChannelType[c] == kUnused ? std::vector<double>{}
                                             : LineGains(n_, lines_, kmin_[c], ch.Integration[c],
                                                         m_.ChannelSpecScale[c], df);
  }
}

bool AcquisitionCycle::Start() {
  running_ = false;
  const std::string invalid = InvalidAcquisitionSetup(m_);
  if (!invalid.empty()) {
    // Nothing can be processed with this set-up: acquisition is switched
    // off before any buffer is sized from it.
    m_.ui().ShowMessage(invalid, MessageIcon::Exclamation);
    if (run_.AcquisitionOn()) hooks_->SwitchedOff();
    m_.ui().SetStatus("Analyzer Off");
    run_.AcquisitionStopped();
    return false;
  }
  PrepareBuffers(GeometryOf(m_.ProjectSetup.Analyzer));
  dropped_ = 0;
  quality_ = {};
  // The counters are reset before AcquisitionOn is read. If it is already clear, the source is
  // never started.
  run_.CycleStarted();
  if (!run_.AcquisitionOn()) return false;

  const DeviceResult started = source_.Start(m_);
  if (!started.ok()) {
    // When the source shows its own failure, the cycle leaves the controls and the busy pointer
    // alone. Otherwise it switches off and clears the busy pointer itself.
    if (!source_.ShowsOwnFailure()) {
      hooks_->SwitchedOff();
      m_.ui().SetStatus("Analyzer Off");
      hooks_->SetBusy(false);
    }
    run_.AcquisitionStopped();
    return false;
  }
  m_.ui().SetStatus("Acquisition OK");
  hooks_->SetBusy(false);
  running_ = true;
  return true;
}

bool AcquisitionCycle::Step() {
  if (!running_) return false;
  if (!run_.AcquisitionOn()) {
    Finish();
    return false;
  }
  const PollResult polled = source_.Poll(m_, raw_);
  // A failed poll reports the stop to RunState but leaves running_ set. A later Step finishes the
  // cycle once AcquisitionOn reads clear.
  if (polled == PollResult::Failed) run_.AcquisitionStopped();
  if (polled == PollResult::Block) {
    // A block holding a non-number never enters the averages, the blocks
    // or a run: its spectrum and 1x would be NaN and stored as such.
    if (!UsedChannelsFinite()) {
      // A dropped block still returns true: the cycle keeps running, and the average counters do
      // not move.
      ++dropped_;
      return true;
    }
    AdvanceAverage();
    TakeBlock();
  }
  return true;
}

void AcquisitionCycle::Stop() {
  if (running_) Finish();
}

void AcquisitionCycle::Finish() {
  running_ = false;
  source_.Stop(m_);
  m_.ui().SetStatus("Analyzer Off");
}

bool AcquisitionCycle::UsedChannelsFinite() const {
  const auto& types = m_.ProjectSetup.Channels.ChannelType;
  for (int c = 1; c <= kChannels; ++c) {
    if (types[c] == kUnused) continue;
    const auto begin = raw_.begin() + static_cast<std::ptrdiff_t>(c - 1) * n_;
    if (!std::all_of(begin, begin + n_, [](float v) { return std::isfinite(v); })) return false;
  }
  return true;
}

void AcquisitionCycle::AdvanceAverage() {
  const Long averages = m_.ProjectSetup.Analyzer.Averages;
  run_.AdvanceAverage(averages);
  m_.ui().SetStatus("Average " + FormatStr(run_.AvgCount()) + " / " + FormatStr(averages));
  // The test is >=, so RefreshControls is asked for on every block once the average is full.
  if (run_.AvgCount() >= averages) hooks_->RefreshControls();
  // The run slot is taken from the current step at intake, so the block is stored against the step
  // it arrived in.
  runSlot_ = SlotOfStep(m_.RunData.CurrentStep);
}

void AcquisitionCycle::TakeBlock() {
  // While AcqContinue is false, the block has already advanced the average counters but is neither
  // stamped nor processed.
  if (!run_.AcqContinue()) return;
  if (runSlot_ >= 0 && runSlot_ < kRunSlots) {
    auto& stamp = m_.RunData.Stamps[runSlot_];
    stamp.AnalysisRate = static_cast<Long>(RoundHalfEven(m_.ProjectSetup.Analyzer.AnalysisRate));
    stamp.BlockSize = m_.ProjectSetup.Analyzer.BlockSize;
    const LocalTime now = m_.clock().Now();
    stamp.RecordedAt = now.date;
    stamp.Milliseconds = now.milliseconds;
  }
  ProcessBlock();
  // What is wrong with the signals follows the average's counter.
  const std::string note = QualityNote(quality_);
  if (!note.empty())
    m_.ui().SetStatus("Average " + FormatStr(run_.AvgCount()) + " / " +
                      FormatStr(m_.ProjectSetup.Analyzer.Averages) + "  " + note);
  run_.BlockTaken();
}

int AcquisitionCycle::CutoffLineOf(int integration) const {
  const auto& a = m_.ProjectSetup.Analyzer;
  // Integration 1 selects the single cutoff, 2 the double, and any other value the cutoff without
  // integration.
  const double cutoff = integration == 1   ? a.CutoffSingle
                        : integration == 2 ? a.CutoffDouble
                                           : a.CutoffNone;
  return CutoffLine(cutoff, a.AnalysisRate, lines_);
}

void AcquisitionCycle::ComputeRPM() {
  const auto& c = m_.ProjectSetup.Channels;
  const int tach = m_.TachChannel;
  const double fs = Geometry().sampleRate;
  const BlockNotes* notes = source_.Notes();
  if (notes != nullptr && notes->tachTracked) {
    // Found at the input's own rate, before resampling: a pulse narrower
    // than a sample of the block is still seen, and placed between the
    // input's samples.
    const auto& p = notes->crossings;
    crossings_.positions.assign(p.begin(), p.end());
    crossings_.count = static_cast<int>(p.size());
    crossings_.first = p.empty() ? 0 : p.front();
    // As in FindTachCrossings, last stays 0 with fewer than two crossings; RpmFromCrossings then
    // returns 0 because count is at most 1.
    crossings_.last = p.size() < 2 ? 0 : p.back();
  } else {
    FindTachCrossings(tachWave_, c.TriggerVolts[tach], c.TriggerSlope[tach] == 1, crossings_);
  }
  rings_.IrregularTach[run_.AvgIndex()] =
      c.PulsesPerRev[tach] == 1 && IrregularTachPulses(crossings_.positions);
  blockRpm_ = static_cast<Single>(RpmFromCrossings(crossings_, fs, c.PulsesPerRev[tach]));
  rings_.Rpm[run_.AvgIndex()] = blockRpm_;
  double sum = 0;
  // The speed is the plain mean of ring entries 1..AvgCount, with blocks whose speed came out 0
  // counted as 0.
  for (int j = 1; j <= run_.AvgCount(); ++j) sum += rings_.Rpm[j];
  run_.SpeedAveraged(static_cast<Single>(sum / run_.AvgCount()));
  m_.RunData.Stamps[runSlot_].RPM = run_.AvgRPM();
  m_.RunData.Results[runSlot_].RPM = run_.AvgRPM();
}

void AcquisitionCycle::ProcessBlock() {
  const auto& ch = m_.ProjectSetup.Channels;
  // A block is processed with the slot and counters of its intake; values
  // that would index outside the tables are refused.
  if (n_ == 0 || runSlot_ < 0 || runSlot_ >= kRunSlots || run_.AvgIndex() < 1 ||
      run_.AvgIndex() > kMaxAverages || run_.AvgCount() < 1 || run_.AvgCount() > kMaxAverages)
    return;
  const int n = n_;
  const int lines = lines_;
  const auto df = static_cast<Single>(Geometry().lineSpacing);
  const int tach = m_.TachChannel;
  PrepareLines();

  // Tach, mean removed.
  const float* tachRaw = raw_.data() + static_cast<std::size_t>(tach - 1) * n;
  // The tach's mean is removed once here, so its channel takes mean 0 in the loop below.
  const auto tachMean = static_cast<float>(BlockSum(tachRaw, n) / n);
  for (int k = 0; k < n; ++k) tachWave_[k] = tachRaw[k] - tachMean;
  ComputeRPM();
  MarkClipping();

  line1x_ = static_cast<Long>(RoundHalfEven(blockRpm_ / (df * 60.0f)));
  if (line1x_ >= lines || line1x_ < 0) line1x_ = 0;
  // The tach pulse train's line is the same for every channel.
  pulseLine_ = line1x_ > 0 ? PulseTrainLine(crossings_.positions, static_cast<int>(line1x_), n)
                           : std::complex<double>{};

  auto& results = m_.RunData.Results[runSlot_];
  const bool first = run_.FirstBlock() != 0;
  for (int c = 1; c <= kChannels; ++c) {
    const int type = ch.ChannelType[c];
    if (type == kUnused) continue;
    const int integration = ch.Integration[c];

    // The power spectrum and the waveform use x with its mean removed, so
    // an offset never leaks into the low lines; the phase only reads lines
    // above DC, where removing the mean changes nothing.
    const float* x =
        type == kTach ? tachWave_.data() : raw_.data() + static_cast<std::size_t>(c - 1) * n;
    const auto m = type == kTach ? 0.0f : static_cast<float>(BlockSum(x, n) / n);

    const double euPerVolt = ch.EUPerVolt[c];
    const auto fullScale = static_cast<Single>(ch.FullScaleVolts[c] * euPerVolt);
    Single maxW = -fullScale;
    Single minW = fullScale;
    auto live = m_.LiveWave.channel(c);
    CenterAndScale(x, n, m, static_cast<float>(euPerVolt), fft_->input(), live.data(), maxW, minW);
    // Only the run's first block copies its waveform into WaveBlock.
    if (first) std::copy(live.begin(), live.end(), m_.WaveBlock.channel(c).begin());
    // The transform reads the input that CenterAndScale filled. Extract1x reuses the same output
    // for the phase, so no other Execute may run before it.
    const std::complex<float>* spectrum = fft_->Execute();

    const double s2 = WindowedAmplitudes(spectrum, lines, window_, gains_[c].data(), power_.data(),
                                         m_.SpectrumBlock.channel(c).data());
    // The spectrum-based overall is the square root of the summed line power s2 divided by the
    // window's WindowENBW.
    const double ov = std::sqrt(s2 / m_.WindowENBW);

    const double span = std::fabs(static_cast<double>(maxW) - minW);
    switch (type) {
      case kAcceleration:
        // Without integration, the overall comes from the waveform. Acceleration uses peak-to-peak
        // / 2 / √2 (a span of 2.0 gives 0.707), velocity uses half the span, and other non-tach
        // types use the span itself.
        overall_ = static_cast<Single>(integration == 0 ? span / 2 / std::sqrt(2.0) : ov);
        break;
      case kVelocity:
        overall_ = static_cast<Single>(integration == 0 ? span / 2 : ov);
        break;
      case kTach:
        break;  // keeps the previous channel's value; never stored
      default:
        overall_ = static_cast<Single>(span);
        break;
    }
    if (type == kTach) continue;

    rings_.Overall[run_.AvgIndex()][c] = overall_;
    double sum = 0;
    for (int j = 1; j <= run_.AvgCount(); ++j) sum += rings_.Overall[j][c];
    // The stored overall is the mean of this channel's ring entries 1..AvgCount.
    results.Overall[c] = static_cast<Single>(sum / run_.AvgCount());

    // The 1x test uses the averaged RPM that ComputeRPM stamped, not this block's own speed.
    if (!(m_.RunData.Stamps[runSlot_].RPM > 0)) {
      ClearRun1x(c);
      continue;
    }
    Extract1x(c, spectrum);
  }
  // Quality is summed after the channel loop, so it includes this block's clipping and tach flags.
  AverageQuality();
  run_.BlockProcessed();
}

void AcquisitionCycle::MarkClipping() {
  const auto& ch = m_.ProjectSetup.Channels;
  const BlockNotes* notes = source_.Notes();
  for (int c = 1; c <= kChannels; ++c) {
    bool clipped = false;
    if (ch.ChannelType[c] != kUnused && ch.ChannelType[c] != kTach) {
      // A clip the source noted at its input counts first. Otherwise any sample at or beyond the
      // full-scale voltage marks the channel, and a non-positive full scale skips that check. Tach
      // channels and channels of type kUnused are never marked.
      clipped = notes != nullptr && notes->clipped[static_cast<std::size_t>(c)] > 0;
      const double full = ch.FullScaleVolts[c];
      if (!clipped && full > 0) {
        const float* x = raw_.data() + static_cast<std::size_t>(c - 1) * n_;
        clipped = std::any_of(x, x + n_, [full](float v) { return std::fabs(v) >= full; });
      }
    }
    blockClipped_[c] = clipped;
    // The flag goes into the ring, so AverageQuality counts it for as long as this entry stays
    // inside 1..AvgCount.
    rings_.Clipped[run_.AvgIndex()][c] = clipped;
  }
}

void AcquisitionCycle::AverageQuality() {
  SignalQuality q;
  q.blocks = run_.AvgCount();
  for (int j = 1; j <= run_.AvgCount(); ++j) {
    // !(x > 0) counts a zero or NaN speed as a block without speed.
    if (!(rings_.Rpm[j] > 0)) ++q.withoutSpeed;
    if (rings_.IrregularTach[j]) ++q.irregularTach;
    for (int c = 1; c <= kChannels; ++c)
      if (rings_.Clipped[j][c]) ++q.clipped[static_cast<std::size_t>(c)];
  }
  quality_ = q;
}

void AcquisitionCycle::Extract1x(int c, const std::complex<float>* xr) {
  const auto& ch = m_.ProjectSetup.Channels;
  const int integration = ch.Integration[c];
  const int kmin = kmin_[c];
  Single amplitude = 0;
  Single phase = 0;
  // A 1x line at or below the channel's cutoff line, including the 0 that marks no usable line,
  // leaves amplitude and phase at 0.
  if (line1x_ > kmin && xr != nullptr) {
    const auto k = static_cast<int>(line1x_);
    if (m_.ProjectSetup.Analyzer.FFTWindow == 1) {
      // The line was chosen from this block's own speed, so the 1x
      // frequency lies at most half a line away from it.
      const auto df = static_cast<Single>(Geometry().lineSpacing);
      const Single f1 = blockRpm_ / 60.0f;
      const auto delta = static_cast<Single>(std::fabs(f1 - k * df) / df);
      // Window 1 scales the amplitude by how far the 1x frequency lies from the line's centre,
      // measured in lines from 0 to 0.5.
      amplitude = static_cast<Single>(power_[k] * ScallopFactor(delta));
    } else {
      amplitude = static_cast<Single>(power_[k]);
    }
    // Phase lag of the channel behind the tach pulse train at the 1x line.
    // The pulses sit at their interpolated crossings, not on the sample grid.
    const std::complex<double> theta = std::conj(std::complex<double>(xr[k])) * pulseLine_;
    double degrees = std::arg(theta) * kRadToDeg;
    // Each integration step adds 90 degrees, and the result is then brought into 0..360. For
    // example, −170 becomes 190, while 170 with double integration gives 350 and stays.
    if (integration == 1) degrees += 90;
    if (integration == 2) degrees += 180;
    if (degrees > 360) {
      degrees -= 360;
    } else if (degrees < 0) {
      degrees += 360;
    }
    phase = static_cast<Single>(degrees);
  }
  rings_.Amp1x[run_.AvgIndex()][c] = amplitude;
  rings_.Phase1x[run_.AvgIndex()][c] = phase;
  if (run_.AvgCount() >= 1) AverageVectors(c);
}

void AcquisitionCycle::AverageVectors(int c) {
  auto& results = m_.RunData.Results[runSlot_];
  try {
    double sx = 0, sy = 0;
    // Averaging the vectors keeps phases near the wrap together: equal amplitudes at 350 and 10
    // degrees average to 0, not to 180.
    for (int j = 1; j <= run_.AvgCount(); ++j) {
      const RectVec r = PolarToRect(rings_.Amp1x[j][c], rings_.Phase1x[j][c]);
      sx += r.x;
      sy += r.y;
    }
    const PolarVec mean = RectToPolar(static_cast<float>(sx / run_.AvgCount()),
                                      static_cast<float>(sy / run_.AvgCount()));
    results.Amp1x[c] = mean.mag;
    // A zero mean (every entry zero, as below the cutoff) reads 0 @ 0, as
    // a cleared run does, rather than the 90 degrees of a zero vector.
    results.Phase1x[c] = mean.mag == 0 ? 0.0f : mean.deg;
  } catch (const ArithmeticFailure&) {
    // Samples that were not numbers: no 1x value can be given.
    results.Amp1x[c] = 0;
    results.Phase1x[c] = 0;
  }
}

void AcquisitionCycle::ClearRun1x(int c) {
  auto& results = m_.RunData.Results[runSlot_];
  results.Amp1x[c] = 0;
  results.Phase1x[c] = 0;
  // The ring entry of this block is zeroed too, so a vector left from an
  // earlier run never enters this run's average.
  rings_.Amp1x[run_.AvgIndex()][c] = 0;
  rings_.Phase1x[run_.AvgIndex()][c] = 0;
}

}  // namespace orvella
