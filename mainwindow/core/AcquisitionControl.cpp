#include "AcquisitionControl.h"

#include <iostream>

#include "Units.h"

namespace orvella {

ModelDeviceEvents::ModelDeviceEvents(Model& m, std::ostream* log)
    : m_(m), log_(log != nullptr ? log : &std::cerr) {}

void ModelDeviceEvents::AcquisitionStopped(const DeviceResult& why) {
  m_.AcquisitionOn = kFalse;
  Logged(why);
}

void ModelDeviceEvents::Logged(const DeviceResult& failure) {
  *log_ << "orvella: device: " << failure.Describe() << std::endl;
}

bool ModelDeviceEvents::HardwareReinitPending() const {
  return m_.HardwareReinit != 0;
}

void ModelDeviceEvents::HardwareReinitDone() {
  m_.HardwareReinit = kFalse;
}

ControlStates UpdateControlStates(const Model& m) {
  ControlStates s;
  const bool on = m.AcquisitionOn != 0;
  s.pauseEnabled = on;
  s.saveEnabled = on && m.AcqContinue && m.AvgCount >= m.ProjectSetup.Analyzer.Averages;
  s.rpmVisible = on;
  return s;
}

void ToggleAcquisitionFlags(Model& m) {
  m.AcquisitionOn = m.AcquisitionOn ? kFalse : kTrue;
  m.AcqContinue = m.AcquisitionOn;
}

std::string PausedStatusText() {
  return "Acquisition paused: press Pause / Continue Acquisition to continue.";
}

std::string StatusLineText(const Model& m, const std::string& text) {
  const bool paused = m.AcquisitionOn && !m.AcqContinue;
  return paused && text.starts_with("Average ") ? PausedStatusText() : text;
}

Long PauseContinueFlags(Model& m) {
  m.AcqContinue = m.AcqContinue ? kFalse : kTrue;
  if (m.AcqContinue) {
    m.AvgIndex = 0;
    m.AvgCount = 0;
  }
  return m.AcqContinue ? kGreen : kRed;
}

bool ProjectCommandsEnabled(const Model& m) {
  return !m.AcquisitionOn;
}

bool DisplayTickRedraws(const Model& m) {
  return (m.AcquisitionOn && m.AcqContinue) || m.NewDataReady;
}

void FinishDisplayTick(Model& m) {
  m.NewDataReady = kFalse;
  m.FirstBlock = kTrue;
}

std::string RpmLabelText(const Model& m) {
  return FormatMagnitude(m.AvgRPM) + " RPM";
}

std::string MainCaption() {
  return "Orvella v" + VersionCaptionText();
}

}  // namespace orvella
