// Kills "Save Data" at random moments and checks what it leaves: the
// project must load and hold the run of the last save that finished or of
// the one that was running (results and blocks from the same save, never a
// mix), and no temporary file may outlive the next load.
//
// A child process loads the project and saves run slot 1 again and again,
// each time with a new value in the results and in every sample of both
// blocks, and reports through a pipe when it is ready and after each
// finished save; the parent kills it after a random delay from its ready
// report and inspects the folder and the file. The delay is drawn up to
// three times as long as one save takes here (measured first) unless given.
//
//   save_kill_test [--kills N] [--max-delay-ms D] [--seed S]
//
// Prints its figures and exits 1 when any kill left a project that does not
// load, a mixed or unexpected run, or a temporary file after the next load.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mainwindow/core/RunRecording.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {
namespace {

struct Options {
  int kills = 300;
  int maxDelayMs = 0;  // 0: three times one save
  unsigned seed = 1;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (key == "--kills") o.kills = static_cast<int>(value);
    if (key == "--max-delay-ms") o.maxDelayMs = static_cast<int>(value);
    if (key == "--seed") o.seed = static_cast<unsigned>(value);
  }
  return o;
}

struct Services {
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{DateFromParts(2024, 1, 2), 0}};
};

// The run of slot 1 as the file holds it: the value of its results, or -1
// when the results and the blocks come from different saves.
float StoredRun(Services& s, const std::string& project, bool* loaded) {
  Project m(s.ui, s.files, s.clock, "/nonexistent");
  m.ProjectPath = project;
  *loaded = s.files.Exists(project + ".orv");
  LoadProject(m);
  m.RunData.CurrentStep = 2;
  LoadProjectPart(m, 3);
  const float value = m.RunData.Results[1].Amp1x[2];
  for (const auto& block : {m.WaveBlock.all(), m.SpectrumBlock.all()})
    if (block.front() != value || block.back() != value) return -1;
  return value;
}

[[noreturn]] void SaveForever(const std::string& project, int report) {
  Services s;
  Project m(s.ui, s.files, s.clock, "/nonexistent");
  m.ProjectPath = project;
  LoadProject(m);
  m.RunData.CurrentStep = 2;
  float value = m.RunData.Results[1].Amp1x[2];
  const float ready = -1;
  if (::write(report, &ready, sizeof ready) != sizeof ready) ::_exit(3);
  for (;;) {
    value += 1;
    m.RunData.Results[1].Amp1x[2] = value;
    for (float& v : m.WaveBlock.all()) v = value;
    for (float& v : m.SpectrumBlock.all()) v = value;
    RunState idle;
    if (!SaveData(m, idle).saved) ::_exit(2);
    if (::write(report, &value, sizeof value) != sizeof value) ::_exit(3);
  }
}

int Run(const Options& o) {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvella-kill-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  const std::string project = (dir / "rotor").string();
  Services s;
  {
    Project m(s.ui, s.files, s.clock, "/nonexistent");
    m.ProjectPath = project;
    LoadProject(m);
  }
  const auto isTemporary = [](const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return name != "rotor.orv" && name != "rotor.dpref" && name != "rotor.pset";
  };
  const auto countTemporaries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += isTemporary(e.path());
    return n;
  };

  int maxDelayMs = o.maxDelayMs;
  if (maxDelayMs <= 0) {
    Project m(s.ui, s.files, s.clock, "/nonexistent");
    m.ProjectPath = project;
    LoadProject(m);
    const auto start = std::chrono::steady_clock::now();
    RunState idle;
    SaveData(m, idle);
    const auto took = std::chrono::steady_clock::now() - start;
    maxDelayMs = std::max<int>(
        1,
        3 * static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
  std::mt19937 random(o.seed);
  std::uniform_int_distribution<int> delayUs(0, maxDelayMs * 1000);
  int midWrite = 0, notLoaded = 0, mixed = 0, unexpected = 0, leftAfterLoad = 0, savesDone = 0;
  int asOld = 0, asNew = 0;
  bool created = false;
  float last = StoredRun(s, project, &created);
  for (int k = 0; k < o.kills; ++k) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 2;
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(fds[0]);
      SaveForever(project, fds[1]);
    }
    ::close(fds[1]);
    float ready = 0;
    if (::read(fds[0], &ready, sizeof ready) != sizeof ready || ready != -1) return 2;
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      std::fprintf(stderr, "kill %d: the saving process ended by itself (%d)\n", k, status);
      return 2;
    }
    float reported = 0;
    while (::read(fds[0], &reported, sizeof reported) == sizeof reported) {
      last = reported;
      ++savesDone;
    }
    ::close(fds[0]);

    midWrite += countTemporaries() > 0;
    bool loaded = false;
    const float stored = StoredRun(s, project, &loaded);
    if (!loaded) ++notLoaded;
    if (stored < 0) {
      ++mixed;
    } else if (stored == last) {
      ++asOld;
    } else if (stored == last + 1) {
      ++asNew;  // the save that was running had finished its rename
      last = stored;
    } else {
      ++unexpected;
      last = stored;
    }
    leftAfterLoad += countTemporaries() > 0;
  }
  const int leftAtEnd = countTemporaries();
  std::filesystem::remove_all(dir);

  std::printf(
      "kills: %d (random delay 0..%d ms), finished saves: %d\n"
      "kills that left a temporary file: %d\n"
      "project loads: %d, holds the last finished save: %d, holds the save that was running: "
      "%d\n"
      "mixed runs (results and blocks of different saves): %d, unexpected runs: %d, "
      "project missing: %d\n"
      "kills after which the next load left a temporary file: %d, temporary files at the end: "
      "%d\n",
      o.kills, maxDelayMs, savesDone, midWrite, o.kills - notLoaded, asOld, asNew, mixed,
      unexpected, notLoaded, leftAfterLoad, leftAtEnd);
  const bool ok = notLoaded == 0 && mixed == 0 && unexpected == 0 && leftAfterLoad == 0;
  std::printf("save kill test: %d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace orvella

int main(int argc, char** argv) {
  return orvella::Run(orvella::Parse(argc, argv));
}
