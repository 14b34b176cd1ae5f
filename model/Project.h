// The project model: the instrumentation and analyser set-up (ProjectSetup),
// the state of the balance procedure with every run's results (RunData), the
// window layout and display preferences of the project, the recent-projects
// list, the waveform and spectrum blocks, the values derived from the set-up
// and the name tables. What the program is doing now (RunState) belongs to
// the owner of the acquisition; the model only shows it.
//
// One Project object is owned by the application and passed by reference; tests
// make as many as they like. Reserved blocks are carried byte for byte so a
// file saved by us keeps what another version wrote there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/BlockGeometry.h"
#include "model/RunState.h"
#include "model/Services.h"
#include "model/Types.h"

namespace orvella {

// Channel types.
constexpr Integer kAcceleration = 0;
constexpr Integer kVelocity = 1;
constexpr Integer kDisplacement = 2;
constexpr Integer kTach = 5;
constexpr Integer kUnused = 6;

constexpr int kChannels = 8;
constexpr int kMaxPlanes = 7;  // one channel is always the tach
constexpr int kRunSlots = 10;  // 0 initial, 1..P trial runs, P+1 trim
constexpr int kOperationNames = 19;
constexpr int kWeightsPerPlane = 10;

struct ChannelSetup {
  ByChannel<Integer> ChannelType{};
  ByChannel<FixedText<16>> ChannelName{};
  ByChannel<double> EUPerVolt{};     // engineering units per volt
  ByChannel<Single> PulsesPerRev{};  // tach only
  ByChannel<double> RangeLow{};
  ByChannel<double> RangeHigh{};
  ByChannel<std::string> EUName{};  // variable-length text
  ByChannel<double> Reserved1{};
  ByChannel<double> RunoutAmp{};    // stored slow-roll 1x amplitude
  ByChannel<double> RunoutPhase{};  // degrees
  ByChannel<double> SensorAngle{};  // degrees
  ByChannel<double> FullScaleVolts{};
  ByChannel<Integer> TriggerSlope{};  // 1 rising, otherwise falling
  ByChannel<double> TriggerVolts{};
  ByChannel<Integer> ExcludeFromSolution{};
  std::array<std::uint8_t, 32> Reserved2{};  // 4 bytes per channel
  ByChannel<Long> Coupling{};                // 2 DC, otherwise AC; valid 1..2
  ByChannel<Integer> RotationDir{};          // 1 CW, otherwise CCW
  ByChannel<Integer> Integration{};          // 0 none, 1 single, 2 double
  ByChannel<Long> IepeOn{};                  // 1 on; valid 0..1
  std::array<std::uint8_t, 16> Reserved3{};  // 2 bytes per channel
  ByChannel<Long> RangeIndex{};              // index into the hardware's range list
};

struct AnalyzerSetup {
  Integer Averages = 0;
  Long BlockSize = 0;       // samples per block and channel
  double AnalysisRate = 0;  // analysis span in Hz
  Integer FFTWindow = 0;    // 0 none, 1 Hanning, 2 Flat Top, 3 Blackman Harris
  Single Reserved1 = 0;     // three values set for a new project, never read
  Single Reserved2 = 0;
  Long Reserved3 = 0;
  Single CutoffSingle = 0;  // Hz
  Single CutoffDouble = 0;  // Hz
  FixedText<255> MachinePicture{};
  Table<FixedText<94>, 5> CommentLine{};
  Table<Date, 5> CommentDate{};
  Long Hardware = 0;           // 0..6
  Single CutoffNone = 0;       // Hz
  Long HighPassOption = 0;     // 0: 0.1 Hz corner, 1: 1.0 Hz corner
  Long OverloadOn = 0;         // 1 on
  Single OverloadPercent = 0;  // 50..100
  Integer UnitsSystem = 0;     // 0 mils, 1 in, 2 microns, 3 mm
  std::array<std::uint8_t, 10> Reserved4{};
};

struct PlaneSetup {
  Table<Integer, 8> LocationMode{};   // nonzero: discrete balance locations
  Table<Single, 8> LocationOffset{};  // degrees
  Table<Long, 8> LocationCount{};
};

struct ProjectSetupRecord {
  Integer VersionMajor = 0, VersionMinor = 0, VersionRevision = 0;
  Date SavedAt = 0;
  ChannelSetup Channels;
  AnalyzerSetup Analyzer;
  std::array<std::uint8_t, 80 * 16 + 2240> Reserved{};
  PlaneSetup Planes;
  std::array<std::uint8_t, 64> ReservedTail{};
};

struct RunStamp {
  Date RecordedAt = 0;
  Long Milliseconds = 0;
  Single RPM = 0;
  std::array<std::uint8_t, 8> Reserved1{};
  Single Cleared1 = 0, Cleared2 = 0;
  Long BlockSize = 0;
  Long AnalysisRate = 0;
  std::array<std::uint8_t, 36> Reserved2{};
};

struct RunResult {
  Single RPM = 0;
  ByChannel<Single> Amp1x{};
  ByChannel<Single> Phase1x{};  // degrees 0..360
  ByChannel<Single> Overall{};
  std::array<std::uint8_t, 448> Reserved{};
};

struct TrialWeightSet {
  Flag KeepTrialWeight = 0;
  std::array<Single, kWeightsPerPlane> Weight{};  // entries 0..9
  std::array<Single, kWeightsPerPlane> Angle{};   // degrees
  std::array<std::uint8_t, 40> Reserved{};
};

struct RunDataRecord {
  Integer VersionMajor = 0, VersionMinor = 0, VersionRevision = 0;
  Integer CurrentStep = 0;
  Integer ResponseChannels = 0;
  Integer PlaneCount = 0;
  Table<RunStamp, kRunSlots, 0> Stamps{};
  Table<RunResult, kRunSlots, 0> Results{};
  Table<TrialWeightSet, 8> TrialWeights{};
  Integer GoodmanOption = 0;  // 1: weighted least squares
  std::array<std::uint8_t, 118> Reserved{};
};

// Window rectangle in twips, stored in this order.
struct WindowRect {
  Long Height = 0, Width = 0, Top = 0, Left = 0;
};

// The balance toolkit's persisted inputs (window-layout bytes 176..409).
struct ToolkitState {
  Integer ToolkitMaterial = 0, ToolkitStockShape = 0, ToolkitUnits = 0, ToolkitGrade = 0;
  Integer DrillMode = 0, ChordMode = 0;
  Single RunoutV1Amp = 0, RunoutV1Phase = 0, RunoutV2Amp = 0, RunoutV2Phase = 0;
  Single ChordRadius = 0;
  std::array<Single, 3> ChordValues{};  // angle, chord, arc
  std::array<Single, 10> ResolveWeights{};
  std::array<Single, 10> ResolveAngles{};
  Single TrialRotorWeight = 0, TrialRadius = 0, TrialSpeed = 0;
  Single ToleranceRotorWeight = 0, ToleranceSpeed = 0;
  Single SplitClosestAngle = 0, SplitSpreadAngle = 0, SplitEffectiveWeight = 0;
  Single DrillDiameter = 0, DrillWeight = 0, DrillDepth = 0;
  Single ArcWeight = 0, ArcLength = 0, ArcRadius = 0;
  Integer RoundMode = 0;
  Single RoundDiameter = 0, RoundLength = 0, RoundWeight = 0;
  Integer FlatMode = 0;
  Single FlatHeight = 0, FlatLength = 0, FlatWidth = 0, FlatWeight = 0;
  Integer ArcMode = 0;
  Single ArcWeightPerLength = 0;
  Integer TrialMode = 0;
  Single TrialWeight = 0;
  Integer SplitMode = 0;
  Single SplitBalanceWeight = 0, SplitEffectiveAngle = 0;
};

struct WindowLayoutRecord {
  Integer VersionMajor = 0, VersionMinor = 0, VersionRevision = 0;
  Date SavedAt = 0;
  Flag PictureOpen = 0, CommentsOpen = 0, ProjectsOpen = 0, SolutionOpen = 0;
  ByChannel<Integer> PlotChannel{};
  Integer WeightsLayoutFlag = 0;
  WindowRect CommentsRect, PictureRect, ProjectsRect;
  ByChannel<Integer> ChannelFlagA{};
  ByChannel<Integer> ChannelFlagB{};
  Integer Reserved1 = 0;
  std::array<std::uint8_t, 16> Reserved2{};
  Flag WeightsOpen = 0;
  WindowRect WeightsRect, SolutionRect;
  Long AnnotationMode = 0;
  ToolkitState Toolkit;
};

// Colours are 0x00BBGGRR as stored.
struct DisplayPrefsRecord {
  Integer VersionMajor = 0, VersionMinor = 0;
  Long VersionRevision = 0;
  Integer FrequencyUnits = 0;  // 0 Hz, 1 CPM, 2 orders
  ByChannel<Long> TraceColor{};
  FixedText<20> MachineName{};
  Long BorderColor = 0, BackgroundColor = 0, GridColor = 0, FrameColor = 0;
  Long ReportViewer = 0;  // 0 text viewer, 1 word processor, 2 spreadsheet
  std::array<std::uint8_t, 72> Reserved{};
};

struct AppSettingsRecord {
  Integer VersionMajor = 0, VersionMinor = 0, VersionRevision = 0;
  Date SavedAt = 0;
  std::array<std::uint8_t, 128> Reserved{};
  Table<FixedText<255>, 5> RecentProject{};
};

// Fixed name tables.
extern const std::array<const char*, 5> ChannelTypeNames;  // type 5, 6 use entries 3, 4
extern const std::array<const char*, 3> IntegrationNames;
extern const std::array<const char*, 4> IntegrationUnitNames;
extern const std::array<const char*, 4> WindowNames;
extern const std::array<Single, 3> FlatTopCoeffs;

// The name of a channel type ("Acceleration" … "Unused"), "" for an invalid type.
std::string ChannelTypeName(int type);

class Project {
 public:
  Project(Operator& ui, FileStore& files, Clock& clock, std::string programFolder);

