/*
 * Writes the project's run results as CSV text. Each slot, from the initial run through the trial
 * runs to the trim run, is tested for any recorded value, and a recorded slot yields one row per
 * response channel. Text fields go through Field for quoting and floats through Number so they
 * read back unchanged.
 */
#include "balance/RunDataCsv.h"

#include <algorithm>
#include <cstdio>

#include "balance/BalanceCalcs.h"
#include "model/Units.h"

namespace orvella {

namespace {

std::string Field(const std::string& text) {
  // Quoting is needed only when the text holds a comma, quote, CR or LF; embedded quotes are
  // doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Shortest text that reads back as the same 32-bit float.
std::string Number(float value) {
  char buffer[32];
  // %.9g gives nine significant digits, enough for any 32-bit float to read back as the same
  // value.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

}  // namespace

std::string RunDataCsv(const Project& m) {
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  const std::vector<int> channels = ResponseChannelList(m);
  std::string out = "run,slot,speed_rpm,channel,name,units,overall,amplitude_1x,phase_1x_deg\r\n";
  // Slots run from 0 to planes + 1: 0 is the initial run, 1 to planes are the trial runs and
  // planes + 1 is the trim run; with 2 planes, slot 3 is the trim run.
  for (int slot = 0; slot <= planes + 1; ++slot) {
    const auto& r = m.RunData.Results[slot];
    bool recorded = r.RPM != 0;
    // A slot counts as recorded if its speed, or any response channel's 1x amplitude or overall
    // level, is nonzero; a phase alone does not count.
    for (int k : channels) recorded = recorded || r.Amp1x[k] != 0 || r.Overall[k] != 0;
    if (!recorded) continue;
    const std::string run = slot == 0        ? "Initial Run"
                            : slot <= planes ? "Trial Run " + std::to_string(slot)
                                             : std::string("Trim Run");
    for (int k : channels) {
      out += Field(run) + "," + std::to_string(slot) + "," + Number(r.RPM) + "," +
             std::to_string(k) + "," + Field(m.ProjectSetup.Channels.ChannelName[k].trimmed()) +
             "," + Field(UnitLabel(m, k)) + "," + Number(r.Overall[k]) + "," + Number(r.Amp1x[k]) +
             "," + Number(r.Phase1x[k]) + "\r\n";
    }
  }
  return out;
}

}  // namespace orvella
