// The channel and tach grids of the configuration dialog: cell texts, which
// editor a cell opens, commit rules with their messages, the toggles, the
// type defaults, copy, paste and fill.
#include <algorithm>
#include <cmath>

#include "config/core/ConfigSession.h"
#include "model/HardwareProfile.h"
#include "model/Units.h"

namespace orvella {

// One header per channel column, indexed by the kCol constants; the trailing spaces belong to the
// header texts.
const std::array<const char*, kChannelColumns> ChannelColumnHeaders = {
    "NO.",     "Type",        "Name",       "Gauge Min", "Gauge Max",
    "Units",   "Integration", "FS Voltage", "IEPE",      "Coupling",
    "mV/EU  ", "Location ",   "L/R",        "1xA Ref ",  "1xP Ref "};

const std::array<const char*, kTachColumns> TachColumnHeaders = {
    "Chnl", "Name", "Rotation", "Trig / Rev ", "Trig Dir ", "Trig Volt "};

// Widths are in twips. The IEPE and coupling columns get width 0, which hides them, on hardware
// whose profile lacks those inputs.
int ChannelColumnTwips(int column, int hardware) {
  switch (column) {
    case kColNumber:
    case kColSide:
      return 400;
    case kColType:
      return 1200;
    case kColName:
      return 1500;
    case kColFsVoltage:
      return 1400;
    case kColIepe:
    case kColCoupling:
      return HardwareProfileOf(hardware).iepeAndCoupling ? 900 : 0;
    default:
      return 1000;
  }
}

// Only the listed columns are centred; the numeric columns use the grid's other alignment.
bool ChannelColumnCentred(int column) {
  switch (column) {
    case kColNumber:
    case kColType:
    case kColName:
    case kColUnits:
    case kColIntegration:
    case kColIepe:
    case kColCoupling:
    case kColSide:
      return true;
    default:
      return false;
  }
}

// Widths in twips: 475 for the channel number, 1400 for the name and 900 for each other column.
int TachColumnTwips(int column) {
  return column == kTachNumber ? 475 : column == kTachName ? 1400 : 900;
}

// Only the pulses and trigger-volts columns are left uncentred.
bool TachColumnCentred(int column) {
  return column != kTachPulses && column != kTachVolts;
}

namespace {

// The sensor angle encodes both the location and the side: 90 reads as left, while 180 and 270
// read as right.
bool IsSideLeft(double sensorAngle) {
  return sensorAngle < 180;
}

// A range as "##0.00#": two decimals, a third only when it is not zero.
std::string RangeText(double volts) {
  // The pattern gives three decimals and one trailing zero is dropped: 2.5 gives "2.500" and then
  // "2.50", while 1.125 keeps all three.
  std::string s = FormatPattern(volts, "##0.000");
  if (s.back() == '0') s.pop_back();
  return s;
}

// Unit names are cut to this length so the eight of them always fit the
// stored set-up record.
constexpr std::size_t kUnitNameChars = 255;

}  // namespace

// Returns an empty list when the profile hides the range list; otherwise it returns one "+/- "
// entry per hardware range, in list order.
std::vector<std::string> ConfigSession::RangeTexts() const {
  std::vector<std::string> texts;
  if (!Profile().rangeListShown) return texts;
  for (double v : RangeList()) texts.push_back("+/- " + RangeText(v));
  return texts;
}

std::vector<std::string> ConfigSession::TypeList() const {
  return {ChannelTypeNames.begin(), ChannelTypeNames.end()};
}

// Acceleration offers three choices and velocity two; the empty list for other types makes
// EditorFor give no editor.
std::vector<std::string> ConfigSession::IntegrationList(int channel) const {
  switch (Channels.ChannelType[channel]) {
    case kAcceleration:
      return {"None", "Single", "Double"};
    case kVelocity:
      return {"None", "Single"};
    default:
      return {};
  }
}

// The number and type are shown for every row, but an unused row shows nothing in its other
// columns.
std::string ConfigSession::CellText(int ch, int column) const {
  const auto& c = Channels;
  if (column == kColNumber) return FormatPattern(ch, "##");
  if (column == kColType) return ChannelTypeName(c.ChannelType[ch]);
  if (c.ChannelType[ch] == kUnused) return {};
  switch (column) {
    case kColName:
      return Trim(c.ChannelName[ch].str());
    case kColGaugeMin:
      return FormatMagnitude(c.RangeLow[ch]);
    case kColGaugeMax:
      return FormatMagnitude(c.RangeHigh[ch]);
    case kColUnits:
      return Trim(c.EUName[ch]);
    case kColIntegration: {
      const int i = c.Integration[ch];
      // A stored integration outside 0..2 shows as an empty cell rather than indexing past the
      // names.
      return i >= 0 && i <= 2 ? IntegrationNames[i] : "";
    }
    case kColFsVoltage:
      return "+/- " + FormatMagnitude(c.FullScaleVolts[ch]);
    case kColCoupling:
      // A coupling value of 2 reads as DC; any other value reads as AC.
      if (!Profile().iepeAndCoupling) return {};
      return c.Coupling[ch] == 2 ? "DC" : "AC";
    case kColMvPerEu:
      return FormatMagnitude(c.EUPerVolt[ch]);
    case kColLocation: {
      const double a = c.SensorAngle[ch];
      // The location is folded into 0..180, with the side shown apart: an angle of 270 shows "090"
      // with side R.
      return FormatPattern(IsSideLeft(a) ? a : 360 - a, "000");
    }
    case kColSide:
      return IsSideLeft(c.SensorAngle[ch]) ? "L" : "R";
    case kColRunoutAmp:
      return FormatMagnitude(c.RunoutAmp[ch]);
    case kColRunoutPhase:
      return FormatPattern(c.RunoutPhase[ch], "000");
    default:
      return {};
  }
}

// Only the IEPE column of a used row gets a checkbox, and not when the hardware lacks IEPE or the
// profile excludes the last channel from it.
CellPicture ConfigSession::CellPictureOf(int ch, int column) const {
  if (column != kColIepe || Channels.ChannelType[ch] == kUnused) return CellPicture::None;
  const auto& p = Profile();
  if (!p.iepeAndCoupling || (p.lastChannelWithoutIepe && ch == ChannelCount()))
    return CellPicture::None;
  return Channels.IepeOn[ch] == 1 ? CellPicture::CheckOn : CellPicture::CheckOff;
}

// Rows outside 1..ChannelCount get no editor. A used or unused row still opens the type list, so
// an unused row can be brought back into use.
CellEditor ConfigSession::EditorFor(int ch, int column) const {
  if (ch < 1 || ch > ChannelCount()) return CellEditor::None;
  if (column == kColType) return CellEditor::TypeList;
  if (Channels.ChannelType[ch] == kUnused) return CellEditor::None;
  switch (column) {
    case kColIntegration:
      return IntegrationList(ch).empty() ? CellEditor::None : CellEditor::IntegrationList;
    case kColFsVoltage:
      return Profile().fixedRange ? CellEditor::None : CellEditor::RangeList;
    case kColName:
    case kColGaugeMin:
    case kColGaugeMax:
    case kColUnits:
    case kColMvPerEu:
    case kColLocation:
    case kColRunoutAmp:
    case kColRunoutPhase:
      return CellEditor::Text;
    case kColIepe:
    case kColCoupling:
    case kColSide:
      return CellEditor::Toggle;
    default:
      return CellEditor::None;
  }
}

// The type list puts tach at position 3 and unused at 4, and the other types at their own value;
// CommitList undoes this mapping. Columns without a list give -1.
int ConfigSession::ListIndex(int ch, int column) const {
  switch (column) {
    case kColType: {
      const int type = Channels.ChannelType[ch];
      return type == kTach ? 3 : type == kUnused ? 4 : type;
    }
    case kColIntegration:
      return Channels.Integration[ch];
    case kColFsVoltage:
      return Channels.RangeIndex[ch];
    default:
      return -1;
  }
}

void ConfigSession::CommitList(int ch, int column, int index) {
  auto& c = Channels;
  switch (column) {
    case kColType: {
      // An index outside the five list entries is ignored. Picking the current type changes
      // nothing, which keeps the row's edited values.
      if (index < 0 || index > 4) return;
      const auto type = static_cast<Integer>(index == 3 ? kTach : index == 4 ? kUnused : index);
      if (type == c.ChannelType[ch]) return;
      c.ChannelType[ch] = type;
      // A new type replaces the row's name, units, scaling and range with that type's defaults.
      SetDefaults(ch);
      break;
    }
    case kColIntegration:
      // The bound comes from the list for this row's type, so velocity accepts only 0 or 1.
      if (index < 0 || index >= static_cast<int>(IntegrationList(ch).size())) return;
      c.Integration[ch] = static_cast<Integer>(index);
      break;
    case kColFsVoltage:
      if (index < 0 || index >= static_cast<int>(RangeList().size())) return;
      SetRange(ch, index);
      break;
    default:
      break;
  }
}

// Returns false when the entry is refused, after showing the message, and also for columns that
// take no text. The name is cut to 16 characters.
bool ConfigSession::CommitText(int ch, int column, const std::string& text) {
  auto& c = Channels;
  const double v = LeadingNumber(text);
  switch (column) {
    case kColName:
      c.ChannelName[ch] = CutToChars(text, 16);
      return true;
    case kColUnits:
      c.EUName[ch] = CutToChars(text, kUnitNameChars);
      return true;
    case kColGaugeMin:
      c.RangeLow[ch] = v;
      return true;
    case kColGaugeMax:
      c.RangeHigh[ch] = v;
      return true;
    case kColMvPerEu:
      // A sensitivity of 0 would scale every reading of the channel to
      // infinity once converted back to EU per volt.
      if (v == 0) {
        m_.ui().ShowMessage("mV/EU must not be 0.\nInvalid Value Entered. ");
        return false;
      }
      c.EUPerVolt[ch] = v;
      return true;
    case kColLocation:
      // Written as a negated range test, so a value that compares false both ways is refused as
      // well.
      if (!(v >= 0 && v <= 180)) {
        m_.ui().ShowMessage("0. < Probe Location <  180.\nInvalid Value Entered. ");
        return false;
      }
      // The entry keeps the row's current side: on a right-side row, entering 30 stores 330.
      c.SensorAngle[ch] = IsSideLeft(c.SensorAngle[ch]) ? v : 360 - v;
      return true;
    case kColRunoutAmp:
      c.RunoutAmp[ch] = v;
      return true;
    case kColRunoutPhase:
      // Both ends are accepted, so 0 and 360 both pass.
      if (!(v >= 0 && v <= 360)) {
        m_.ui().ShowMessage("0. < Angle <  360.\nInvalid Value Entered. ");
        return false;
      }
      c.RunoutPhase[ch] = v;
      return true;
    default:
      return false;
  }
}

// With locked set, the check uses the profile's lock flag, which blocks toggling; without it, it
// uses the flag that forces DC. Either way it holds only at exactly 25 V.
bool ConfigSession::IsTwentyFiveVolts(int ch, bool locked) const {
  const auto& p = Profile();
  return (locked ? p.twentyFiveVoltsLocked : p.dcOnTwentyFiveVolts) &&
         Channels.FullScaleVolts[ch] == 25;
}

// On such hardware, the 25 V range turns IEPE off and forces DC coupling (2) whenever a range is
// set.
void ConfigSession::ApplyTwentyFiveVoltRule(int ch) {
  if (!IsTwentyFiveVolts(ch, false)) return;
  Channels.IepeOn[ch] = 0;
  Channels.Coupling[ch] = 2;
}

// Out-of-range and unused rows are skipped, so a multi-row selection toggles only the rows that
// can change.
void ConfigSession::Toggle(const std::vector<int>& channels, int column) {
  auto& c = Channels;
  for (int ch : channels) {
    if (ch < 1 || ch > ChannelCount() || c.ChannelType[ch] == kUnused) continue;
    switch (column) {
      case kColIepe:
        if (c.IepeOn[ch] == 1) {
          c.IepeOn[ch] = 0;
        } else if (c.Coupling[ch] != 2 && !IsTwentyFiveVolts(ch, true) &&
                   !(Profile().lastChannelWithoutIepe && ch == ChannelCount())) {
          c.IepeOn[ch] = 1;
        }
        break;
      case kColCoupling:
        if (c.IepeOn[ch] == 1) {
          c.Coupling[ch] = 1;  // an IEPE sensor is always AC-coupled
        } else if (c.Coupling[ch] != 2) {
          c.Coupling[ch] = 2;
        } else if (!IsTwentyFiveVolts(ch, true)) {
          c.Coupling[ch] = 1;
        }
        break;
      case kColSide:
        // Mirrors the angle to the other side at the same location: 90 becomes 270.
        c.SensorAngle[ch] = 360 - c.SensorAngle[ch];
        break;
      default:
        break;
    }
  }
}

void ConfigSession::SetDefaults(int ch) {
  auto& c = Channels;
  // The word is followed by the channel number, so channel 3 becomes "Acceleration 3".
  const auto named = [&](const char* word) { c.ChannelName[ch] = word + FormatStr(ch); };
  switch (c.ChannelType[ch]) {
    case kAcceleration:
      named("Acceleration ");
      c.Integration[ch] = 2, c.RangeLow[ch] = 0, c.RangeHigh[ch] = 5, c.EUPerVolt[ch] = 100;
      c.EUName[ch] = "g's";
      break;
    case kVelocity:
      named("Velocity ");
      c.Integration[ch] = 1, c.RangeLow[ch] = 0, c.RangeHigh[ch] = 5, c.EUPerVolt[ch] = 100;
      c.EUName[ch] = "ips";
      break;
    case kDisplacement:
      named("Displacement ");
      c.Integration[ch] = 0, c.RangeLow[ch] = 0, c.RangeHigh[ch] = 5, c.EUPerVolt[ch] = 200;
      c.EUName[ch] = "mils";
      break;
    case kTach:
      named("Tach ");
      c.Integration[ch] = 0, c.RangeLow[ch] = 0, c.RangeHigh[ch] = 5000, c.EUPerVolt[ch] = 1000;
      c.EUName[ch] = "rpm";
      c.PulsesPerRev[ch] = 1, c.RotationDir[ch] = 0, c.TriggerSlope[ch] = 0;
      c.TriggerVolts[ch] = -1;
      // The tach grid moves to the lowest tach channel, which need not be this row.
      FollowFirstTach();
      break;
    case kUnused:
      // An unused row keeps its RangeHigh and range; its range is not reset, as the check after
      // the switch shows.
      c.Integration[ch] = 0, c.RangeLow[ch] = 0, c.EUPerVolt[ch] = 1000;
      c.EUName[ch] = " ";
      break;
    default:
      break;
  }
  // A row that was unused has no range of the list (it reads 0 V): it gets
  // the hardware's default range, as after a hardware change.
  if (c.ChannelType[ch] != kUnused && !RangeConsistent(ch)) SetRange(ch, DefaultRangeIndex(ch));
}

// Sets TachShown to the lowest-numbered tach channel. With no tach it keeps its previous value.
void ConfigSession::FollowFirstTach() {
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (Channels.ChannelType[ch] == kTach) {
      TachShown = ch;
      return;
    }
  }
}

