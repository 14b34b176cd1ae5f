// Saving projects safely: all or nothing, no stale temporary files, failures
// reported with their cause, file permissions respected, files read once.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "model/ProjectFiles.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;
using test::ReadAt;

std::set<std::string> Entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& t : texts) all += t + "|";
  return all;
}

void NewProject(ModelFixture& f, const std::string& name) {
  f.model.ProjectPath = f.Path(name);
  LoadProject(f.model);
}

// Makes a file look as if it was last written an hour ago.
void AgeFile(const std::string& path) {
  timeval times[2]{};
  ::gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ::utimes(path.c_str(), times);
}

// Fails a write part-way through the temporary file with an errno, as a
// full disk or a failing device does.
class FailingChunkStore : public DiskFileStore {
 public:
  explicit FailingChunkStore(int error, int atChunk) : error_(error), atChunk_(atChunk) {}

 protected:
  bool WriteChunk(int fd, const std::uint8_t* data, std::size_t size) override {
    if (++chunks_ >= atChunk_) {
      errno = error_;
      return false;
    }
    return DiskFileStore::WriteChunk(fd, data, size);
  }

 private:
  int error_;
  int atChunk_;
  int chunks_ = 0;
};

TEST(SaveSafety, AFailedWriteKeepsTheOldFileAndTellsItsCause) {
  struct Case {
    int error;
    int atChunk;
    const char* cause;
  };
  for (const Case c :
       {Case{ENOSPC, 1, "No space left on device"}, Case{ENOSPC, 30, "No space left on device"},
        Case{EIO, 12, "Input/output error"}}) {
    SCOPED_TRACE(c.cause);
    ModelFixture f;
    NewProject(f, "rotor");
    const auto before = f.Bytes("rotor.orv");
    const auto entries = Entries(f.dir);

    FailingChunkStore failing(c.error, c.atChunk);
    Project m(f.ui, failing, f.clock, f.model.ProgramFolder);
    m.ProjectPath = f.model.ProjectPath;
    LoadProject(m);
    m.RunData.Results[0].Amp1x[2] = 4.0f;
    EXPECT_FALSE(SaveProjectParts(m, {1, 2, 3}));
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0],
              "Unable to save the project in " + f.Path("rotor.orv") + ": " + c.cause + ".");
    EXPECT_EQ(f.Bytes("rotor.orv"), before);
    EXPECT_EQ(Entries(f.dir), entries);
  }
}

// A file system too small for the project: creating it fails as a whole (no
// part-written project), and a save that finds no room for the new file
// keeps the old one. Needs root to mount; skipped elsewhere.
TEST(SaveSafety, FullTmpfs) {
  ModelFixture f;
  const auto small = f.dir / "small";
  std::filesystem::create_directories(small);
  const auto mountWith = [&](const char* size) {
    const std::string options = std::string("size=") + size;
    return ::mount("tmpfs", small.c_str(), "tmpfs", 0, options.c_str()) == 0;
  };
  if (!mountWith("1m")) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};

  f.model.ProjectPath = (small / "rotor").string();
  LoadProject(f.model);
  EXPECT_NE(Joined(f.ui.messages).find("rotor.orv: No space left on device."), std::string::npos)
      << Joined(f.ui.messages);
  EXPECT_FALSE(std::filesystem::exists(small / "rotor.orv"));
  for (const auto& name : Entries(small)) EXPECT_EQ(name.find(".~"), std::string::npos) << name;

  // Room for one project file, not for its replacement beside it.
  ::umount2(small.c_str(), MNT_DETACH);
  ASSERT_TRUE(mountWith("4m"));
  f.ui.messages.clear();
  Project m(f.ui, f.files, f.clock, f.model.ProgramFolder);
  m.ProjectPath = f.model.ProjectPath;
  LoadProject(m);
  ASSERT_TRUE(f.ui.messages.empty()) << Joined(f.ui.messages);
  std::ifstream in(small / "rotor.orv", std::ios::binary);
  const std::vector<std::uint8_t> before{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(before.size(), 2671616u);
  m.RunData.Results[0].Amp1x[2] = 4.0f;
  EXPECT_FALSE(SaveProjectParts(m, {2, 3}));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_NE(f.ui.messages[0].find(": No space left on device."), std::string::npos);
  std::ifstream again(small / "rotor.orv", std::ios::binary);
  EXPECT_EQ((std::vector<std::uint8_t>{std::istreambuf_iterator<char>(again), {}}), before);
  EXPECT_EQ(Entries(small), (std::set<std::string>{"rotor.orv", "rotor.dpref"}));
}

