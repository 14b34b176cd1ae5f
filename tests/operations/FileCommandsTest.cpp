/*
 * Tests the project file commands: the extension and folder helpers, opening a chosen or recent
 * project, creating a new project from the open one, refusing a damaged file while offering a copy
 * or a new project, refusing while acquiring, Save As, and fitting a picture to a printable area.
 * The fixture's project is Rotor in the fixture folder, with .orv, .dpref and .pset files.
 */
#include "mainwindow/core/FileCommands.h"

#include <gtest/gtest.h>

#include "model/ProjectFiles.h"
#include "tests/operations/OperationsFixture.h"

namespace orvella::test {
namespace {

TEST(FileCommands, ProjectExtensionAndFolder) {
  // The extension check ignores case and trailing spaces. A bare ".orv" passes, but "orv" without
  // its dot does not.
  const std::pair<std::string, bool> names[] = {
      {"/p/Rotor.orv", true}, {"/p/Rotor.ORV", true},   {"/p/Rotor.Orv  ", true},
      {"/p/Rotor", false},    {"/p/Rotor.orvx", false}, {"orv", false},
      {".orv", true}};
  for (const auto& [name, ok] : names) EXPECT_EQ(HasProjectExtension(name), ok) << name;
  // The folder keeps its trailing slash, and a bare name gives an empty folder.
  EXPECT_EQ(FolderOfPath("/home/u/Rotor"), "/home/u/");
  EXPECT_EQ(FolderOfPath("Rotor"), "");
  EXPECT_EQ(FolderOfPath("/Rotor"), "/");
}

TEST(FileCommands, OpenAcceptsACapitalExtensionAndNewCopiesTheOpenProject) {
  OperationsFixture f;
  const std::string rotor = f.model.ProjectPath;
  f.MakeProject(1);
  f.model.ProjectPath = f.Path("Other");
  f.model.ProjectSetup.Analyzer.Averages = 9;
  f.model.RunData.PlaneCount = 3;
  // Other is stored with 9 averages and three planes. The fixture then reloads Rotor, so opening
  // Other can be seen to change the model.
  SaveProjectPart(f.model, 1);
  SaveProjectPart(f.model, 2);
  f.model.ProjectPath = rotor;
  LoadProject(f.model);

  // The capital extension is stripped from ProjectPath, and the opened project enters the recent
  // list at index 1.
  EXPECT_EQ(OpenChosenProject(f.model, false, f.Path("Other.ORV")), AskResult::Opened);
  EXPECT_EQ(f.model.ProjectPath, f.Path("Other"));
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.Averages, 9);
  EXPECT_EQ(f.model.AppSettings.RecentProject[1].trimmed(), f.Path("Other"));

  f.model.RunData.Results[0].RPM = 1234;
  SaveProjectPart(f.model, 2);
  // Blocks are saved for steps 0 and 4, so the new project can be checked to have cleared those
  // steps in its own file.
  for (int step : {0, 4}) {  // the blocks of two runs
    f.model.RunData.CurrentStep = static_cast<Integer>(step);
    f.model.WaveBlock.at(3, 2) = 0.5f;
    f.model.SpectrumBlock.at(7, 2) = 0.25f;
    SaveProjectPart(f.model, 3);
  }
  // Passing true creates a new project: the set-up is copied from the open project, while runs and
  // blocks are cleared.
  EXPECT_EQ(OpenChosenProject(f.model, true, f.Path("Fresh.orv")), AskResult::Opened);
  EXPECT_EQ(f.model.ProjectPath, f.Path("Fresh"));
  EXPECT_TRUE(f.files.Exists(f.Path("Fresh.orv")));
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.Averages, 9) << "the set-up comes from the open project";
  EXPECT_EQ(f.model.RunData.Results[0].RPM, 0.0f) << "the new project's runs are cleared";
  // Their waveforms and spectra too, in memory and in the file; the source
  // keeps its own.
  EXPECT_EQ(f.model.WaveBlock.at(3, 2), 0.0f);
  for (int step : {0, 4}) {
    f.model.RunData.CurrentStep = static_cast<Integer>(step);
    LoadProjectPart(f.model, 3);
    EXPECT_EQ(f.model.WaveBlock.at(3, 2), 0.0f) << step;
    EXPECT_EQ(f.model.SpectrumBlock.at(7, 2), 0.0f) << step;
  }
  Project source(f.ui, f.files, f.clock, f.model.ProgramFolder);
  source.ProjectPath = f.Path("Other");
  LoadProject(source);
  source.RunData.CurrentStep = 4;
  LoadProjectPart(source, 3);
  EXPECT_EQ(source.WaveBlock.at(3, 2), 0.5f);
  f.model.RunData.CurrentStep = 0;

  // A wrong extension asks again and leaves the open project in place. An empty name cancels.
  EXPECT_EQ(OpenChosenProject(f.model, false, f.Path("Other.txt")), AskResult::Retry);
  EXPECT_EQ(f.ui.messages.back(), "Project name must have '.orv' extension.");
  EXPECT_EQ(f.model.ProjectPath, f.Path("Fresh"));
  EXPECT_EQ(OpenChosenProject(f.model, false, ""), AskResult::Cancelled);
}