Long ConfigSession::DefaultRangeIndex(int ch) const {
  const auto& p = Profile();
  // Displacement rows use their own default range index; every other type uses the common default.
  return static_cast<Long>(Channels.ChannelType[ch] == kDisplacement ? p.displacementRangeIndex
                                                                     : p.defaultRangeIndex);
}

// Consistent only when the index lies inside the list and the stored volts equal that entry
// exactly.
bool ConfigSession::RangeConsistent(int ch) const {
  const auto ranges = RangeList();
  const Long index = Channels.RangeIndex[ch];
  return index >= 0 && index < static_cast<Long>(ranges.size()) &&
         Channels.FullScaleVolts[ch] == ranges[index];
}

// The index is stored even when the list lacks it; the volts change only for an index inside the
// list. The 25 V rule is applied in both cases.
void ConfigSession::SetRange(int ch, Long index) {
  const auto ranges = RangeList();
  Channels.RangeIndex[ch] = index;
  if (index >= 0 && index < static_cast<Long>(ranges.size()))
    Channels.FullScaleVolts[ch] = ranges[index];
  ApplyTwentyFiveVoltRule(ch);
}

// Every input row gets its type's default range, so this follows a hardware change.
void ConfigSession::ResetRanges() {
  const int count = ChannelCount();
  for (int ch = 1; ch <= count; ++ch) SetRange(ch, DefaultRangeIndex(ch));
  // Rows the hardware has no input for are not used.
  for (int ch = count + 1; ch <= kChannels; ++ch) Channels.ChannelType[ch] = kUnused;
}

