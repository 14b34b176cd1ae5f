// One target per companion file of a project, chosen at build time by
// COMPANION: 1 window layout (.pset), 2 display preferences (.dpref),
// 3 the recent-projects INI. Each input is loaded, saved, loaded again into
// a fresh model and saved again: the two saves must agree byte for byte
// (whatever a load accepts, it keeps).
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "model/ProjectFiles.h"

namespace {

using namespace orvella;

std::string FileOf(const Project& m) {
  if constexpr (COMPANION == 1) return m.ProjectPath + ".pset";
  if constexpr (COMPANION == 2) return m.ProjectPath + ".dpref";
  return IniFileName(m);
}

void Load(Project& m) {
  if constexpr (COMPANION == 1) LoadWindowLayout(m);
  if constexpr (COMPANION == 2) LoadDisplayPrefs(m);
  if constexpr (COMPANION == 3) {
    LoadAppSettings(m);
    UpdateRecentProjects(m);
  }
}

std::vector<std::uint8_t> LoadAndSave(const std::vector<std::uint8_t>& bytes) {
  fuzz::FuzzModel f;
  if constexpr (COMPANION == 3)
    f.store.files["/data/ORVEL.ini"] = bytes;
  else
    f.store.files[FileOf(f.m)] = bytes;
  Load(f.m);
  if constexpr (COMPANION == 1) SaveWindowLayout(f.m);
  if constexpr (COMPANION == 2) SaveDisplayPrefs(f.m);
  if constexpr (COMPANION == 3) SaveAppSettings(f.m);
  auto it = f.store.files.find(FileOf(f.m));
  return it == f.store.files.end() ? std::vector<std::uint8_t>{} : it->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> first = LoadAndSave({data, data + size});
  if (LoadAndSave(first) != first) std::abort();
  return 0;
}