  // Stored records.
  ProjectSetupRecord ProjectSetup;
  RunDataRecord RunData;
  WindowLayoutRecord WindowLayout;
  DisplayPrefsRecord DisplayPrefs;
  AppSettingsRecord AppSettings;

  // Waveform of the current run, waveform of the latest block, spectrum of
  // the latest block.
  Block WaveBlock, LiveWave, SpectrumBlock;

  std::string ProjectPath;  // full path without extension

  // Derived from ProjectSetup when a set-up is loaded or applied
  // (CheckOneTach, the unit and window factors); not stored.
  Integer TachChannel = 0;
  Single GravityFactor = 1, DisplacementFactor = 1;
  ByChannel<Single> ChannelSpecScale{};
  Single WindowENBW = 1, WindowAmpFactor = 1;
  std::array<std::string, kOperationNames> OpName{};

  // Where the recent-projects file and the default project live.
  std::string ProgramFolder;

  // What the last load of the run data repaired that the operator should
  // hear of (a file of 8 planes read as 7); the window shows it when the
  // project opens, orvella-cli on stderr.
  std::vector<std::string> LoadWarnings;

  // The name this program gives in the writers' locks it takes ("Orvella",
  // "orvella-cli").
  std::string WriterName = "Orvella";
  // The project's writers' lock while this program holds it: the window
  // while the project is open, a command for its load, patch and save.
  // Saves without it take it for themselves.
  std::unique_ptr<WriterLock> ProjectLock;
  // The lock file ProjectLock was taken on.
  std::string ProjectLockFile;
  // The project file as this program last read or wrote it; a save refuses
  // to replace a file that another program changed since.
  std::optional<FileStamp> DiskStamp;

