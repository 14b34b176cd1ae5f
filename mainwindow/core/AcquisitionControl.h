// The owner of the run state, the acquisition switch, pause and display tick
// as changes of it, and the enabling rules of the main window's controls.
// The window applies the results to its buttons, labels and timers.
#pragma once

#include <iosfwd>
#include <string>

#include "acquisition/core/DeviceResult.h"
#include "model/Project.h"

namespace orvella {

// Owns the RunState of one main window (or of a command) and shows it to
// the model's readers for as long as it lives. The acquisition cycle, the
// balance operations and the window's handlers are given State() and
// report to it; everyone else reads Project::Run().
class AcquisitionControl {
 public:
  explicit AcquisitionControl(Project& m) : m_(m) { m_.AttachRunState(&run_); }
  ~AcquisitionControl() { m_.AttachRunState(nullptr); }
  AcquisitionControl(const AcquisitionControl&) = delete;
  AcquisitionControl& operator=(const AcquisitionControl&) = delete;

  const RunState& Run() const { return run_; }
  RunState& State() { return run_; }

 private:
  Project& m_;
  RunState run_;
};

// Colours 0x00BBGGRR of the pause button.
constexpr Long kGreen = 0x00FF00;
constexpr Long kRed = 0x0000FF;

// Intervals of the main window's timers.
constexpr int kStartDelayMs = 500;
constexpr int kDisplayTickMs = 2000;

// What UpdateControlStates enables and shows.
struct ControlStates {
  bool pauseEnabled = false;  // cmdPause
  // cmdSave: acquiring, not paused, with a full average. While paused the
  // analyser's averaging counters may run on although no block goes into
  // the run, so a full count then says nothing about the run's data.
  bool saveEnabled = false;
  bool rpmVisible = false;  // lblRPM
};
ControlStates UpdateControlStates(const Project& m);

// The status line while acquisition is paused.
std::string PausedStatusText();
// The status line for a text of the acquisition cycle: while paused the
// average counter ("Average n / m") reads as if the run were filling, so the
// paused text stands in its place; other texts are shown as they come.
std::string StatusLineText(const Project& m, const std::string& text);

// What the device layer reports: failures, whether shown to the operator or
// not, go to the log, one line each. (A device that fails while acquiring
// also returns Failed from its poll, and the cycle ends the run.)
class ModelDeviceEvents : public DeviceEvents {
 public:
  explicit ModelDeviceEvents(std::ostream* log = nullptr);
  void AcquisitionStopped(const DeviceResult& why) override;
  void Logged(const DeviceResult& failure) override;

 private:
  std::ostream* log_;
};

// The switch: AcquisitionOn flips and AcqContinue follows it, so switching
// off always un-pauses the next start.
void ToggleAcquisitionFlags(RunState& run);

// Toggles AcqContinue; returns the pause button's new colour (green while
// acquisition continues, red while paused). Continuing starts the average
// afresh: the blocks averaged before the pause may belong to another step.
Long PauseContinueFlags(RunState& run);

// New, Open, Save As, the recent projects, the configuration command and
// the measurement-mode buttons are usable only while acquisition is off.
bool ProjectCommandsEnabled(const Project& m);

// The display tick redraws while acquiring and not paused, or when the
// cycle flagged new data.
bool DisplayTickRedraws(const Project& m);
// The end of a display tick: new data consumed; the next block becomes the
// run's waveform.
void FinishDisplayTick(RunState& run);

// lblRPM while acquiring: the average speed and " RPM".
std::string RpmLabelText(const Project& m);

// "Orvella v4.0.0   " and the project path after it once a project is open.
std::string MainCaption();

}  // namespace orvella