void ConfigSession::CopyRange(int from, int to) {
  const auto ranges = RangeList();
  // Starts from the source's stored index; the volts override it below when the two disagree.
  Long index = Channels.RangeIndex[from];
  if (!RangeConsistent(from)) {
    // The source's volts are not the list value at its index (the default
    // set-up stores 5 V with index 0 on hardware 2): the row takes the range
    // the source shows.
    const auto shown = std::find(ranges.begin(), ranges.end(), Channels.FullScaleVolts[from]);
    if (shown != ranges.end()) index = static_cast<Long>(shown - ranges.begin());
  }
  if (index >= 0 && index < static_cast<Long>(ranges.size())) {
    SetRange(to, index);
  } else {
    // A stored index the list does not hold: the volts are all there is.
    Channels.FullScaleVolts[to] = Channels.FullScaleVolts[from];
  }
}

// copied_ of 0 means nothing has been copied. Pasting a row onto itself does nothing.
void ConfigSession::PasteChannel(int ch) {
  const int from = copied_;
  if (from == 0 || from == ch) return;
  auto& c = Channels;
  // The type is copied without SetDefaults, so the pasted fields are not reset by the type change.
  c.ChannelType[ch] = c.ChannelType[from];
  c.ChannelName[ch] = c.ChannelName[from];
  c.RangeHigh[ch] = c.RangeHigh[from];
  c.RangeLow[ch] = c.RangeLow[from];
  c.EUName[ch] = c.EUName[from];
  c.SensorAngle[ch] = c.SensorAngle[from];
  c.RunoutAmp[ch] = c.RunoutAmp[from];
  c.RunoutPhase[ch] = c.RunoutPhase[from];
  c.EUPerVolt[ch] = c.EUPerVolt[from];
  c.RotationDir[ch] = c.RotationDir[from];
  c.PulsesPerRev[ch] = c.PulsesPerRev[from];
  c.TriggerSlope[ch] = c.TriggerSlope[from];
  c.TriggerVolts[ch] = c.TriggerVolts[from];
  c.Integration[ch] = c.Integration[from];
  // The analyser selects its range by the index: the row takes the source's
  // range as a whole, so the volts shown are the volts acquired.
  CopyRange(from, ch);
}

