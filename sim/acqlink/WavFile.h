// WAV recordings through libsndfile: any 16/24/32-bit integer or float WAV
// read as float frames (integer full scale is 1.0), and float32 WAV written.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace acqlink {

struct WavInfo {
  double rate = 0;
  int channels = 0;
  long long frames = 0;
};

class WavReader {
 public:
  // Throws acqlink::Error(kErrFile) with the reason.
  explicit WavReader(const std::string& path);
  ~WavReader();
  const WavInfo& Info() const { return info_; }
  // Reads up to out.size() / channels frames; returns the frames read (0 at
  // the end).
  long Read(std::span<float> out);
  void Rewind();

 private:
  struct File;
  std::string path_;
  std::unique_ptr<File> file_;
  WavInfo info_;
};

// The file's rate, channels and length; throws like WavReader. Recordings a
// device replays hold 1 to 8 channels.
WavInfo ProbeWav(const std::string& path);

class WavWriter {
 public:
  // A float32 WAV of `channels` channels; throws acqlink::Error(kErrFile).
  WavWriter(const std::string& path, int rate, int channels);
  ~WavWriter();
  // Appends whole interleaved frames; throws on a failed write.
  void Write(std::span<const float> frames);
  // Completes the header; throws on failure.
  void Close();

 private:
  struct File;
  std::string path_;
  std::unique_ptr<File> file_;
  int channels_;
};

}  // namespace acqlink
