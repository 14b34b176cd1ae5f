/*
 * A temporary folder made by mkdtemp and removed with all it holds on destruction, and a model
 * fixture whose project keeps its data under that folder's "data" path and reports the fixture's
 * own run state.
 */
#include "tests/support/TestSupport.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>

#include "model/Units.h"

namespace orvella::test {

Date ModelFixture::DateFromPartsForTests() {
  return DateFromParts(2004, 3, 5, 14, 7, 9);
}

TempFolder::TempFolder(const std::string& prefix) {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern ends up naming the created folder.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder: " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so the destructor
  // never throws.
  std::filesystem::remove_all(path_, ec);
}

ModelFixture::ModelFixture() : model(ui, files, clock, (dir / "data").string()) {
  model.AttachRunState(&run);
}

std::vector<std::uint8_t> ModelFixture::Bytes(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void ModelFixture::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orvella::test
