// The rules of the configuration dialog, without Qt: a working copy of the
// channel table and the analyser settings taken when the dialog opens, the
// lists each box offers for the chosen hardware and how a stored value picks
// its entry, field validation with its messages, the derived-quantities
// text, the channel and tach grid texts with their commit rules, and Apply,
// which checks the table and copies the working copy back into the model.
//
// Nothing reaches the model before Apply. While the dialog is open the
// working copy's EUPerVolt slots hold the sensitivity in mV/EU.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/HardwareProfile.h"
#include "model/Project.h"

namespace orvella {

// What the dialog asks of the acquisition side when it applies.
class ConfigHooks {
 public:
  virtual ~ConfigHooks() = default;
  // The hardware changed: close the open device and replace the remembered
  // device configuration by an empty one, so the next start asks for one.
  virtual void ForgetDeviceConfig(Project& m) = 0;
  // F1: the help document at a topic, through the main window.
  virtual void OpenHelp(int topic) { (void)topic; }
};

// Channel grid columns.
enum ChannelColumn {
  kColNumber = 0,
  kColType,
  kColName,
  kColGaugeMin,
  kColGaugeMax,
  kColUnits,
  kColIntegration,
  kColFsVoltage,
  kColIepe,
  kColCoupling,
  kColMvPerEu,
  kColLocation,
  kColSide,
  kColRunoutAmp,
  kColRunoutPhase,
  kChannelColumns
};

// Tach grid columns.
enum TachColumn {
  kTachNumber = 0,
  kTachName,
  kTachRotation,
  kTachPulses,
  kTachSlope,
  kTachVolts,
  kTachColumns
};

// How a cell is edited.
enum class CellEditor { None, TypeList, IntegrationList, RangeList, Text, Toggle };

// The pictures some cells show instead of text.
enum class CellPicture { None, CheckOff, CheckOn, Clockwise, CounterClockwise, Rising, Falling };

// Channel-grid column layout (twips, 0 = hidden) and alignment.
int ChannelColumnTwips(int column, int hardware);
bool ChannelColumnCentred(int column);
extern const std::array<const char*, kChannelColumns> ChannelColumnHeaders;
int TachColumnTwips(int column);
bool TachColumnCentred(int column);
extern const std::array<const char*, kTachColumns> TachColumnHeaders;

// The texts of the hardware box; its list index is the Hardware value.
std::vector<std::string> HardwareListNames();

// mV/EU from EU/V and back (1000 / x; 0 stays 0 so nothing becomes infinite).
double MilliVoltsPerEU(double euPerVolt);

// What an applied configuration asks of the program beyond the new set-up.
struct ConfigChange {
  // A sensor supply or the high-pass option changed: the next start
  // re-initialises the hardware and waits for the supplies to settle.
  bool hardwareReinit = false;
};

class ConfigSession {
 public:
  // Takes the working copy and snapshots of IepeOn, HighPassOption and
  // Hardware; the lists are then built so the stored values snap to them.
  explicit ConfigSession(Project& m);

  ChannelSetup Channels;  // EUPerVolt holds mV/EU
  AnalyzerSetup Analyzer;
  Integer ResponseChannels = 0;
  Integer PlaneCount = 0;
  // The channel the tach grid shows (0: there is no Tach channel).
  int TachShown = 0;

  // --- Acquisition tab -------------------------------------------------
  // Text of the hardware box: the list entry, or a clear text for a
  // hardware the list does not offer.
  int HardwareIndex() const;  // -1 when not in the list
  std::string HardwareText() const;
  std::vector<double> FrequencyList() const;
  std::vector<int> LinesList() const;
  // Pick the entry for the stored value and snap the value to it.
  int SelectFrequency();
  int SelectLines();
  std::vector<std::string> PlanesList() const;
  int PlanesIndex() const;
  // The high-pass and overload frames exist only on the acquisition-object
  // analysers.
  bool HardwareFramesVisible() const;

