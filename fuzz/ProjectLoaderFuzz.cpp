// Feeds arbitrary bytes to the project loader as the project file, window
// layout, display preferences and recent-projects file of one project.
// Every input must load without a crash, leak or hang and leave a project
// whose sizes stay inside the stored layout, or be refused without a write.
// (Saving is left to the companion-file targets: a whole project is
// megabytes per input.)
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "model/ProjectFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvella;
  const std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FuzzModel f;
  Project& m = f.m;
  f.store.files["/data/p.orv"] = bytes;
  f.store.files["/data/p.pset"] = bytes;
  f.store.files["/data/p.dpref"] = bytes;
  f.store.files["/data/ORVEL.ini"] = bytes;
  LoadAppSettings(m);
  UpdateRecentProjects(m);
  std::string refusal;
  if (!LoadProject(m, &refusal) && !refusal.empty()) {
    // A refused project file is never written.
    if (f.store.files["/data/p.orv"] != bytes) std::abort();
    return 0;
  }
  BuildOperationNames(m);
  if (m.WaveBlock.rows() > 8192 || m.RunData.PlaneCount < 1 || m.RunData.PlaneCount > 7)
    std::abort();
  return 0;
}
