// `set`: the configuration dialog and the trial weights window from the
// command line. Each assignment is handed to the window's own rules (the
// dialog's working copy and its commits, the trial weights grid), so a value
// the window refuses is refused here with the window's message, and the
// dialog's Apply stores the result. Nothing is written until every
// assignment has been taken.
#include "cli/SetCommands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "cli/CliSupport.h"
#include "config/core/ConfigSession.h"
#include "model/BlockGeometry.h"
#include "model/ProjectFiles.h"
#include "weights/core/TrialWeights.h"

namespace orvella::cli {

namespace {

// A refused value; the caller puts the field's name and value in front.
struct Refused {
  // The reason alone. SetProjectFields wraps it in a UsageError led by the assignment's text.
  std::string reason;
};

// Changing the hardware is not offered here (each acquisition names its
// device), so Apply never has a device configuration to forget.
class NoDeviceHooks : public ConfigHooks {
 public:
  // Does nothing: no device configuration is changed by set.
  void ForgetDeviceConfig(Project&) override {}
};

// Which kind of number, if any, goes in brackets after a field's name.
enum class Numbered { None, Channel, Plane };

struct Assignment {
  std::string text;  // as given, for messages
  std::string name;
  int number = 0;  // channel or plane, 0 without brackets
  std::string value;
};

// m is the loaded project, ui records the window messages, and s is the dialog's working copy.
// setupChanged chooses between the dialog's Apply and a save of the trial weight parts alone.
struct Context {
  Project& m;
  RecordingOperator& ui;
  ConfigSession& s;
  bool setupChanged = false;
};

using Apply = void (*)(Context&, int number, const std::string& value);

// One settable field. Parse finds it by name, and SetProjectFields runs apply in phase order.
struct Field {
  const char* name;
  Numbered numbered;
  // Assignments are taken phase by phase, in the order given within one:
  // channel types first (a type brings its defaults, as choosing it in the
  // dialog does), the analysis span before what depends on it, the tach
  // after its range, the plane count before the planes' weights. A
  // channel's range, coupling and sensor supply limit each other, so they
  // share a phase and are taken in the order given, as clicks would be.
  int phase;
  // Any assignment to such a field makes the dialog's Apply do the save.
  bool setup;  // a field of the configuration dialog (stored by its Apply)
  Apply apply;
};

// The window's message on one line: its lines joined as sentences.
std::string OneLine(const std::string& text) {
  // Skips blank lines and trims spaces at both ends. For example, "Too large\n  Enter 1 to 10"
  // gives "Too large. Enter 1 to 10". A line already ending in '.' is followed by a space only.
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (!out.empty()) out += out.back() == '.' ? " " : ". ";
    out += line;
  }
  return out;
}

// Refuses with the message the window showed for a value it did not take.
void Taken(Context& c, bool taken) {
  if (taken) return;
  // The latest recorded message is the one the refusal produced. "refused" is used when the window
  // said nothing.
  throw Refused{c.ui.messages.empty() ? "refused" : OneLine(c.ui.messages.back())};
}

double Number(const std::string& value) {
  // The text is checked before LeadingValue reads it, so trailing junk is refused instead of
  // ignored.
  if (!IsNumberText(value)) throw Refused{"not a number"};
  return LeadingValue(value);
}

int Whole(const std::string& value) {
  // from_chars must consume the whole text. "5.0", " 5", "+5" and an out-of-range int are all
  // refused.
  int v = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, v);
  if (ec != std::errc() || ptr != end) throw Refused{"not a whole number"};
  return v;
}

// A whole number from 0 to names.size() - 1, named in the refusal.
template <typename Names>
int Choice(const std::string& value, const Names& names) {
  // For example, names {A, B, C} with value 5 refuse with "must be 0 (A), 1 (B) or 2 (C)".
  const int v = Whole(value);
  if (v < 0 || v >= static_cast<int>(names.size())) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
      list += (i == 0                  ? ""
               : i + 1 == names.size() ? " or "
                                       : ", ") +
              std::to_string(i) + " (" + names[i] + ")";
    throw Refused{"must be " + list};
  }
  return v;
}

int Flag01(const std::string& value) {
  const int v = Whole(value);
  if (v != 0 && v != 1) throw Refused{"must be 0 or 1"};
  return v;
}