// Project names near the file-name limit (255 bytes): the temporary names
// must fit too, and a name that cannot be made is reported.
TEST(SaveSafety, LongProjectNames) {
  for (const std::size_t length : {235u, 249u, 251u}) {
    SCOPED_TRACE(length);
    ModelFixture f;
    NewProject(f, std::string(length, 'n'));
    const std::string base = f.Path(std::string(length, 'n'));
    EXPECT_TRUE(std::filesystem::exists(base + ".orv"));
    EXPECT_EQ(std::filesystem::file_size(base + ".orv"), 2671616u);
    if (length + 6 <= 255) {
      EXPECT_TRUE(f.ui.messages.empty()) << Joined(f.ui.messages);
      EXPECT_TRUE(std::filesystem::exists(base + ".dpref"));
      EXPECT_TRUE(SaveWindowLayout(f.model));
      EXPECT_TRUE(std::filesystem::exists(base + ".pset"));
    } else {
      EXPECT_EQ(f.ui.messages,
                (std::vector<std::string>{"Unable to save the display preferences in " + base +
                                          ".dpref: File name too long."}));
    }
  }
}

// Saving over a file respects its permissions and keeps its mode and owner.
// Root may write any file, so a file without any write bit is refused by its
// mode; the unprivileged case runs in a child that drops to "nobody".
TEST(SaveSafety, PermissionsOfTheSavedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set owners and drop privileges";
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool asNobody;
    bool saves;
  };
  for (const Case c : {Case{"read-only for all", 0444, 0, false, false},
                       Case{"root's file, nobody saves", 0644, 0, true, false},
                       Case{"nobody's read-only file", 0444, kNobody, true, false},
                       Case{"group-readable", 0640, 0, false, true},
                       Case{"another user's file", 0600, kNobody, false, true},
                       Case{"nobody's own file", 0600, kNobody, true, true}}) {
    SCOPED_TRACE(c.name);
    ModelFixture f;
    NewProject(f, "rotor");
    const std::string file = f.Path("rotor.orv");
    std::filesystem::permissions(f.dir, std::filesystem::perms::all);  // a shared folder
    ASSERT_EQ(::chown(file.c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const auto before = f.Bytes("rotor.orv");
    f.model.RunData.Results[0].Amp1x[2] = 4.0f;

    bool saved = false;
    if (c.asNobody) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        f.ui.messages.clear();
        const bool ok = SaveProjectParts(f.model, {2});
        const std::string expected =
            "Unable to save the project in " + file + ": Permission denied.";
        ::_exit(ok ? 0 : (f.ui.messages == std::vector<std::string>{expected} ? 1 : 2));
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 2) << "unexpected message";
      ASSERT_NE(WEXITSTATUS(status), 3) << "cannot drop privileges";
      saved = WEXITSTATUS(status) == 0;
    } else {
      saved = SaveProjectParts(f.model, {2});
      if (!saved) {
        EXPECT_EQ(f.ui.messages, (std::vector<std::string>{"Unable to save the project in " + file +
                                                           ": Permission denied."}));
      }
    }
    EXPECT_EQ(saved, c.saves);
    const auto after = f.Bytes("rotor.orv");
    EXPECT_EQ(after == before, !c.saves);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(Entries(f.dir), (std::set<std::string>{"rotor.orv", "rotor.dpref"}));
  }
}

