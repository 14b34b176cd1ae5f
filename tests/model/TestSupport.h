/*
 * Declares the state that model tests share, and a reader that takes a raw value of type T from a
 * byte buffer at a given offset.
 */
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectModel.h"
#include "Units.h"

namespace orvella::test {

// A temporary folder, a recording operator, disk files and a fixed clock.
struct ModelFixture {
  ModelFixture();
  ~ModelFixture();
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::vector<std::uint8_t> Bytes(const std::string& name) const;
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  std::filesystem::path dir;
  RecordingOperator ui;
  DiskFileStore files;
  FixedClock clock{LocalTime{DateFromPartsForTests(), 250}};
  Model model;

  static Date DateFromPartsForTests();
};

template <typename T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  T v{};
  // Copying with memcpy avoids alignment and aliasing problems. No bounds check is made, so at +
  // sizeof(T) must lie within bytes.
  std::memcpy(&v, bytes.data() + at, sizeof(T));
  return v;
}

}  // namespace orvella::test