// A chosen or recent project whose file is not a project's leaves the open
// project as it was; a copy or a new project can be opened instead, never
// over the refused file.
TEST(FileCommands, ADamagedProjectKeepsTheOpenOneAndOffersACopyOrANewOne) {
  OperationsFixture f;
  f.MakeProject(1);
  const std::string open = f.model.ProjectPath;
  f.model.RunData.Results[0].RPM = 1795;
  ASSERT_TRUE(SaveProjectPart(f.model, 2));
  auto bytes = f.files.ReadAll(open + ".orv").value();
  // Cutting a real project file to 12000 bytes leaves it too short to hold run data, so opening it
  // is refused.
  bytes.resize(12000);
  ASSERT_TRUE(f.files.WriteAll(f.Path("Bad.orv"), bytes));

  std::string refusal;
  EXPECT_EQ(OpenChosenProject(f.model, false, f.Path("Bad.orv"), &refusal), AskResult::Damaged);
  EXPECT_EQ(
      refusal,
      "Cannot open " + f.Path("Bad.orv") +
          ": it is 12000 bytes long, too short for a project file with run data (15540 bytes at "
          "least). The file was left as it is.");
  EXPECT_EQ(f.model.ProjectPath, open);
  // Opening it as a recent project fails the same way, and it is not added to the recent list.
  EXPECT_FALSE(OpenRecentProject(f.model, f.Path("Bad"), &refusal));
  EXPECT_EQ(f.model.ProjectPath, open);
  EXPECT_NE(f.model.AppSettings.RecentProject[1].trimmed(), f.Path("Bad"));

  // The copy is opened under the "-copy" name and still shows the stored RPM.
  ASSERT_TRUE(OpenReadableCopy(f.model, f.Path("Bad")));
  EXPECT_EQ(f.model.ProjectPath, f.Path("Bad-copy"));
  EXPECT_EQ(f.model.RunData.Results[0].RPM, 1795.0f);

  // A new project may not be created over the refused file, but may be over its copy. The refused
  // file's bytes stay unchanged.
  EXPECT_FALSE(StartNewProjectAs(f.model, f.Path("Bad.orv"), f.Path("Bad")));
  EXPECT_EQ(f.ui.messages.back(),
            "Choose another name: " + f.Path("Bad") + ".orv is the file that could not be opened.");
  ASSERT_TRUE(StartNewProjectAs(f.model, f.Path("Bad-copy.orv"), f.Path("Bad")));
  EXPECT_EQ(f.model.ProjectPath, f.Path("Bad-copy"));
  EXPECT_EQ(f.model.RunData.Results[0].RPM, 0.0f) << "a new project, over the copy";
  EXPECT_EQ(f.files.ReadAll(f.Path("Bad.orv")).value(), bytes);
}

TEST(FileCommands, ProjectCommandsAreRefusedWhileAcquiring) {
  OperationsFixture f;
  // While acquisition is on, both commands refuse, each with its own message.
  f.run.Switch(true);
  EXPECT_FALSE(MayCreateProject(f.model));
  EXPECT_FALSE(OpenRecentProject(f.model, f.Path("Rotor")));
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[0], "Data Acquisition Must Be Turned Off Before Creating A Project.");
  EXPECT_EQ(f.ui.messages[1], "Data Acquisition Must Be Turned Off Before Opening A Project.");
  f.run.Switch(false);
  EXPECT_TRUE(MayCreateProject(f.model));
  EXPECT_FALSE(OpenRecentProject(f.model, "  "));
  EXPECT_TRUE(OpenRecentProject(f.model, f.Path("Rotor")));
}

TEST(FileCommands, SaveAsCopiesTheStoredFilesAndKeepsTheProjectOpen) {
  OperationsFixture f;
  // The unsaved RPM shows that Save As copies the stored files and not the model in memory.
  f.model.RunData.Results[0].RPM = 1500;  // not yet saved
  const auto before = *f.files.ReadAll(f.Path("Rotor.orv"));
  const auto prefs = *f.files.ReadAll(f.Path("Rotor.dpref"));
  const auto layout = *f.files.ReadAll(f.Path("Rotor.pset"));
  EXPECT_TRUE(CopyProjectAs(f.model, f.Path("Copy.orv")));
  EXPECT_EQ(f.model.ProjectPath, f.Path("Rotor"));
  EXPECT_EQ(*f.files.ReadAll(f.Path("Copy.orv")), before);
  EXPECT_EQ(*f.files.ReadAll(f.Path("Copy.dpref")), prefs);
  EXPECT_EQ(*f.files.ReadAll(f.Path("Copy.pset")), layout);

  // An existing target is overwritten.
  f.files.WriteAll(f.Path("Old.orv"), {1, 2, 3});
  EXPECT_TRUE(CopyProjectAs(f.model, f.Path("Old.orv")));
  EXPECT_EQ(*f.files.ReadAll(f.Path("Old.orv")), before);
}

TEST(FileCommands, PicturesAreFittedToThePrintableArea) {
  struct Case {
    double pw, ph, aw, ah;
    bool landscape;
    double w, h;
  };
  // The picture keeps its aspect ratio and is scaled to the tighter of width and height. Landscape
  // is chosen only when the picture is wider than it is tall.
  const Case cases[] = {
      {2000, 1000, 15, 10, true, 15, 7.5},   // twice as wide on a 1.5:1 page: fills the width
      {2000, 1000, 30, 10, true, 20, 10},    // on a 3:1 page: fills the height
      {1000, 2000, 10, 15, false, 7.5, 15},  // portrait
      {1000, 1000, 10, 10, false, 10, 10},   // square
  };
  for (const auto& c : cases) {
    const auto fit = FitPicture(c.pw, c.ph, c.aw, c.ah);
    EXPECT_EQ(fit.landscape, c.landscape);
    EXPECT_DOUBLE_EQ(fit.width, c.w);
    EXPECT_DOUBLE_EQ(fit.height, c.h);
  }
}

}  // namespace
}  // namespace orvella::test