// Tach and unused target rows are never filled. Units and integration are copied only between rows
// of the same type, because their meaning depends on the type.
void ConfigSession::FillValue(int from, int to, int column) {
  auto& c = Channels;
  const int type = c.ChannelType[to];
  if (type == kTach || type == kUnused) return;
  const bool sameType = type == c.ChannelType[from];
  switch (column) {
    case kColType:
      if (c.ChannelType[from] != type) {
        c.ChannelType[to] = c.ChannelType[from];
        // Filling the type resets the target to that type's defaults rather than copying the
        // source's values.
        SetDefaults(to);
      }
      break;
    case kColName:
      c.ChannelName[to] = c.ChannelName[from];
      break;
    case kColGaugeMin:
      c.RangeLow[to] = c.RangeLow[from];
      break;
    case kColGaugeMax:
      c.RangeHigh[to] = c.RangeHigh[from];
      break;
    case kColUnits:
      if (sameType) c.EUName[to] = c.EUName[from];
      break;
    case kColIntegration:
      if (sameType) c.Integration[to] = c.Integration[from];
      break;
    case kColFsVoltage:
      CopyRange(from, to);
      break;
    case kColIepe:
      c.IepeOn[to] = c.IepeOn[from];
      break;
    case kColCoupling:
      c.Coupling[to] = c.Coupling[from];
      break;
    case kColMvPerEu:
      c.EUPerVolt[to] = c.EUPerVolt[from];
      break;
    case kColLocation:
      c.SensorAngle[to] = c.SensorAngle[from];
      break;
    case kColRunoutAmp:
      c.RunoutAmp[to] = c.RunoutAmp[from];
      break;
    case kColRunoutPhase:
      c.RunoutPhase[to] = c.RunoutPhase[from];
      break;
    default:
      break;  // the number and the side copy nothing
  }
}

