/*
 * WAV reading and writing over libsndfile: each File owns a SNDFILE handle and closes it in its
 * destructor. The reader accepts 1 to 8 channels and switches libsndfile to normalized floats, so
 * integer samples arrive with full scale 1.0. The writer makes a float32 WAV of whole interleaved
 * frames. Close syncs and closes the file itself so a failure can be thrown.
 */
#include "sim/acqlink/WavFile.h"

#include <sndfile.h>

#include "sim/acqlink/acqlink.h"

namespace acqlink {

struct WavReader::File {
  SNDFILE* f = nullptr;
  ~File() {
    if (f != nullptr) sf_close(f);
  }
};

struct WavWriter::File {
  SNDFILE* f = nullptr;
  ~File() {
    if (f != nullptr) sf_close(f);
  }
};

WavReader::WavReader(const std::string& path) : path_(path), file_(std::make_unique<File>()) {
  SF_INFO sfi{};
  file_->f = sf_open(path.c_str(), SFM_READ, &sfi);
  if (file_->f == nullptr) throw Error(kErrFile, path + ": " + sf_strerror(nullptr));
  if (sfi.channels < 1 || sfi.channels > 8 || sfi.samplerate < 1)
    throw Error(kErrFile,
                path + ": a recording holds 1 to 8 channels, not " + std::to_string(sfi.channels));
  // Integer samples read as floats with full scale 1.0.
  sf_command(file_->f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  // The length in frames is taken from the header libsndfile reports at open.
  info_ = {static_cast<double>(sfi.samplerate), sfi.channels, static_cast<long long>(sfi.frames)};
}

WavReader::~WavReader() = default;

long WavReader::Read(std::span<float> out) {
  // Capacity left over after whole frames is not used.
  const auto frames =
      static_cast<sf_count_t>(out.size() / static_cast<std::size_t>(info_.channels));
  return static_cast<long>(sf_readf_float(file_->f, out.data(), frames));
}

void WavReader::Rewind() {
  if (sf_seek(file_->f, 0, SEEK_SET) < 0) throw Error(kErrFile, path_ + ": cannot rewind");
}

WavInfo ProbeWav(const std::string& path) {
  // A reader is opened and closed just for its header, so this throws exactly as WavReader does.
  return WavReader(path).Info();
}

WavWriter::WavWriter(const std::string& path, int rate, int channels)
    : path_(path), file_(std::make_unique<File>()), channels_(channels) {
  SF_INFO sfi{};
  sfi.samplerate = rate;
  sfi.channels = channels;
  sfi.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  file_->f = sf_open(path.c_str(), SFM_WRITE, &sfi);
  if (file_->f == nullptr)
    throw Error(kErrFile, "cannot write " + path + ": " + sf_strerror(nullptr));
}

WavWriter::~WavWriter() = default;

void WavWriter::Write(std::span<const float> frames) {
  const auto n = static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels_));
  if (sf_writef_float(file_->f, frames.data(), n) != n)
    throw Error(kErrFile, "cannot write " + path_ + ": " + sf_strerror(file_->f));
}

void WavWriter::Close() {
  if (file_->f == nullptr) return;
  sf_write_sync(file_->f);
  const int err = sf_close(file_->f);
  // Cleared before any throw, so the destructor never closes the handle twice and a second Close
  // returns at once.
  file_->f = nullptr;
  if (err != 0) throw Error(kErrFile, "cannot write " + path_ + ": " + sf_error_number(err));
}

}  // namespace acqlink
