// Loading and saving a project file with data in every run slot (2048-sample
// blocks, about 3.6 MB) in a folder of the temporary file system: a whole
// load, a save of the 7 KB run data alone, a save of parts 1 to 3, and "Save
// Data" (run data and blocks). Saves include syncing the file and its
// folder, so their times follow the disk; goals: load 10 ms, Save Data 15 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "mainwindow/core/RunRecording.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {
namespace {

struct BenchProject {
  std::filesystem::path dir;
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{{45000, 0}};
  Project m{ui, files, clock, "/nonexistent"};

  BenchProject() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("orvella-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    m.ProgramFolder = dir.string();
    m.ProjectPath = (dir / "rotor").string();
    LoadProject(m);  // creates it
    m.RunData.PlaneCount = 3;
    for (int step = 0; step <= 2 * kRunSlots - 2; step += 2) {
      m.RunData.CurrentStep = static_cast<Integer>(step);
      for (float& v : m.WaveBlock.all()) v = static_cast<float>(step) + 0.5f;
      for (float& v : m.SpectrumBlock.all()) v = static_cast<float>(step) + 0.25f;
      SaveProjectPart(m, 2);
      SaveProjectPart(m, 3);
    }
    m.RunData.CurrentStep = 2;
  }
  ~BenchProject() { std::filesystem::remove_all(dir); }
};

void BM_LoadProject(benchmark::State& state) {
  BenchProject p;
  for (auto _ : state) {
    Project m(p.ui, p.files, p.clock, p.dir.string());
    m.ProjectPath = p.m.ProjectPath;
    LoadProject(m);
    benchmark::DoNotOptimize(m.RunData.PlaneCount);
  }
}

void BM_SaveRunData(benchmark::State& state) {
  BenchProject p;
  for (auto _ : state) benchmark::DoNotOptimize(SaveProjectPart(p.m, 2));
}

void BM_SaveParts123(benchmark::State& state) {
  BenchProject p;
  for (auto _ : state) {
    bool ok = SaveProjectPart(p.m, 1);
    ok = SaveProjectPart(p.m, 2) && ok;
    ok = SaveProjectPart(p.m, 3) && ok;
    benchmark::DoNotOptimize(ok);
  }
}

void BM_SaveData(benchmark::State& state) {
  BenchProject p;
  RunState run;  // not acquiring: nothing to pause
  for (auto _ : state) {
    benchmark::DoNotOptimize(SaveData(p.m, run).saved);
  }
}

#define ORVELLA_FILE_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)

ORVELLA_FILE_BENCH(BM_LoadProject);
ORVELLA_FILE_BENCH(BM_SaveRunData);
ORVELLA_FILE_BENCH(BM_SaveParts123);
ORVELLA_FILE_BENCH(BM_SaveData);

}  // namespace
}  // namespace orvella
