// Feeds arbitrary bytes to the project loader as the project file, window
// layout, display preferences and recent-projects file of one project.
// Every input must load without a crash, leak or hang, and leave a project
// whose sizes stay inside the stored layout.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ProjectFiles.h"

namespace {

using namespace orvella;

// Files in memory, so the fuzzer runs without touching the disk.
class MemoryStore : public FileStore {
 public:
  bool Exists(const std::string& path) const override { return files.count(path) > 0; }
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path,
                                                   int* error) const override {
    auto it = files.find(path);
    if (it == files.end()) {
      if (error != nullptr) *error = 2;
      return std::nullopt;
    }
    return it->second;
  }
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    files[path] = bytes;
    return true;
  }
  bool Remove(const std::string& path) override { return files.erase(path) > 0; }
  std::vector<std::string> List(const std::string& folder) const override {
    std::vector<std::string> names;
    for (const auto& [path, _] : files)
      if (path.rfind(folder + "/", 0) == 0) names.push_back(path.substr(folder.size() + 1));
    return names;
  }
  bool CreateFolder(const std::string&) override { return true; }
  std::map<std::string, std::vector<std::uint8_t>> files;
};

class SilentOperator : public Operator {
 public:
  void ShowMessage(const std::string&, MessageIcon) override {}
  bool AskYesNo(const std::string&, MessageIcon) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  MemoryStore store;
  SilentOperator ui;
  FixedClock clock{LocalTime{40000.5, 0}};
  Model m(ui, store, clock, "/data");
  store.files["/data/p.orv"] = bytes;
  store.files["/data/p.pset"] = bytes;
  store.files["/data/p.dpref"] = bytes;
  store.files["/data/ORVEL.ini"] = bytes;
  LoadAppSettings(m);
  m.ProjectPath = "/data/p";
  UpdateRecentProjects(m);
  LoadProject(m);
  BuildOperationNames(m);
  SaveProjectPart(m, 1);
  SaveProjectPart(m, 3);
  if (m.WaveBlock.rows() > 8192 || m.RunData.PlaneCount < 1 || m.RunData.PlaneCount > 7 ||
      store.files["/data/p.orv"].size() > std::max<std::size_t>(size, 4000000))
    std::abort();
  return 0;
}
