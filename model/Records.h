// Byte layouts of the stored records: packed, little-endian, texts in
// Windows-1252. Each record has one field list (Visit) that both reading and
// writing walk, so the two directions cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella {

constexpr std::uint64_t kRunDataOffset = 8192;
constexpr std::uint64_t kRunDataSize = 7348;
constexpr std::uint64_t kWaveOffset = 24576;
constexpr std::uint64_t kWaveSlotSize = 262144;
constexpr std::uint64_t kSpectrumOffset = 2646016;
constexpr std::uint64_t kWindowLayoutSize = 410;
constexpr std::uint64_t kDisplayPrefsSize = 154;
constexpr std::uint64_t kAppSettingsSize = 1417;
constexpr std::size_t kMaxUnitNameChars = 255;

std::uint64_t WaveOffsetOfSlot(int slot);
std::uint64_t SpectrumOffsetOfSlot(int slot);

std::vector<std::uint8_t> EncodeProjectSetup(const ProjectSetupRecord& r);
std::vector<std::uint8_t> EncodeRunData(const RunDataRecord& r);
std::vector<std::uint8_t> EncodeWindowLayout(const WindowLayoutRecord& r);
std::vector<std::uint8_t> EncodeDisplayPrefs(const DisplayPrefsRecord& r);
std::vector<std::uint8_t> EncodeAppSettings(const AppSettingsRecord& r);

// Decoders read from the start of bytes; bytes beyond the end read as zeros.
// They return the number of bytes the record spans.
std::size_t DecodeProjectSetup(const std::vector<std::uint8_t>& bytes, ProjectSetupRecord& r);
std::size_t DecodeRunData(const std::vector<std::uint8_t>& bytes, RunDataRecord& r);
std::size_t DecodeWindowLayout(const std::vector<std::uint8_t>& bytes, WindowLayoutRecord& r);
std::size_t DecodeDisplayPrefs(const std::vector<std::uint8_t>& bytes, DisplayPrefsRecord& r);
std::size_t DecodeAppSettings(const std::vector<std::uint8_t>& bytes, AppSettingsRecord& r);

// The recent-projects file of earlier versions: 8 bytes, then five
// length-prefixed texts.
std::array<std::string, 5> DecodeOldAppSettings(const std::vector<std::uint8_t>& bytes);

// The project record of earlier versions, at offset 0 of their files.
struct OldRunRecord {
  std::array<Single, 7> Amp1x{}, Phase1x{}, Overall{};
  Single RPM = 0;
};
struct OldProjectRecord {
  Integer ResponseChannels = 0;
  Integer PlaneCount = 0;
  std::array<std::string, 7> ChannelNames;  // 32 characters each
  std::array<OldRunRecord, 10> Runs;
  std::array<std::array<Single, 10>, 7> Weight{};  // [plane][i]
  std::array<std::array<Single, 10>, 7> Angle{};
};
constexpr std::size_t kOldProjectSize = 1968;
OldProjectRecord DecodeOldProject(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> EncodeOldProject(const OldProjectRecord& r);  // for tests and tools

}  // namespace orvella