  void cmbHardware_Click(int index);
  void cmbAFreq_Click(double hz);
  void cmbBSize_Click(int lines);
  // False (with the message shown) when the value is refused.
  bool SetAverages(const std::string& text);
  void SetWindow(int index);
  void cmbNPlanes_Click(int index) { PlaneCount = static_cast<Integer>(index + 1); }
  void cmbIntEU_Click(int index) { Analyzer.UnitsSystem = static_cast<Integer>(index); }
  void optHPF_Click(int index) { Analyzer.HighPassOption = index; }
  void chkOverload_Click(bool on) { Analyzer.OverloadOn = on ? 1 : 0; }
  bool CommitOverload(const std::string& text);
  std::string OverloadText() const;
  // Cutoff table columns 0 "None", 1 "Single", 2 "Double".
  std::string CutoffText(int column) const;
  void CommitCutoff(int column, const std::string& text);
  std::string DerivedText() const;

  // Checks the table, copies the working copy into the model, flags the
  // hardware for re-initialisation, forgets the device on a hardware change
  // and saves. False (message shown, nothing changed) when the table lacks
  // a Tach or a response channel or has two Tach channels.
  bool Apply(ConfigHooks& hooks);

  // --- Input Channels tab ----------------------------------------------
  int ChannelCount() const { return Profile().channels; }
  std::vector<double> RangeList() const;
  // "+/- " texts of the range list (empty where the list is not shown).
  std::vector<std::string> RangeTexts() const;
  std::vector<std::string> TypeList() const;
  std::vector<std::string> IntegrationList(int channel) const;

  std::string CellText(int channel, int column) const;
  CellPicture CellPictureOf(int channel, int column) const;
  CellEditor EditorFor(int channel, int column) const;
  // The entry a drop-down editor opens on.
  int ListIndex(int channel, int column) const;
  // Commits a drop-down choice (columns 1, 6, 7).
  void CommitList(int channel, int column, int index);
  // Commits a text editor; false (message shown) when refused.
  bool CommitText(int channel, int column, const std::string& text);
  // A click on columns 8, 9 or 12 toggles every given row.
  void Toggle(const std::vector<int>& channels, int column);

  void SetDefaults(int channel);
  // Ranges for channels 1..count after a hardware change.
  void ResetRanges();
  void CopyChannel(int channel) { copied_ = channel; }
  bool CanPaste() const { return copied_ != 0; }
  void PasteChannel(int channel);
  void FillDown(int channel, int column);
  void FillUp(int channel, int column);

  // --- Tach grid -------------------------------------------------------
  std::string TachCellText(int column) const;
  CellPicture TachPicture(int column) const;
  bool TachEditable(int column) const { return column == kTachPulses || column == kTachVolts; }
  bool CommitTach(int column, const std::string& text);
  void ToggleTach(int column);

  int TachCount() const;
  int ResponseCount() const;

  // The profile of the working copy's hardware.
  const HardwareProfile& Profile() const;
  // What the applies so far changed; empty while nothing was applied.
  std::optional<ConfigChange> Applied() const { return applied_; }

 private:
  // The channel is on 25 V on a hardware with a 25 V rule: the rule after a
  // range change, or (locked) the one that also blocks IEPE and AC.
  bool IsTwentyFiveVolts(int channel, bool locked) const;
  void ApplyTwentyFiveVoltRule(int channel);
  // The range a channel takes on a hardware change.
  Long DefaultRangeIndex(int channel) const;
  // FullScaleVolts is the list value at RangeIndex.
  bool RangeConsistent(int channel) const;
  // RangeIndex = index, FullScaleVolts = the list value at it, then the 25 V
  // rule.
  void SetRange(int channel, Long index);
  // The source's range index with its list value (paste and fill).
  void CopyRange(int from, int to);
  void FillValue(int from, int to, int column);
  void FollowFirstTach();

  Project& m_;
  ByChannel<Long> iepeSnapshot_{};
  Long highPassSnapshot_ = 0;
  Long hardwareSnapshot_ = 0;
  int copied_ = 0;
  std::optional<ConfigChange> applied_;
};

}  // namespace orvella