// %.10g drops trailing zeros: 2560 prints as "2560" and 0.5 as "0.5".
std::string Plain(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

template <typename List>
std::string ListText(const List& list, const char* unit) {
  std::string s;
  for (std::size_t i = 0; i < list.size(); ++i)
    s += (i == 0 ? "" : ", ") + Plain(static_cast<double>(list[i]));
  return s + unit;
}

std::string TypeOf(const ConfigSession& s, int ch) {
  return ChannelTypeName(s.Channels.ChannelType[ch]);
}

// A channel cell the dialog lets the operator edit.
void RequireCell(const ConfigSession& s, int ch, int column) {
  // Parse has already limited ch to 1..kChannels. This check also refuses channels past the
  // hardware's count, then any cell the dialog gives no editor for the channel's type.
  if (ch > s.ChannelCount())
    throw Refused{"the hardware has " + std::to_string(s.ChannelCount()) + " channels"};
  if (s.EditorFor(ch, column) == CellEditor::None)
    throw Refused{"not set on a channel of type " + TypeOf(s, ch)};
}

void RequireTach(const ConfigSession& s, int ch) {
  if (s.Channels.ChannelType[ch] != kTach)
    throw Refused{"channel " + std::to_string(ch) + " is not a Tach channel"};
}

// The plane count the dialog will apply.
int Planes(const ConfigSession& s) {
  // A PlaneCount of 0 means one plane per response channel, capped at the response count. With 4
  // responses, 0 gives 4 and 6 gives 4.
  const int responses = s.ResponseCount();
  const int planes = s.PlaneCount == 0 ? responses : s.PlaneCount;
  return std::min(planes, responses);
}

void RequirePlane(const ConfigSession& s, int plane) {
  const int planes = Planes(s);
  if (plane > planes)
    throw Refused{"the project has " + std::to_string(planes) +
                  (planes == 1 ? " balance plane" : " balance planes")};
}

void CommitChannelText(Context& c, int ch, int column, const std::string& text) {
  // The cell is checked first, so a cell the dialog would not edit is refused with its own reason
  // instead of a commit result.
  RequireCell(c.s, ch, column);
  Taken(c, c.s.CommitText(ch, column, text));
}

// --- Configuration dialog ----------------------------------------------

void SetChannelType(Context& c, int ch, const std::string& value) {
  // The type list shows Tach fourth and Unused fifth, so their stored codes are mapped to list
  // indices 3 and 4. Types 0 to 2 map to themselves.
  RequireCell(c.s, ch, kColType);
  const int type = Whole(value);
  if (type < 0 || (type > kDisplacement && type != kTach && type != kUnused))
    throw Refused{
        "must be 0 (Acceleration), 1 (Velocity), 2 (Displacement), 5 (Tach) or "
        "6 (Unused)"};
  c.s.CommitList(ch, kColType, type == kTach ? 3 : type == kUnused ? 4 : type);
}

void SetAnalysisRate(Context& c, int, const std::string& value) {
  const double hz = Number(value);
  // An exact double comparison, so "2560.0" matches 2560 but a near value does not.
  const auto list = c.s.FrequencyList();
  if (std::find(list.begin(), list.end(), hz) == list.end())
    throw Refused{"must be one of " + ListText(list, " (Hz)")};
  c.s.cmbAFreq_Click(hz);
}

void SetBlockSize(Context& c, int, const std::string& value) {
  // The value is in samples, but the dialog offers lines. Each offered line count is converted to
  // samples and matched, so the offered sizes depend on the analysis span set in an earlier phase.
  const int samples = Whole(value);
  std::vector<long> offered;
  for (int lines : c.s.LinesList()) {
    if (SamplesOfLines(lines) == samples) {
      c.s.cmbBSize_Click(lines);
      return;
    }
    offered.push_back(SamplesOfLines(lines));
  }
  throw Refused{"must be one of " + ListText(offered, " (samples) at this analysis span")};
}

void SetAverages(Context& c, int, const std::string& value) {
  // Only checks that the value is numeric. The dialog receives the original text.
  Number(value);
  Taken(c, c.s.SetAverages(value));
}

void SetFFTWindow(Context& c, int, const std::string& value) {
  c.s.SetWindow(Choice(value, WindowNames));
}

void SetUnitsSystem(Context& c, int, const std::string& value) {
  c.s.cmbIntEU_Click(Choice(value, IntegrationUnitNames));
}

void RequireHardwareFrames(const ConfigSession& s) {
  if (!s.HardwareFramesVisible()) throw Refused{"not offered by this hardware"};
}

void SetHighPassOption(Context& c, int, const std::string& value) {
  RequireHardwareFrames(c.s);
  c.s.optHPF_Click(Flag01(value));
}

void SetOverloadOn(Context& c, int, const std::string& value) {
  RequireHardwareFrames(c.s);
  c.s.chkOverload_Click(Flag01(value) == 1);
}

void SetOverloadPercent(Context& c, int, const std::string& value) {
  RequireHardwareFrames(c.s);
  Number(value);
  Taken(c, c.s.CommitOverload(value));
}

// The dialog leaves a cutoff it does not take as it was, without a message.
void SetCutoff(Context& c, int column, Single AnalyzerSetup::*field, const std::string& value) {
  const double hz = Number(value);
  c.s.Analyzer.*field = std::numeric_limits<Single>::quiet_NaN();  // equal to no value
  c.s.CommitCutoff(column, value);
  // Compared at Single precision, so a value such as "0.1" matches what the dialog stored.
  if (c.s.Analyzer.*field != static_cast<Single>(hz))
    throw Refused{"must be 0 or more and below the analysis span (" +
                  Plain(c.s.Analyzer.AnalysisRate) + " Hz)"};
}

void SetCutoffNone(Context& c, int, const std::string& v) {
  SetCutoff(c, 0, &AnalyzerSetup::CutoffNone, v);
}
void SetCutoffSingle(Context& c, int, const std::string& v) {
  SetCutoff(c, 1, &AnalyzerSetup::CutoffSingle, v);
}
void SetCutoffDouble(Context& c, int, const std::string& v) {
  SetCutoff(c, 2, &AnalyzerSetup::CutoffDouble, v);
}

void SetChannelName(Context& c, int ch, const std::string& v) {
  CommitChannelText(c, ch, kColName, v);
}
void SetEUName(Context& c, int ch, const std::string& v) {
  CommitChannelText(c, ch, kColUnits, v);
}
void SetRangeLow(Context& c, int ch, const std::string& v) {
  // The range and runout cells are checked for a number here; the name and units cells take any
  // text.
  Number(v);
  CommitChannelText(c, ch, kColGaugeMin, v);
}
void SetRangeHigh(Context& c, int ch, const std::string& v) {
  Number(v);
  CommitChannelText(c, ch, kColGaugeMax, v);
}
void SetRunoutAmp(Context& c, int ch, const std::string& v) {
  Number(v);
  CommitChannelText(c, ch, kColRunoutAmp, v);
}
void SetRunoutPhase(Context& c, int ch, const std::string& v) {
  Number(v);
  CommitChannelText(c, ch, kColRunoutPhase, v);
}

// The dialog edits the sensitivity as mV/EU; the project stores EU/V.
void SetEUPerVolt(Context& c, int ch, const std::string& value) {
  // The %.17g text carries the full double, so the dialog reads back exactly the value computed.
  const double euPerVolt = Number(value);
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", MilliVoltsPerEU(euPerVolt));
  CommitChannelText(c, ch, kColMvPerEu, text);
}

// The dialog shows the angle as a location 0..180 on the left or right.
void SetSensorAngle(Context& c, int ch, const std::string& value) {
  // Angles below 180 are the left location as given. From 180 up they are the right location 360 -
  // angle, so 270 becomes right 90.
  const double angle = Number(value);
  RequireCell(c.s, ch, kColLocation);
  const bool left = angle < 180;
  // Toggle flips the side, so it is called only when the current side differs.
  if ((c.s.CellText(ch, kColSide) == "L") != left) c.s.Toggle({ch}, kColSide);
  CommitChannelText(c, ch, kColLocation, Plain(left ? angle : 360 - angle));
}

void SetIntegration(Context& c, int ch, const std::string& value) {
  RequireCell(c.s, ch, kColIntegration);
  // The integration choices are those the dialog lists for this channel.
  const auto list = c.s.IntegrationList(ch);
  c.s.CommitList(ch, kColIntegration, Choice(value, list));
}

void SetFullScaleVolts(Context& c, int ch, const std::string& value) {
  const double volts = Number(value);
  RequireCell(c.s, ch, kColFsVoltage);
  // Only a range list editor means the hardware offers ranges to choose from.
  if (c.s.EditorFor(ch, kColFsVoltage) != CellEditor::RangeList)
    throw Refused{"this hardware has one fixed range"};
  const auto list = c.s.RangeList();
  const auto at = std::find(list.begin(), list.end(), volts);
  if (at == list.end()) throw Refused{"must be one of " + ListText(list, " (V)")};
  c.s.CommitList(ch, kColFsVoltage, static_cast<int>(at - list.begin()));
}

void SetIepeOn(Context& c, int ch, const std::string& value) {
  const int on = Flag01(value);
  RequireCell(c.s, ch, kColIepe);
  if (c.s.CellPictureOf(ch, kColIepe) == CellPicture::None)
    throw Refused{"this input has no sensor supply"};
  // The toggle is checked afterwards, because the dialog may refuse it. The refusal blames DC
  // coupling, or else the range.
  if (c.s.Channels.IepeOn[ch] != on) c.s.Toggle({ch}, kColIepe);
  if (c.s.Channels.IepeOn[ch] != on)
    throw Refused{c.s.Channels.Coupling[ch] == 2 ? "not with DC coupling (Coupling=1 first)"
                                                 : "not on this range"};
}

void SetCoupling(Context& c, int ch, const std::string& value) {
  const int coupling = Whole(value);
  if (coupling != 1 && coupling != 2) throw Refused{"must be 1 (AC) or 2 (DC)"};
  RequireCell(c.s, ch, kColCoupling);
  if (!c.s.Profile().iepeAndCoupling) throw Refused{"this hardware has no coupling switch"};
  // Only 2 counts as DC; any other stored coupling counts as AC (1).
  const auto now = [&] { return c.s.Channels.Coupling[ch] == 2 ? 2 : 1; };
  if (now() != coupling) c.s.Toggle({ch}, kColCoupling);
  if (now() != coupling)
    throw Refused{coupling == 2 ? "an IEPE sensor is always AC-coupled (IepeOn=0 first)"
                                : "this range is DC-coupled only"};
}

// The tach grid edits the channel it shows.
void CommitTach(Context& c, int ch, int column, const std::string& value) {
  // The tach grid edits only the channel it shows, so TachShown is set before the commit.
  Number(value);
  RequireTach(c.s, ch);
  c.s.TachShown = ch;
  // The message count before the commit tells a silent no-op (unchanged text) from a refusal.
  const std::size_t shown = c.ui.messages.size();
  // The grid takes an unchanged text as no edit, without a message.
  if (!c.s.CommitTach(column, value) && c.ui.messages.size() != shown) Taken(c, false);
}

void SetPulsesPerRev(Context& c, int ch, const std::string& v) {
  CommitTach(c, ch, kTachPulses, v);
}
void SetTriggerVolts(Context& c, int ch, const std::string& v) {
  CommitTach(c, ch, kTachVolts, v);
}

void ToggleTachTo(Context& c, int ch, int column, ByChannel<Integer> ChannelSetup::*field,
                  int wanted) {
  RequireTach(c.s, ch);
  c.s.TachShown = ch;
  // Toggle flips the setting, so it is called only when the stored value, read as 1 or 0, differs
  // from the one wanted.
  if (((c.s.Channels.*field)[ch] == 1 ? 1 : 0) != wanted) c.s.ToggleTach(column);
}

void SetTriggerSlope(Context& c, int ch, const std::string& v) {
  ToggleTachTo(c, ch, kTachSlope, &ChannelSetup::TriggerSlope, Flag01(v));
}
void SetRotationDir(Context& c, int ch, const std::string& v) {
  ToggleTachTo(c, ch, kTachRotation, &ChannelSetup::RotationDir, Flag01(v));
}

void SetPlaneCount(Context& c, int, const std::string& value) {
  const int planes = Whole(value);
  // The plane count list's length is the most planes offered. The count is chosen by its index,
  // planes - 1.
  const int offered = static_cast<int>(c.s.PlanesList().size());
  if (planes < 1 || planes > offered)
    throw Refused{offered == 0 ? "the project has no response channel"
                               : "must be 1 to " + std::to_string(offered) +
                                     " (one plane at most per response channel)"};
  c.s.cmbNPlanes_Click(planes - 1);
}

// --- Trial weights window ------------------------------------------------

void SetLocationMode(Context& c, int plane, const std::string& value) {
  // Plane settings go straight into the project, not the dialog copy. They are saved by Apply or
  // by SaveProjectParts.
  RequirePlane(c.s, plane);
  c.m.ProjectSetup.Planes.LocationMode[plane] =
      static_cast<Integer>(Flag01(value) == 1 ? kFixedLocations : kAnyLocation);
}

void SetLocationCount(Context& c, int plane, const std::string& value) {
  RequirePlane(c.s, plane);
  Number(value);
  // The window's own entry rule decides, and its refusal message is reused.
  Taken(c, EnterLocationCount(c.m, plane, value).accepted);
}

void SetLocationOffset(Context& c, int plane, const std::string& value) {
  RequirePlane(c.s, plane);
  Number(value);
  Taken(c, EnterStartAngle(c.m, plane, value).accepted);
}

void SetKeepTrialWeight(Context& c, int plane, const std::string& value) {
  RequirePlane(c.s, plane);
  orvella::SetKeepTrialWeight(c.m, plane, Flag01(value) == 1);
}

// MASS@ANGLE[,MASS@ANGLE...]; an empty value clears the plane. The weights
// are typed into the window's grid: row after row for any location, on the
// row of their angle for fixed locations.
void SetTrialWeight(Context& c, int plane, const std::string& value) {
  RequirePlane(c.s, plane);
  // Clearing first makes the value replace the plane's weights instead of adding to them.
  ClearTrialWeights(c.m, plane);
  if (value.empty()) return;
  // Row 0 is not a weight row; column 1 holds the mass and column 2 the angle.
  WeightGrid grid = LayoutGridBPlane(c.m, plane);
  FillGridBPlane(c.m, plane, grid);
  const bool fixed = HasFixedLocations(c.m, plane);
  std::vector<int> used;
  std::istringstream items(value);
  std::string item;
  int next = 1;
  while (std::getline(items, item, ',')) {
    const auto at = item.find('@');
    if (at == std::string::npos) throw Refused{"\"" + item + "\" is not MASS@ANGLE"};
    const std::string mass = item.substr(0, at), angle = item.substr(at + 1);
    if (!IsNumberText(mass) || !IsNumberText(angle))
      throw Refused{"\"" + item + "\" is not MASS@ANGLE"};
    if (LeadingValue(mass) < 0) throw Refused{"a mass must not be negative"};
    int row = next++;
    if (fixed) {
      // The angle is turned into the text the grid would show, then matched as text against each
      // location row's angle cell.
      const std::string shown = CommittedCellText(2, angle);
      row = 0;
      for (int r = 1; r < grid.rows(); ++r)
        if (grid.cells[static_cast<std::size_t>(r)][2] == shown) row = r;
      if (row == 0) {
        std::string angles;
        for (int r = 1; r < grid.rows(); ++r)
          angles += (r == 1 ? "" : ", ") +
                    Plain(LeadingValue(grid.cells[static_cast<std::size_t>(r)][2]));
        throw Refused{"the plane's balance locations are at " + angles + " degrees"};
      }
      if (std::find(used.begin(), used.end(), row) != used.end())
        throw Refused{"two weights at the location " + shown};
      used.push_back(row);
    } else if (row >= grid.rows()) {
      throw Refused{"at most " + std::to_string(grid.rows() - 1) + " weights per plane"};
    } else {
      // Under any location the angle is typed in. A fixed location's row already has its angle.
      CommitWeightCell(c.m, plane, grid, row, 2, angle);
    }
    CommitWeightCell(c.m, plane, grid, row, 1, mass);
  }
}

// clang-format off
constexpr Field kFields[] = {
    {"ChannelType",     Numbered::Channel, 0, true,  SetChannelType},
    {"AnalysisRate",    Numbered::None,    1, true,  SetAnalysisRate},
    {"BlockSize",       Numbered::None,    2, true,  SetBlockSize},
    {"Averages",        Numbered::None,    2, true,  SetAverages},
    {"FFTWindow",       Numbered::None,    2, true,  SetFFTWindow},
    {"UnitsSystem",     Numbered::None,    2, true,  SetUnitsSystem},
    {"HighPassOption",  Numbered::None,    2, true,  SetHighPassOption},
    {"OverloadOn",      Numbered::None,    2, true,  SetOverloadOn},
    {"OverloadPercent", Numbered::None,    2, true,  SetOverloadPercent},
    {"CutoffNone",      Numbered::None,    2, true,  SetCutoffNone},
    {"CutoffSingle",    Numbered::None,    2, true,  SetCutoffSingle},
    {"CutoffDouble",    Numbered::None,    2, true,  SetCutoffDouble},
    {"ChannelName",     Numbered::Channel, 3, true,  SetChannelName},
    {"EUName",          Numbered::Channel, 3, true,  SetEUName},
    {"RangeLow",        Numbered::Channel, 3, true,  SetRangeLow},
    {"RangeHigh",       Numbered::Channel, 3, true,  SetRangeHigh},
    {"EUPerVolt",       Numbered::Channel, 3, true,  SetEUPerVolt},
    {"SensorAngle",     Numbered::Channel, 3, true,  SetSensorAngle},
    {"RunoutAmp",       Numbered::Channel, 3, true,  SetRunoutAmp},
    {"RunoutPhase",     Numbered::Channel, 3, true,  SetRunoutPhase},
    {"Integration",     Numbered::Channel, 3, true,  SetIntegration},
    {"FullScaleVolts",  Numbered::Channel, 3, true,  SetFullScaleVolts},
    {"Coupling",        Numbered::Channel, 3, true,  SetCoupling},
    {"IepeOn",          Numbered::Channel, 3, true,  SetIepeOn},
    {"PulsesPerRev",    Numbered::Channel, 4, true,  SetPulsesPerRev},
    {"TriggerVolts",    Numbered::Channel, 4, true,  SetTriggerVolts},
    {"TriggerSlope",    Numbered::Channel, 4, true,  SetTriggerSlope},
    {"RotationDir",     Numbered::Channel, 4, true,  SetRotationDir},
    {"PlaneCount",      Numbered::None,    5, true,  SetPlaneCount},
    {"LocationMode",    Numbered::Plane,   6, false, SetLocationMode},
    {"LocationCount",   Numbered::Plane,   6, false, SetLocationCount},
    {"LocationOffset",  Numbered::Plane,   7, false, SetLocationOffset},
    {"KeepTrialWeight", Numbered::Plane,   8, false, SetKeepTrialWeight},
    {"TrialWeight",     Numbered::Plane,   8, false, SetTrialWeight},
};
// clang-format on

std::string FieldNames() {
  // Used in usage messages. A numbered field shows as Name[CHANNEL] or Name[PLANE].
  std::string names;
  for (const Field& f : kFields) {
    if (!names.empty()) names += ", ";
    names += f.name;
    if (f.numbered == Numbered::Channel) names += "[CHANNEL]";
    if (f.numbered == Numbered::Plane) names += "[PLANE]";
  }
  return names;
}

// NAME=VALUE or NAME[N]=VALUE, checked against the field table.
std::pair<Assignment, const Field*> Parse(const std::string& text) {
  // "ChannelName[3]=Left" gives name ChannelName, number 3 and value "Left". The split is at the
  // first '=', so the value may contain '='.
  Assignment a;
  a.text = text;
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw UsageError("\"" + text + "\" is not NAME=VALUE");
  std::string name = text.substr(0, eq);
  a.value = text.substr(eq + 1);
  const auto open = name.find('[');
  if (open != std::string::npos) {
    const std::string number = name.substr(open + 1);
    a.name = name.substr(0, open);
    int n = 0;
    // Parses everything but the last character, which must be ']'.
    const char* end = number.data() + number.size() - 1;
    const auto [ptr, ec] = std::from_chars(number.data(), end, n);
    if (number.empty() || number.back() != ']' || ec != std::errc() || ptr != end)
      throw UsageError(name + ": the number in brackets is not a whole number");
    a.number = n;
  } else {
    a.name = name;
  }
  const Field* field = nullptr;
  for (const Field& f : kFields)
    if (a.name == f.name) field = &f;
  if (field == nullptr)
    throw UsageError(name + ": not a field that set changes; these are " + FieldNames());
  if (field->numbered == Numbered::None && open != std::string::npos)
    throw UsageError(name + ": " + a.name + " takes no number in brackets");
  if (field->numbered != Numbered::None) {
    const bool channel = field->numbered == Numbered::Channel;
    // Brackets hold 1..kChannels for a channel and 1..kMaxPlanes for a plane. The hardware and
    // plane limits are checked later by the field.
    const int last = channel ? kChannels : kMaxPlanes;
    const char* what = channel ? "channel" : "plane";
    if (open == std::string::npos)
      throw UsageError(name + ": needs a " + std::string(what) + " number, as " + a.name + "[1]");
    if (a.number < 1 || a.number > last)
      throw UsageError(name + ": the " + what + " must be 1 to " + std::to_string(last));
  }
  return {a, field};
}

}  // namespace

