// The file store's guards: reads take regular files only and at most a
// limit of bytes, writes never go through a link to another kind of file,
// one writer at a time holds a project's lock, and a save notices another
// program's save since the project was read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "model/ProjectFiles.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::ModelFixture;

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileSafety, ReadsTakeRegularFilesWithinTheirLimit) {
  ModelFixture f;
  const std::string fifo = f.Path("pipe.orv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteText(f.Path("big.json"), std::string(2000, 'x'));
  WriteText(f.Path("fits.json"), std::string(1000, 'x'));
  struct Case {
    std::string path;
    std::uint64_t limit;
    int error;  // 0: read whole
  } cases[] = {
      {"/dev/zero", kDefaultReadLimit, kErrNotRegularFile},  // would never end
      {fifo, kDefaultReadLimit, kErrNotRegularFile},         // would block with no writer
      {f.dir.string(), kDefaultReadLimit, kErrNotRegularFile},
      {f.Path("big.json"), 1999, kErrTooLarge},
      {f.Path("fits.json"), 1000, 0},
      {f.Path("missing.json"), 1000, ENOENT},
  };
  DiskFileStore files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int error = 0;
    const auto bytes = files.ReadAll(c.path, &error, c.limit);
    EXPECT_EQ(bytes.has_value(), c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(FileErrorText(kErrNotRegularFile), "not a regular file");
}

TEST(FileSafety, AProjectThatIsAPipeOrADeviceIsNeitherReadNorWritten) {
  for (const std::string kind : {"fifo", "zero"}) {
    SCOPED_TRACE(kind);
    ModelFixture f;
    f.model.ProjectPath = f.Path("p");
    if (kind == "fifo")
      ASSERT_EQ(::mkfifo(f.Path("p.orv").c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", f.Path("p.orv"));
    LoadProject(f.model);  // returns: nothing blocks or grows
    EXPECT_EQ(fs::symlink_status(f.Path("p.orv")).type(),
              kind == "fifo" ? fs::file_type::fifo : fs::file_type::symlink);
    EXPECT_FALSE(f.ui.messages.empty());
  }
}

TEST(FileSafety, WritesFollowALinkOnlyToAFileOfTheSameKind) {
  struct Case {
    std::string link, target;
    bool followed;
  } cases[] = {
      {"p.orv", "passwd", false},          // a system file's stand-in
      {"p.orv", "elsewhere/q.ORV", true},  // another project, extension in any case
      {"p.orv", "missing.orv", true},      // a project yet to be made
      {"p.orv", "missing", false},        {"devices.xml", "notes.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    test::TempFolder dir;
    fs::create_directories(dir.path() / "elsewhere");
    const bool targetExists = !c.target.starts_with("missing");
    if (targetExists) WriteText(dir.Path(c.target), "root:x:0:0:root:/root:/bin/bash\n");
    fs::create_symlink(dir.Path(c.target), dir.Path(c.link));
    DiskFileStore files;
    EXPECT_EQ(files.WriteAll(dir.Path(c.link), {'n', 'e', 'w'}), c.followed);
    EXPECT_TRUE(fs::is_symlink(dir.Path(c.link)));
    if (c.followed) {
      EXPECT_EQ(Text(dir.Path(c.target)), "new");
    } else {
      EXPECT_EQ(files.WriteError(), kErrLinkToOtherKind);
      if (targetExists)
        EXPECT_EQ(Text(dir.Path(c.target)), "root:x:0:0:root:/root:/bin/bash\n");
      else
        EXPECT_FALSE(fs::exists(dir.Path(c.target)));
    }
  }
}

TEST(FileSafety, ASaveThroughALinkToAnotherKindOfFileIsRefusedAndTold) {
  ModelFixture f;
  WriteText(f.Path("passwd"), "root:x:0:0::/root:/bin/sh\n");
  fs::create_symlink(f.Path("passwd"), f.Path("p.orv"));
  f.model.ProjectPath = f.Path("p");
  EXPECT_FALSE(StoreProjectParts(f.model, {1, 2, 3}));
  ShowProjectSaveFailure(f.model);
  EXPECT_EQ(Text(f.Path("passwd")), "root:x:0:0::/root:/bin/sh\n");
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0], "Unable to save the project in " + f.Path("p.orv") +
                                  ": a symbolic link to another kind of file.");
}

// Counts its pauses and runs `atPause` at the chosen one.
struct SteppedWait : LockWait {
  int pauses = 0, limit = 10, at = -1;
  std::function<void()> atPause;
  bool Pause() override {
    if (++pauses == at && atPause) atPause();
    return pauses <= limit;
  }
};

TEST(FileSafety, OneWriterHoldsAProjectAndASecondWaitsThenRefusesNamingIt) {
  ModelFixture f;
  f.model.ProjectPath = f.Path("p");
  NoLockWait once;
  ASSERT_EQ(LockProject(f.model, once), "");
  const std::string lockFile = f.Path("p.lock");
  EXPECT_EQ(Text(lockFile), "Orvella " + std::to_string(::getpid()) + "\n");

  // A second program: its own store, so its own open of the lock file.
  RecordingOperator ui2;
  DiskFileStore files2;
  Project other(ui2, files2, f.clock, f.model.ProgramFolder);
  other.ProjectPath = f.model.ProjectPath;
  other.WriterName = "orvella-cli";
  SteppedWait gives_up;
  gives_up.limit = 3;
  EXPECT_EQ(LockProject(other, gives_up), "the project " + f.Path("p.orv") +
                                              " is open in Orvella (process " +
                                              std::to_string(::getpid()) + ")");
  EXPECT_EQ(gives_up.pauses, 4);
  // A save of its own is refused at once, naming the holder.
  EXPECT_FALSE(StoreProjectParts(other, {1, 2}));
  EXPECT_EQ(WriteFailureText(other, "the project", ProjectFileName(other)),
            "Unable to save the project in " + f.Path("p.orv") +
                ": it is in use by Orvella (process " + std::to_string(::getpid()) + ").");
  EXPECT_FALSE(fs::exists(f.Path("p.orv")));

  // Released while the second waits: it takes the lock at its next try.
  SteppedWait waits;
  waits.at = 2;
  waits.atPause = [&] { ReleaseProject(f.model); };
  EXPECT_EQ(LockProject(other, waits), "");
  EXPECT_EQ(waits.pauses, 2);
  EXPECT_EQ(Text(lockFile), "orvella-cli " + std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(StoreProjectParts(other, {1, 2}));
  ReleaseProject(other);
  EXPECT_FALSE(fs::exists(lockFile)) << "a released lock leaves no file behind";
}

TEST(FileSafety, ALockFileThatIsALinkOrAnotherNameIsNeverWritten) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ModelFixture f;
    WriteText(f.Path("passwd"), "root:x:0:0::/root:/bin/sh\n");
    if (hard)
      fs::create_hard_link(f.Path("passwd"), f.Path("p.lock"));
    else
      fs::create_symlink(f.Path("passwd"), f.Path("p.lock"));
    DiskFileStore files;
    int error = 0;
    EXPECT_EQ(files.TryLock(f.Path("p.lock"), "Orvella", nullptr, &error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_EQ(Text(f.Path("passwd")), "root:x:0:0::/root:/bin/sh\n");
  }
}

TEST(FileSafety, ASaveNeverOverwritesWhatAnotherProgramSavedSinceTheRead) {
  ModelFixture f;
  f.model.ProjectPath = f.Path("p");
  ASSERT_TRUE(LoadProject(f.model));
  // Another program (no lock of ours is held) stores a run.
  RecordingOperator ui2;
  DiskFileStore files2;
  Project other(ui2, files2, f.clock, f.model.ProgramFolder);
  other.ProjectPath = f.model.ProjectPath;
  LoadProject(other);
  other.RunData.Results[2].RPM = 1234;
  ASSERT_TRUE(StoreProjectParts(other, {2}));
  const auto saved = f.Bytes("p.orv");

  f.model.RunData.Results[0].RPM = 999;
  EXPECT_FALSE(StoreProjectParts(f.model, {1, 2}));
  EXPECT_EQ(f.files.WriteError(), kErrChangedOnDisk);
  EXPECT_EQ(f.Bytes("p.orv"), saved);
  // Read again, the project saves.
  LoadProject(f.model);
  EXPECT_EQ(f.model.RunData.Results[2].RPM, 1234);
  EXPECT_TRUE(StoreProjectParts(f.model, {1, 2}));
}

}  // namespace
}  // namespace orvella
