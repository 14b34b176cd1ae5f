// The acquisition switch, pause and display tick as flag changes on the
// model, and the enabling rules of the main window's controls. The window
// applies the results to its buttons, labels and timers.
#pragma once

#include <string>

#include "ProjectModel.h"

namespace orvella {

// Colours 0x00BBGGRR of the pause button.
constexpr Long kGreen = 0x00FF00;
constexpr Long kRed = 0x0000FF;

// Intervals of the main window's timers.
constexpr int kStartDelayMs = 500;
constexpr int kDisplayTickMs = 2000;

// What UpdateControlStates enables and shows.
struct ControlStates {
  bool pauseEnabled = false;  // cmdPause
  bool saveEnabled = false;   // cmdSave: acquiring with a full average
  bool rpmVisible = false;    // lblRPM
};
ControlStates UpdateControlStates(const Model& m);

// The switch: AcquisitionOn flips and AcqContinue follows it, so switching
// off always un-pauses the next start.
void ToggleAcquisitionFlags(Model& m);

// Toggles AcqContinue; returns the pause button's new colour (green while
// acquisition continues, red while paused).
Long PauseContinueFlags(Model& m);

// New, Open, Save As, the recent projects, the configuration command and
// the measurement-mode buttons are usable only while acquisition is off.
bool ProjectCommandsEnabled(const Model& m);

// The display tick redraws while acquiring and not paused, or when the
// cycle flagged new data.
bool DisplayTickRedraws(const Model& m);
// The end of a display tick: new data consumed; the next block becomes the
// run's waveform.
void FinishDisplayTick(Model& m);

// lblRPM while acquiring: the average speed and " RPM".
std::string RpmLabelText(const Model& m);

// "Orvella v4.0.0   " and the project path after it once a project is open.
std::string MainCaption();

}  // namespace orvella
