#include "tests/support/TestSupport.h"

#include <fstream>
#include <random>

#include "model/Units.h"

namespace orvella::test {

Date ModelFixture::DateFromPartsForTests() {
  return DateFromParts(2004, 3, 5, 14, 7, 9);
}

ModelFixture::ModelFixture()
    : dir([] {
        std::random_device rd;
        auto d = std::filesystem::temp_directory_path() /
                 ("orvella-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(d);
        return d;
      }()),
      model(ui, files, clock, (dir / "data").string()) {
  model.AttachRunState(&run);
}

ModelFixture::~ModelFixture() {
  std::filesystem::remove_all(dir);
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