// The source row stays as it is; every input row below it gets its value.
void ConfigSession::FillDown(int ch, int column) {
  for (int to = ch + 1; to <= ChannelCount(); ++to) FillValue(ch, to, column);
}

// Walks from the row just above the source up to channel 1.
void ConfigSession::FillUp(int ch, int column) {
  for (int to = ch - 1; to >= 1; --to) FillValue(ch, to, column);
}

// --- Tach grid ---------------------------------------------------------

std::string ConfigSession::TachCellText(int column) const {
  // The tach grid shows the channel in TachShown; 0 means there is no tach, so every cell is
  // blank.
  const int ch = TachShown;
  if (ch == 0) return {};
  switch (column) {
    case kTachNumber:
      return FormatPattern(ch, "###");
    case kTachName:
      return Trim(Channels.ChannelName[ch].str());
    case kTachPulses:
      return FormatMagnitude(Channels.PulsesPerRev[ch]);
    case kTachVolts:
      return FormatMagnitude(Channels.TriggerVolts[ch]);
    default:
      return {};
  }
}

CellPicture ConfigSession::TachPicture(int column) const {
  const int ch = TachShown;
  if (ch == 0) return CellPicture::None;
  if (column == kTachRotation)
    return Channels.RotationDir[ch] == 1 ? CellPicture::Clockwise : CellPicture::CounterClockwise;
  if (column == kTachSlope)
    return Channels.TriggerSlope[ch] == 1 ? CellPicture::Rising : CellPicture::Falling;
  return CellPicture::None;
}

