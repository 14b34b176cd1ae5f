/*
 * Derives the main window's control states, status line, speed label and caption from the
 * project's run state, and applies the switch, pause and display-tick changes to a RunState it is
 * given. None of these functions keeps state of its own; only ModelDeviceEvents holds a log
 * stream.
 */
#include "mainwindow/core/AcquisitionControl.h"

#include <iostream>

#include "model/Units.h"

namespace orvella {

// A null log falls back to standard error, so log_ is never null.
ModelDeviceEvents::ModelDeviceEvents(std::ostream* log) : log_(log != nullptr ? log : &std::cerr) {}

void ModelDeviceEvents::AcquisitionStopped(const DeviceResult& why) {
  Logged(why);
}

void ModelDeviceEvents::Logged(const DeviceResult& failure) {
  *log_ << "orvella: device: " << failure.Describe() << std::endl;
}

ControlStates UpdateControlStates(const Project& m) {
  ControlStates s;
  const bool on = m.Run().AcquisitionOn() != 0;
  s.pauseEnabled = on;
  // Save needs all three: acquiring, not paused, and a full average; with Averages 8, an AvgCount
  // of 7 keeps it off and 8 turns it on.
  s.saveEnabled =
      on && m.Run().AcqContinue() && m.Run().AvgCount() >= m.ProjectSetup.Analyzer.Averages;
  s.rpmVisible = on;
  return s;
}

void ToggleAcquisitionFlags(RunState& run) {
  run.Switch(!run.AcquisitionOn());
}

std::string PausedStatusText() {
  return "Acquisition paused: press Pause / Continue Acquisition to continue.";
}

std::string StatusLineText(const Project& m, const std::string& text) {
  const bool paused = m.Run().AcquisitionOn() && !m.Run().AcqContinue();
  // Only texts beginning with "Average " are replaced while paused; any other text passes through
  // unchanged.
  return paused && text.starts_with("Average ") ? PausedStatusText() : text;
}

Long PauseContinueFlags(RunState& run) {
  return run.TogglePause(true) ? kGreen : kRed;
}

bool ProjectCommandsEnabled(const Project& m) {
  return !m.Run().AcquisitionOn();
}

bool DisplayTickRedraws(const Project& m) {
  // Ready data redraws even when acquisition is off or paused.
  return (m.Run().AcquisitionOn() && m.Run().AcqContinue()) || m.Run().NewDataReady();
}

void FinishDisplayTick(RunState& run) {
  run.DisplayTicked();
}

std::string RpmLabelText(const Project& m) {
  return FormatMagnitude(m.Run().AvgRPM()) + " RPM";
}

std::string MainCaption() {
  return "Orvella v" + VersionCaptionText();
}

}  // namespace orvella
