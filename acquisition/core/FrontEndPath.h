// The front-end path (Hardware 0 and 1): the acquisition cycle's blocks come
// from the front-end library, a C library loaded by name on first use.
//
// Every library call goes through FrontEndLibrary, so tests replace the
// library or make a call fail. FrontEndSource is the BlockSource of this
// path: Start is InitFrontEnd, the first polls start the time history and
// wait for its first block, every later poll is ReadFrontEndBlock, and Stop
// is stop_THist. A missing library or function (FrontEndError) never leaves
// the path: it is shown, or logged through DeviceEvents.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/BlockSource.h"
#include "acquisition/core/DeviceResult.h"

namespace orvella {

// An error raised while the library is loaded or called (the library is
// missing, or lacks a function); number says which.
struct FrontEndError : std::runtime_error {
  FrontEndError(long number, const std::string& what) : std::runtime_error(what), number(number) {}
  long number;
};

constexpr long kFrontEndFileNotFound = 53;   // the library cannot be loaded
constexpr long kFrontEndNoEntryPoint = 453;  // the library lacks a function

// The front-end library's calls, with its argument order; "by reference"
// arguments are references here.
class FrontEndLibrary {
 public:
  virtual ~FrontEndLibrary() = default;
  virtual std::int32_t Init32() = 0;
  virtual std::int32_t Init32_8ch() = 0;
  virtual std::int32_t SetFrange_VB(double& rate, double& ratio) = 0;
  virtual std::int32_t SetBSize_VB(std::int32_t& blockSize) = 0;
  virtual std::int32_t SetChannel_VB(std::int16_t channel, double& fullScaleVolts, double gain,
                                     std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                     std::int32_t blockSize) = 0;
  virtual std::int32_t SetTrig_VB(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                  std::int32_t blockSize) = 0;
  virtual std::int32_t StartThist_VB(std::int32_t& status, std::uint8_t* bytes,
                                     std::int32_t& sixteen, void* buffer, std::int32_t& eight) = 0;
  virtual std::int32_t ThistStatus_VB(std::int32_t& mode, std::int32_t& command,
                                      std::int16_t* status24, void* buffer1, void* buffer2) = 0;
  virtual std::int32_t ThistData_VB(std::int32_t& mode, float* block) = 0;
  virtual std::int32_t CallDo32_VB(std::int32_t command) = 0;
  virtual std::int32_t ThistFree_VB() = 0;
};

// The library as a shared object opened with dlopen when the first function
// is called: by name through the library path, then in the lib folder
// beside the program's bin folder (build tree and installation alike).
class DlFrontEndLibrary : public FrontEndLibrary {
 public:
  explicit DlFrontEndLibrary(std::string name = "libcorv.so");
  ~DlFrontEndLibrary() override;
  DlFrontEndLibrary(const DlFrontEndLibrary&) = delete;
  DlFrontEndLibrary& operator=(const DlFrontEndLibrary&) = delete;

  std::int32_t Init32() override;
  std::int32_t Init32_8ch() override;
  std::int32_t SetFrange_VB(double& rate, double& ratio) override;
  std::int32_t SetBSize_VB(std::int32_t& blockSize) override;
  std::int32_t SetChannel_VB(std::int16_t channel, double& fullScaleVolts, double gain,
                             std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                             std::int32_t blockSize) override;
  std::int32_t SetTrig_VB(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                          std::int32_t blockSize) override;
  std::int32_t StartThist_VB(std::int32_t& status, std::uint8_t* bytes, std::int32_t& sixteen,
                             void* buffer, std::int32_t& eight) override;
  std::int32_t ThistStatus_VB(std::int32_t& mode, std::int32_t& command, std::int16_t* status24,
                              void* buffer1, void* buffer2) override;
  std::int32_t ThistData_VB(std::int32_t& mode, float* block) override;
  std::int32_t CallDo32_VB(std::int32_t command) override;
  std::int32_t ThistFree_VB() override;

  // Looks up a function of the library (loading it first); throws
  // FrontEndError when the library or the function is missing.
  void* Symbol(const char* name);
  bool Loaded() const { return handle_ != nullptr; }

 private:
  std::string name_;
  void* handle_ = nullptr;
};

class FrontEndSource : public BlockSource {
 public:
  FrontEndSource(FrontEndLibrary& library, DeviceEvents& events, AcquisitionHooks* hooks = nullptr);

  DeviceResult Start(Project& m) override;
  // The path shows its own failures (or abandons a start silently).
  bool ShowsOwnFailure() const override { return true; }
  // A library function missing while acquiring shows "Unable to Read
  // Corvane" and ends the acquisition through DeviceEvents.
  PollResult Poll(Project& m, std::span<float> raw) override;
  void Stop(Project& m) override { stop_THist(m); }

  // Initialises the library once per process, then configures frequency,
  // block size, channels and trigger; returns the status (0 success).
  long InitFrontEnd(Project& m);
  // One polling step once the time history runs.
  PollResult ReadFrontEndBlock(Project& m, std::span<float> raw);
  // Stops and releases the time history. Also called by the main window
  // when it unloads; a library that was never loaded is left alone, and a
  // failure is logged.
  void stop_THist(Project& m);

  void SetHooks(AcquisitionHooks* hooks);

  bool FrontEndInitPending = true;
  long Status = 0;
  std::int32_t LastBlock = 0;

 private:
  PollResult Acquire(Project& m, std::span<float> raw);

  FrontEndLibrary& lib_;
  DeviceEvents& events_;
  AcquisitionHooks defaultHooks_;
  AcquisitionHooks* hooks_;
  bool started_ = false;  // StartThist_VB was called for this acquisition
  bool waiting_ = false;  // waiting for the first block
  bool everCalled_ = false;
  std::int32_t thistStatus_ = 0;
  std::int32_t command_ = 0;
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(64);
  std::vector<std::int16_t> status24_ = std::vector<std::int16_t>(24);
  std::vector<std::uint8_t> buffer1_ = std::vector<std::uint8_t>(256);
  std::vector<std::uint8_t> buffer2_ = std::vector<std::uint8_t>(256);
};

}  // namespace orvella