bool ConfigSession::CommitTach(int column, const std::string& text) {
  const int ch = TachShown;
  // Unchanged text returns false without a message, so leaving a cell untouched never raises an
  // error.
  if (ch == 0 || !TachEditable(column) || text == TachCellText(column)) return false;
  const double v = LeadingNumber(text);
  auto& c = Channels;
  if (column == kTachPulses) {
    // The range check uses the value rounded to the nearest whole number: 0.6 rounds to 1 and
    // passes, while 0.4 rounds to 0 and is refused.
    const double n = std::nearbyint(v);
    if (!(n >= 1 && n <= 9999)) {
      m_.ui().ShowMessage("1 < Pulses Per Rev <  9999\nInvalid Value Entred.");
      return false;
    }
    c.PulsesPerRev[ch] = static_cast<Single>(v);
    return true;
  }
  const double fsv = c.FullScaleVolts[ch];
  // The range is half-open: on a 5 V range, -5 is accepted and 5 is refused.
  if (!(v >= -fsv && v < fsv)) {
    m_.ui().ShowMessage("-FSV < Trigger Voltage <  +FSV\nInvalid Value Entred.");
    return false;
  }
  c.TriggerVolts[ch] = v;
  return true;
}

void ConfigSession::ToggleTach(int column) {
  const int ch = TachShown;
  if (ch == 0) return;
  // Each flag flips between 1 and 0; a stored value other than 1 becomes 1.
  if (column == kTachRotation) Channels.RotationDir[ch] = Channels.RotationDir[ch] == 1 ? 0 : 1;
  if (column == kTachSlope) Channels.TriggerSlope[ch] = Channels.TriggerSlope[ch] == 1 ? 0 : 1;
}

}  // namespace orvella
