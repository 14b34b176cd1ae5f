// `set` on a project stored on disk: values the configuration dialog and
// the trial weights window take land in the file; a value they refuse
// names its field and leaves every byte of the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/CliSupport.h"
#include "cli/SetCommands.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/support/StoredProject.h"

namespace orvella {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new project as `orvella-cli new` makes it: a tach on channel 1, an
// accelerometer on channel 2, one plane.
class SetCommand : public test::StoredProjectTest {
 protected:
  void SetUp() override {
    for (const char* ext : {".orv", ".pset", ".dpref"}) std::filesystem::remove(path_ + ext);
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, folder_.path().string());
    m.ProjectPath = path_;
    ASSERT_TRUE(LoadProject(m));
  }

  // The project as stored now, read into `m`.
  void Read(Project& m) {
    m.ProjectPath = path_;
    LoadProject(m);
  }
  std::string Bytes() { return Slurp(path_ + ".orv"); }

  RecordingOperator ui_;
  ReadOnlyFileStore files_;
  SystemClock clock_;
};

TEST_F(SetCommand, TakenValuesLandInTheFile) {
  using Check = std::function<void(const Project&)>;
  const auto& c = [](const Project& m) -> const ChannelSetup& { return m.ProjectSetup.Channels; };
  struct Row {
    std::vector<std::string> assignments;
    Check check;
  } rows[] = {
      {{"ChannelName[2]=Inboard", "EUPerVolt[2]=100", "Integration[2]=0"},
       [&](const Project& m) {
         EXPECT_EQ(Trim(c(m).ChannelName[2].str()), "Inboard");
         EXPECT_EQ(c(m).EUPerVolt[2], 100);  // stored as EU per volt
         EXPECT_EQ(c(m).Integration[2], 0);
       }},
      // The type comes first wherever it is given: choosing it brings the
      // type's defaults, which must not overwrite the name given with it.
      {{"ChannelName[3]=Outboard", "ChannelType[3]=1", "PlaneCount=2"},
       [&](const Project& m) {
         EXPECT_EQ(c(m).ChannelType[3], kVelocity);
         EXPECT_EQ(Trim(c(m).ChannelName[3].str()), "Outboard");
         EXPECT_EQ(c(m).EUName[3], "ips");
         EXPECT_EQ(m.RunData.ResponseChannels, 2);
         EXPECT_EQ(m.RunData.PlaneCount, 2);
       }},
      {{"TriggerVolts[1]=0.5", "TriggerSlope[1]=1", "PulsesPerRev[1]=2", "RotationDir[1]=1"},
       [&](const Project& m) {
         EXPECT_EQ(c(m).TriggerVolts[1], 0.5);
         EXPECT_EQ(c(m).TriggerSlope[1], 1);
         EXPECT_EQ(c(m).PulsesPerRev[1], 2);
         EXPECT_EQ(c(m).RotationDir[1], 1);
       }},
      {{"TriggerVolts[1]=-1"}, [&](const Project& m) { EXPECT_EQ(c(m).TriggerVolts[1], -1); }},
      {{"SensorAngle[2]=270", "RunoutPhase[2]=45"},
       [&](const Project& m) {
         EXPECT_EQ(c(m).SensorAngle[2], 270);
         EXPECT_EQ(c(m).RunoutPhase[2], 45);
       }},
      // Coupling and sensor supply limit each other: taken in the order given.
      {{"Coupling[2]=2", "Coupling[2]=1", "IepeOn[2]=1"},
       [&](const Project& m) {
         EXPECT_EQ(c(m).Coupling[2], 1);
         EXPECT_EQ(c(m).IepeOn[2], 1);
       }},
      {{"Averages=8", "AnalysisRate=500", "BlockSize=4096", "FFTWindow=3"},
       [](const Project& m) {
         const auto& a = m.ProjectSetup.Analyzer;
         EXPECT_EQ(a.Averages, 8);
         EXPECT_EQ(a.AnalysisRate, 500);
         EXPECT_EQ(a.BlockSize, 4096);
         EXPECT_EQ(a.FFTWindow, 3);
       }},
      {{"KeepTrialWeight[1]=0", "TrialWeight[1]=10@0,5.5@90"},
       [](const Project& m) {
         const auto& w = m.RunData.TrialWeights[1];
         EXPECT_EQ(w.KeepTrialWeight, 0);
         EXPECT_EQ(w.Weight[0], 10);
         EXPECT_EQ(w.Weight[1], 5.5);
         EXPECT_EQ(w.Angle[1], 90);
         EXPECT_EQ(w.Weight[2], 0);
       }},
      // Fixed locations: a weight goes on the location at its angle.
      {{"TrialWeight[1]=3@45", "LocationMode[1]=1", "LocationCount[1]=8"},
       [](const Project& m) {
         EXPECT_EQ(m.ProjectSetup.Planes.LocationCount[1], 8);
         EXPECT_EQ(m.RunData.TrialWeights[1].Weight[0], 3);
         EXPECT_EQ(m.RunData.TrialWeights[1].Angle[0], 45);
       }},
      {{"TrialWeight[1]=2@10", "TrialWeight[1]="},
       [](const Project& m) { EXPECT_EQ(m.RunData.TrialWeights[1].Weight[0], 0); }},
  };
  for (const Row& r : rows) {
    SetUp();  // a fresh project for each row
    SCOPED_TRACE(r.assignments.front());
    ASSERT_NO_THROW(cli::SetProjectFields(path_, r.assignments));
    Project m(ui_, files_, clock_, folder_.path().string());
    Read(m);
    r.check(m);
  }
}

