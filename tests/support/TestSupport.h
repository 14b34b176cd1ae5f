#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/Units.h"

namespace orvella::test {

// Disk files that refuse to write, or create as a folder, any path ending in
// a chosen suffix, failing with an errno as a full disk or a read-only
// folder does. Nothing is refused until Refuse is called.
class RefusingFileStore : public DiskFileStore {
 public:
  void Refuse(std::string suffix, int error) {
    suffix_ = std::move(suffix);
    error_ = error;
  }
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    return !Refused(path) && DiskFileStore::WriteAll(path, bytes);
  }
  bool CreateFolder(const std::string& folder) override {
    return !Refused(folder) && DiskFileStore::CreateFolder(folder);
  }

 private:
  bool Refused(const std::string& path) {
    if (error_ == 0 || !path.ends_with(suffix_)) return false;
    SetWriteError(error_);
    return true;
  }
  std::string suffix_;
  int error_ = 0;
};

// Disk files on a disk that fills up: every write of a temporary file's
// content fails with ENOSPC, after the file was created, as a full disk
// fails a save.
class FullDiskFileStore : public DiskFileStore {
 protected:
  bool WriteChunk(int, const std::uint8_t*, std::size_t) override {
    errno = ENOSPC;
    return false;
  }
};

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  // `prefix` starts the folder's name, to tell whose folder it is.
  explicit TempFolder(const std::string& prefix = "orvella-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A temporary folder, a recording operator, disk files and a fixed clock.
struct ModelFixture {
  ModelFixture();
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::vector<std::uint8_t> Bytes(const std::string& name) const;
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  RecordingOperator ui;
  RefusingFileStore files;
  FixedClock clock{LocalTime{DateFromPartsForTests(), 250}};
  Project model;
  RunState run;  // what the model shows as its run state

  static Date DateFromPartsForTests();
};

template <typename T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  T v{};
  std::memcpy(&v, bytes.data() + at, sizeof(T));
  return v;
}

}  // namespace orvella::test
