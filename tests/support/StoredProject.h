// A project stored on disk as the desktop program stores it, for tests of
// commands that read project files: its parts 1 and 2, display preferences
// and window layout under `path` in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "tests/support/TestSupport.h"

namespace orvella::test {

class StoredProjectTest : public ::testing::Test {
 protected:
  // Writes the set-up and run data of `source` under path_.
  void Store(const Project& source) {
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, folder_.path().string());
    m.ProjectSetup = source.ProjectSetup;
    m.RunData = source.RunData;
    m.ProjectPath = path_;
    ResizeBlocks(m, false);
    ASSERT_TRUE(SaveProjectPart(m, 1));
    ASSERT_TRUE(SaveProjectPart(m, 2));
    ASSERT_TRUE(SaveDisplayPrefs(m));
    ASSERT_TRUE(SaveWindowLayout(m));
  }

  TempFolder folder_{"orvella-stored-"};
  std::string path_ = folder_.Path("Fan");  // the project, without extension
};

}  // namespace orvella::test