// Temporary files of saves that were killed are removed by the next load or
// save of the same file; a save still running (its file locked) and files of
// other names are left alone.
TEST(SaveSafety, StaleTemporariesAreRemoved) {
  for (const bool bySave : {false, true}) {
    SCOPED_TRACE(bySave ? "save" : "load");
    ModelFixture f;
    NewProject(f, "rotor");
    const auto make = [&f](const std::string& name) { f.Write(name, {1, 2, 3}); };
    make("rotor.orv.~k3Xa9Q");         // killed save
    make("rotor.orv.~saving-Ab3dE9");  // killed save of an earlier version
    AgeFile(f.Path("rotor.orv.~saving-Ab3dE9"));
    make("rotor.orv.~saving-Fresh1");  // perhaps an earlier version saving now
    make("rotor.orv.~Run1ng");         // a save running now
    make("rotor.orv.~notes");          // not ours
    make("other.orv.~k3Xa9Q");         // another project's
    const int running = ::open(f.Path("rotor.orv.~Run1ng").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    if (bySave) {
      ASSERT_TRUE(SaveProjectPart(f.model, 2));
    } else {
      Project m(f.ui, f.files, f.clock, f.model.ProgramFolder);
      m.ProjectPath = f.model.ProjectPath;
      LoadProject(m);
    }
    ::close(running);
    EXPECT_EQ(Entries(f.dir), (std::set<std::string>{
                                  "rotor.orv", "rotor.dpref", "rotor.orv.~saving-Fresh1",
                                  "rotor.orv.~Run1ng", "rotor.orv.~notes", "other.orv.~k3Xa9Q"}));
  }
}

TEST(SaveSafety, ADataFolderThatCannotBeMadeIsReported) {
  ModelFixture f;
  f.Write("file", {0});
  f.model.ProgramFolder = f.Path("file/orvella");
  OpenLastProject(f.model);
  ASSERT_FALSE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.messages[0],
            "Unable to create the data folder " + f.Path("file/orvella") + ": Not a directory.");
}

// Counts the reads and writes of each file.
class CountingStore : public DiskFileStore {
 public:
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path, int* error,
                                                   std::uint64_t limit) const override {
    ++reads[path];
    return DiskFileStore::ReadAll(path, error, limit);
  }
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    ++writes[path];
    return DiskFileStore::WriteAll(path, bytes);
  }
  mutable std::map<std::string, int> reads;
  std::map<std::string, int> writes;
};

// A load reads the project file once; a save of several parts reads it once
// and replaces it once; the bytes are those of one part after the other.
TEST(SaveSafety, OneReadPerLoadAndOneReplacementPerSave) {
  ModelFixture f;
  CountingStore counting;
  Project m(f.ui, counting, f.clock, f.model.ProgramFolder);
  m.ProjectPath = f.Path("rotor");
  const std::string file = f.Path("rotor.orv");
  LoadProject(m);  // creates it
  EXPECT_EQ(counting.writes[file], 1);
  counting.reads.clear();
  counting.writes.clear();

  LoadProject(m);
  EXPECT_EQ(counting.reads[file], 1);
  EXPECT_EQ(counting.writes[file], 0);

  m.RunData.CurrentStep = 4;
  m.RunData.Results[2].Amp1x[2] = 7.5f;
  m.WaveBlock.at(1, 2) = 1.5f;
  m.SpectrumBlock.at(1, 2) = 2.5f;
  counting.reads.clear();
  ASSERT_TRUE(SaveProjectParts(m, {1, 2, 3}));
  EXPECT_EQ(counting.reads[file], 1);
  EXPECT_EQ(counting.writes[file], 1);
  const auto bytes = f.Bytes("rotor.orv");
  EXPECT_EQ(ReadAt<float>(bytes, 24576 + 2 * 262144 + 2048 * 4), 1.5f);
  EXPECT_EQ(ReadAt<float>(bytes, 2646016 + 2 * 102400 + 800 * 4), 2.5f);
  EXPECT_EQ(ReadAt<double>(bytes, 6), f.clock.time.date);  // SavedAt of part 1
}

}  // namespace
}  // namespace orvella