// Every assignment is parsed before the project is read, so a usage error touches no file.
void SetProjectFields(const std::string& path, const std::vector<std::string>& assignments) {
  std::vector<std::pair<Assignment, const Field*>> parsed;
  for (const auto& text : assignments) parsed.push_back(Parse(text));
  // stable_sort keeps the given order within a phase. ChannelName[1]=A given before
  // ChannelType[1]=0 is still taken after it.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const auto& a, const auto& b) { return a.second->phase < b.second->phase; });

  RecordingOperator ui;
  DiskFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  m.ProjectPath = ProjectPathFromArgument(path);
  const std::string file = ProjectFileName(m);
  int error = 0;
  // Reading first refuses a missing file, which LoadProject would otherwise create.
  if (!files.ReadAll(file, &error))
    throw CommandError("cannot read " + file + ": " + std::strerror(error));
  LoadProject(m);

  // Built after the load, so the dialog's working copy starts from the stored set-up.
  ConfigSession session(m);
  Context c{m, ui, session};
  for (const auto& [a, field] : parsed) {
    try {
      // A refusal ends the command before Apply or any save, so no assignment is stored unless all
      // are taken.
      field->apply(c, a.number, a.value);
    } catch (const Refused& r) {
      throw UsageError(a.text + ": " + r.reason);
    }
    c.setupChanged |= field->setup;
  }

  // Cleared so that any message from here on comes from Apply or the save.
  ui.messages.clear();
  if (c.setupChanged) {
    NoDeviceHooks hooks;
    // Apply stores the set-up, the run data and with them the trial
    // weights and planes changed above, in one save.
    if (!session.Apply(hooks)) {
      // The dialog refuses a table without one Tach and a response channel:
      // the channel types given are what made it.
      std::string types;
      // Collects every ChannelType assignment given, to lead the refusal.
      for (const auto& [a, field] : parsed)
        if (std::string(field->name) == "ChannelType") types += (types.empty() ? "" : " ") + a.text;
      throw UsageError((types.empty() ? "ChannelType" : types) + ": " +
                       OneLine(ui.messages.back()));
    }
    // Apply succeeded but recorded a message, reported as a failure.
    if (!ui.messages.empty()) throw CommandError(OneLine(ui.messages.back()));
  } else if (!SaveProjectParts(m, {1, 2})) {
    throw CommandError(OneLine(ui.messages.back()));
  }
}

void RegisterSetCommands(CLI::App& app) {
  struct SetArgs {
    std::string project;
    std::vector<std::string> assignments;
  };
  // Shared with the callback, which runs after this function returns.
  auto args = std::make_shared<SetArgs>();
  auto* set = app.add_subcommand(
      "set",
      "Set fields of a project's set-up and trial weights (names as dump prints them, "
      "Field[N]=VALUE for channel or plane N); all or nothing");
  set->add_option("PATH", args->project, "project path")->required();
  // The option takes every remaining argument as an assignment.
  set->add_option("NAME=VALUE", args->assignments, "assignments, NAME one of " + FieldNames())
      ->required();
  set->callback([args] { SetProjectFields(args->project, args->assignments); });
}

}  // namespace orvella::cli
