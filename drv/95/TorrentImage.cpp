// Configuration image of the programmable-logic board.
//
// The real image is binary data for that board's logic device and is not
// available here. This stand-in has the image's length (6626 bytes), which is
// all the simulated board checks; a build for the hardware replaces the
// generator below with the real bytes.
#include "Kvrdsp.h"

namespace kvrdsp {

namespace {
constexpr std::array<uint8_t, 6626> MakeImage() {
  std::array<uint8_t, 6626> image{};
  uint32_t x = 0x2545F491;
  for (auto& byte : image) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x);
  }
  return image;
}
}  // namespace

const std::array<uint8_t, 6626> kTorrentImage = MakeImage();

}  // namespace kvrdsp