  // What the program is doing now (acquiring, averages, procedure mode), as
  // kept by the owner of the acquisition; an idle state until one is
  // attached. The owner outlives the model or detaches with nullptr.
  const RunState& Run() const { return *run_; }
  void AttachRunState(const RunState* run);

  Operator& ui() const { return *ui_; }
  FileStore& files() const { return *files_; }
  const Clock& clock() const { return *clock_; }

 private:
  Operator* ui_;
  FileStore* files_;
  Clock* clock_;
  const RunState* run_;
};

// The per-user data folder: $XDG_DATA_HOME/orvella, else ~/.local/share/orvella.
std::string DefaultProgramFolder();

// Run slot of an operation step: step / 2 rounded with halves to even.
int SlotOfStep(int step);

// The block size of a new project (800 lines).
constexpr Long kDefaultBlockSize = 2048;
void SetProjectDefaults(Project& m);
void RepairLoadedProject(Project& m);
void CheckOneTach(Project& m);
// The geometry of the stored blocks: the set-up's, with the block size held
// within 0..kMaxBlockSamples.
BlockGeometry StoredBlockGeometry(const AnalyzerSetup& a);
// WaveBlock and SpectrumBlock sized for a geometry (8 channels each), zeroed.
void RedimBlocks(Project& m, const BlockGeometry& g);
// RedimBlocks for the stored geometry of the set-up, after checking that
// there is one Tach channel.
void ResizeBlocks(Project& m, bool checkTach = true);
// The hardware's channel count and full-scale ranges (index 0 first, as
// RangeIndex counts), read from its HardwareProfile.
int ChannelCountFor(int hardware);
std::span<const double> HardwareRanges(int hardware);
void SetStep(Project& m, int direction);
void ClearRun(Project& m, int slot);
void ClearPlaneWeights(Project& m, int plane);
void BuildOperationNames(Project& m);
// The version stamp of the running program.
void StampVersion(Integer& major, Integer& minor, Integer& revision);

}  // namespace orvella
