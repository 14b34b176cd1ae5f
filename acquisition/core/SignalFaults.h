// What the program tells the operator about the signals of a run, in one
// place: the short texts of the status line and of the command line, and
// the rules behind them (which blocks have a speed, which tach is
// irregular, which faults keep a run from being saved).
#pragma once

#include <array>
#include <span>
#include <string>

#include "model/Project.h"

namespace orvella {

// What the signals of the blocks in the running average were like: the
// blocks whose tach gave no speed (no crossings, or too few), those whose
// tach pulses came at uneven intervals (pulses missed or counted twice),
// and per channel (1..8) the blocks in which the channel clipped.
struct SignalQuality {
  int blocks = 0;
  int withoutSpeed = 0;
  int irregularTach = 0;
  std::array<int, 9> clipped{};
  bool operator==(const SignalQuality&) const = default;
};

// Once-per-revolution pulses come at nearly equal intervals; an interval
// that differs from the median by more than this part of it means a pulse
// was missed or counted twice.
constexpr double kTachIntervalTolerance = 0.3;

// True when the crossings of a block (at least three) of a tach with one
// pulse per revolution do not come at nearly equal intervals.
bool IrregularTachPulses(std::span<const double> positions);

// Why the run in the average cannot be saved: "No tach pulses", "Tach
// pulses missing in 2 of 5 blocks", "Uneven tach pulses in 1 of 5
// blocks"; "" when the speed of every block is valid.
std::string RunRefusal(const SignalQuality& q);
// "No tach pulses: the run was not saved".
std::string NotSavedText(const SignalQuality& q);
// The status line's note while acquiring: the refusal with what to check,
// then the clipped channels ("" when all is well).
std::string QualityNote(const SignalQuality& q);
// "Channel 2 clipped in 5 of 5 blocks: its 1x reads low; lower its input
// level" ("" when no channel clipped).
std::string ClippedText(const SignalQuality& q);
// The channels in use that a source with `inputs` inputs does not have:
// "The recording x.wav has 1 channel: channels 2 and 3 have no input"
// ("" when it has them all).
std::string MissingInputsText(const Project& m, int inputs, const std::string& source);
// A recording that ended before the blocks asked for: "the recording
// ended after 8 good blocks of the 10 asked for; the run was saved from the
// last 5", or "the recording ended after 3 good blocks; a run needs 5: the
// run was not saved".
std::string ShortRecordingText(long good, long asked, long averages, bool saved);

}  // namespace orvella