TEST_F(SetCommand, RefusedValueNamesItsFieldAndChangesNoByte) {
  struct Row {
    std::vector<std::string> assignments;
    const char* message;
  } rows[] = {
      {{"EUPerVolt[2]=0"}, "EUPerVolt[2]=0: mV/EU must not be 0. Invalid Value Entered."},
      // All or nothing: the name before the refused value is not stored.
      {{"ChannelName[2]=Inboard", "Averages=51"},
       "Averages=51: 1 < Number of Averages < 50. Invalid Value Entered."},
      {{"Averages=many"}, "Averages=many: not a number"},
      {{"AnalysisRate=700"}, "AnalysisRate=700: must be one of 10, 20, 50, 100,"},
      {{"Integration[2]=3"}, "Integration[2]=3: must be 0 (None), 1 (Single) or 2 (Double)"},
      {{"ChannelType[2]=1", "Integration[2]=2"}, "Integration[2]=2: must be 0 (None) or 1"},
      {{"ChannelType[2]=3"}, "ChannelType[2]=3: must be 0 (Acceleration)"},
      {{"ChannelType[1]=0"}, "ChannelType[1]=0: A Tach Input Channel must be configured."},
      {{"ChannelType[2]=6"}, "ChannelType[2]=6: A Response Input Channel must be configured."},
      {{"EUPerVolt[4]=10"}, "EUPerVolt[4]=10: not set on a channel of type Unused"},
      {{"TriggerVolts[1]=5"}, "TriggerVolts[1]=5: -FSV < Trigger Voltage <  +FSV."},
      {{"TriggerVolts[2]=1"}, "TriggerVolts[2]=1: channel 2 is not a Tach channel"},
      {{"TriggerSlope[1]=2"}, "TriggerSlope[1]=2: must be 0 or 1"},
      {{"PulsesPerRev[1]=0"}, "PulsesPerRev[1]=0: 1 < Pulses Per Rev <  9999."},
      {{"SensorAngle[2]=-10"}, "SensorAngle[2]=-10: 0. < Probe Location <  180."},
      {{"IepeOn[2]=1", "Coupling[2]=2"}, "Coupling[2]=2: an IEPE sensor is always AC-coupled"},
      {{"Coupling[2]=2", "IepeOn[2]=1"}, "IepeOn[2]=1: not with DC coupling"},
      {{"PlaneCount=2"}, "PlaneCount=2: must be 1 to 1"},
      {{"TrialWeight[2]=1@0"}, "TrialWeight[2]=1@0: the project has 1 balance plane"},
      {{"TrialWeight[1]=10"}, "TrialWeight[1]=10: \"10\" is not MASS@ANGLE"},
      {{"TrialWeight[1]=-1@0"}, "TrialWeight[1]=-1@0: a mass must not be negative"},
      {{"TrialWeight[1]=1@0,1@1,1@2,1@3,1@4,1@5,1@6,1@7,1@8,1@9,1@10"},
       "at most 10 weights per plane"},
      {{"LocationMode[1]=1", "LocationCount[1]=8", "TrialWeight[1]=3@40"},
       "TrialWeight[1]=3@40: the plane's balance locations are at 0, 45, 90,"},
      {{"LocationCount[1]=1"}, "LocationCount[1]=1: Invalid Value Entered. 2 < Balance Locations"},
      {{"Foo=1"}, "Foo: not a field that set changes"},
      {{"EUPerVolt=1"}, "EUPerVolt: needs a channel number, as EUPerVolt[1]"},
      {{"EUPerVolt[9]=1"}, "EUPerVolt[9]: the channel must be 1 to 8"},
      {{"Averages[1]=5"}, "Averages[1]: Averages takes no number in brackets"},
      {{"Averages"}, "\"Averages\" is not NAME=VALUE"},
  };
  const std::string before = Bytes();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.assignments.back());
    std::string message = "(taken)";
    try {
      cli::SetProjectFields(path_, r.assignments);
    } catch (const cli::UsageError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(r.message), std::string::npos) << message;
    EXPECT_TRUE(Bytes() == before);
  }
  // A project that is not there is no bad value: the command fails (exit 1)
  // and creates nothing.
  try {
    cli::SetProjectFields(folder_.Path("Missing"), {"Averages=5"});
    ADD_FAILURE() << "a missing project was taken";
  } catch (const cli::CommandError& e) {
    EXPECT_EQ(dynamic_cast<const cli::UsageError*>(&e), nullptr) << e.what();
    EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("Missing.orv")));
}

}  // namespace
}  // namespace orvella
