/*
 * Builds the operator's texts about a run's signals from SignalQuality counts and channel lists,
 * using shared helpers for channel lists, capitals and block counts, and holds the median-interval
 * rule for an uneven tach.
 */
#include "acquisition/core/SignalFaults.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella {

namespace {

// "channel 2", "channels 2 and 3", "channels 2, 3 and 5".
std::string ChannelList(const std::vector<int>& channels) {
  std::string text = channels.size() == 1 ? "channel " : "channels ";
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // Each item after the first is preceded by ", ", except the last, which gets " and "; {2, 3,
    // 5} gives "channels 2, 3 and 5".
    if (i > 0) text += i + 1 == channels.size() ? " and " : ", ";
    text += std::to_string(channels[i]);
  }
  return text;
}

std::string Capitalised(std::string text) {
  // Only an ASCII lower-case first letter changes; 32 is the ASCII distance between the cases.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string BlocksOf(int n, int of) {
  return std::to_string(n) + " of " + std::to_string(of) + " blocks";
}

}  // namespace

bool IrregularTachPulses(std::span<const double> positions) {
  if (positions.size() < 3) return false;
  std::vector<double> intervals;
  for (std::size_t i = 1; i < positions.size(); ++i)
    intervals.push_back(positions[i] - positions[i - 1]);
  std::vector<double> sorted = intervals;
  // Partial selection puts the middle interval in place; with an even count it is the upper of the
  // two middle ones. Positions 0, 100, 200, 350 give intervals 100, 100, 150 and median 100; 150
  // differs by 50 > 30, so the pulses are irregular.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double median = sorted[sorted.size() / 2];
  return std::any_of(intervals.begin(), intervals.end(), [median](double d) {
    return std::fabs(d - median) > kTachIntervalTolerance * median;
  });
}

std::string RunRefusal(const SignalQuality& q) {
  // Checked in order, so only the worst fault is named; with blocks 0 the text is never "No tach
  // pulses".
  if (q.blocks > 0 && q.withoutSpeed >= q.blocks) return "No tach pulses";
  if (q.withoutSpeed > 0) return "Tach pulses missing in " + BlocksOf(q.withoutSpeed, q.blocks);
  if (q.irregularTach > 0) return "Uneven tach pulses in " + BlocksOf(q.irregularTach, q.blocks);
  return {};
}

std::string NotSavedText(const SignalQuality& q) {
  return RunRefusal(q) + ": the run was not saved";
}

std::string ClippedText(const SignalQuality& q) {
  std::vector<int> channels;
  int most = 0;
  // Index 0 is skipped, channels being 1..8. The block count quoted is the largest among clipped
  // channels: clipped[2] = 3 and clipped[5] = 5 with 5 blocks gives "Channels 2 and 5 clipped in 5
  // of 5 blocks".
  for (int c = 1; c < static_cast<int>(q.clipped.size()); ++c) {
    if (q.clipped[static_cast<std::size_t>(c)] == 0) continue;
    channels.push_back(c);
    most = std::max(most, q.clipped[static_cast<std::size_t>(c)]);
  }
  if (channels.empty()) return {};
  const bool one = channels.size() == 1;
  return Capitalised(ChannelList(channels)) + " clipped in " + BlocksOf(most, q.blocks) + ": " +
         (one ? "its 1x reads low; lower its input level"
              : "their 1x reads low; lower their input levels");
}

std::string QualityNote(const SignalQuality& q) {
  std::string note = RunRefusal(q);
  if (!note.empty()) note += ": check the tach's trigger direction and level";
  const std::string clipped = ClippedText(q);
  if (!clipped.empty()) note += (note.empty() ? "" : ". ") + clipped;
  return note;
}

std::string MissingInputsText(const Project& m, int inputs, const std::string& source) {
  std::vector<int> missing;
  const auto& types = m.ProjectSetup.Channels.ChannelType;
  // ChannelType is indexed by channel number; only channels past the source's inputs that are not
  // kUnused count as missing.
  for (int c = inputs + 1; c <= kChannels; ++c)
    if (types[c] != kUnused) missing.push_back(c);
  if (missing.empty()) return {};
  // rfind from position 0 tests whether source starts with "the recording", which picks the word
  // "channel" over "input".
  const bool recording = source.rfind("the recording", 0) == 0;
  const std::string unit = recording ? "channel" : "input";
  return Capitalised(source) + " has " + std::to_string(inputs) + " " + unit +
         (inputs == 1 ? "" : "s") + ": " + ChannelList(missing) +
         (missing.size() == 1 ? " has" : " have") + " no input";
}

std::string ShortRecordingText(long good, long asked, long averages, bool saved) {
  const std::string head =
      "the recording ended after " + std::to_string(good) + " good block" + (good == 1 ? "" : "s");
  if (saved)
    return head + " of the " + std::to_string(asked) +
           " asked for; the run was saved from the last " + std::to_string(averages);
  return head + "; a run needs " + std::to_string(averages) + ": the run was not saved";
}

}  // namespace orvella
