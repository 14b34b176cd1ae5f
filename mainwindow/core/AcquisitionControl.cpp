#include "AcquisitionControl.h"

#include "Units.h"

namespace orvella {

ControlStates UpdateControlStates(const Model& m) {
  ControlStates s;
  const bool on = m.AcquisitionOn != 0;
  s.pauseEnabled = on;
  s.saveEnabled = on && m.AvgCount >= m.ProjectSetup.Analyzer.Averages;
  s.rpmVisible = on;
  return s;
}

void ToggleAcquisitionFlags(Model& m) {
  m.AcquisitionOn = m.AcquisitionOn ? kFalse : kTrue;
  m.AcqContinue = m.AcquisitionOn;
}

Long PauseContinueFlags(Model& m) {
  m.AcqContinue = m.AcqContinue ? kFalse : kTrue;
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
