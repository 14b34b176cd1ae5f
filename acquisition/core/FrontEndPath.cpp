/*
 * Loads the front-end library at run time through dlopen and drives its time-history acquisition
 * as a block source. DlFrontEndLibrary opens the library on its first symbol lookup and turns each
 * method into a call through the looked-up function pointer, throwing FrontEndError when the file
 * or an entry point cannot be found. FrontEndSource::Start runs InitFrontEnd, which initialises
 * the hardware only while FrontEndInitPending is set and then sets rate, block size, channel full
 * scales and trigger. Poll then moves through starting the history, waiting for its first block
 * and reading blocks, tracked by started_ and waiting_. stop_THist clears those flags, so the next
 * Poll starts the history again.
 */
#include "acquisition/core/FrontEndPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "model/HardwareProfile.h"
#include "model/Units.h"

namespace orvella {

namespace {

// The folder holding the running program, or "".
std::string ProgramDirectory() {
  char path[PATH_MAX];
  // readlink does not terminate the text it writes, so the string is built from the returned
  // length n; the buffer keeps one byte spare, and a failed or empty read gives "".
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  // For "/opt/app/bin/prog" the result is "/opt/app/bin"; a path with no slash gives "".
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

// ---- the library through dlopen -------------------------------------------

DlFrontEndLibrary::DlFrontEndLibrary(std::string name) : name_(std::move(name)) {}

DlFrontEndLibrary::~DlFrontEndLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

// The library is opened lazily on the first lookup. A failed open leaves handle_ null, so the next
// call tries again.
void* DlFrontEndLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) {
    handle_ = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only a bare file name gets the second try, beside the program: with the program in
    // /opt/app/bin and name_ "libx.so" that is "/opt/app/bin/../lib/libx.so".
    if (handle_ == nullptr && name_.find('/') == std::string::npos) {
      const std::string dir = ProgramDirectory();
      if (!dir.empty()) handle_ = dlopen((dir + "/../lib/" + name_).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle_ == nullptr) throw FrontEndError(kFrontEndFileNotFound, "File not found: " + name_);
  }
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr)
    throw FrontEndError(kFrontEndNoEntryPoint,
                        std::string("Can't find entry point ") + name + " in " + name_);
  return symbol;
}

// Each call looks its symbol up again under the method's own name (#name), casts it to the C
// signature and passes references as pointers, so the library can write back into the caller's
// variables.
#define ORVELLA_CALL(name, signature, ...) \
  return reinterpret_cast<signature>(Symbol(#name))(__VA_ARGS__)

std::int32_t DlFrontEndLibrary::Init32() {
  ORVELLA_CALL(Init32, std::int32_t(*)());
}
std::int32_t DlFrontEndLibrary::Init32_8ch() {
  ORVELLA_CALL(Init32_8ch, std::int32_t(*)());
}
std::int32_t DlFrontEndLibrary::SetFrange_VB(double& rate, double& ratio) {
  ORVELLA_CALL(SetFrange_VB, std::int32_t(*)(double*, double*), &rate, &ratio);
}
std::int32_t DlFrontEndLibrary::SetBSize_VB(std::int32_t& blockSize) {
  ORVELLA_CALL(SetBSize_VB, std::int32_t(*)(std::int32_t*), &blockSize);
}
std::int32_t DlFrontEndLibrary::SetChannel_VB(std::int16_t channel, double& fullScaleVolts,
                                              double gain, std::int32_t a, std::int32_t b,
                                              std::int32_t c, std::int32_t d,
                                              std::int32_t blockSize) {
  // The 16-bit channel number travels in a 32-bit slot.
  ORVELLA_CALL(SetChannel_VB,
               std::int32_t(*)(std::int32_t, double*, double, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t),
               channel, &fullScaleVolts, gain, a, b, c, d, blockSize);
}
std::int32_t DlFrontEndLibrary::SetTrig_VB(std::int32_t a, std::int32_t b, std::int32_t c,
                                           std::int32_t d, std::int32_t blockSize) {
  ORVELLA_CALL(
      SetTrig_VB,
      std::int32_t(*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t), a, b,
      c, d, blockSize);
}
std::int32_t DlFrontEndLibrary::StartThist_VB(std::int32_t& status, std::uint8_t* bytes,
                                              std::int32_t& sixteen, void* buffer,
                                              std::int32_t& eight) {
  ORVELLA_CALL(StartThist_VB,
               std::int32_t(*)(std::int32_t*, std::uint8_t*, std::int32_t*, void*, std::int32_t*),
               &status, bytes, &sixteen, buffer, &eight);
}
std::int32_t DlFrontEndLibrary::ThistStatus_VB(std::int32_t& mode, std::int32_t& command,
                                               std::int16_t* status24, void* buffer1,
                                               void* buffer2) {
  ORVELLA_CALL(ThistStatus_VB,
               std::int32_t(*)(std::int32_t*, std::int32_t*, std::int16_t*, void*, void*), &mode,
               &command, status24, buffer1, buffer2);
}
std::int32_t DlFrontEndLibrary::ThistData_VB(std::int32_t& mode, float* block) {
  ORVELLA_CALL(ThistData_VB, std::int32_t(*)(std::int32_t*, float*), &mode, block);
}
std::int32_t DlFrontEndLibrary::CallDo32_VB(std::int32_t command) {
  ORVELLA_CALL(CallDo32_VB, std::int32_t(*)(std::int32_t), command);
}
std::int32_t DlFrontEndLibrary::ThistFree_VB() {
  ORVELLA_CALL(ThistFree_VB, std::int32_t(*)());
}

#undef ORVELLA_CALL

// ---- the path ----------------------------------------------------------------

FrontEndSource::FrontEndSource(FrontEndLibrary& library, DeviceEvents& events,
                               AcquisitionHooks* hooks)
    : lib_(library), events_(events), hooks_(hooks != nullptr ? hooks : &defaultHooks_) {}

// InitFrontEnd returns 0 when ready and -1 after it has already shown its message. Any other value
// is the trigger's result, which is only logged.
DeviceResult FrontEndSource::Start(Project& m) {
  const long status = InitFrontEnd(m);
  if (status == 0) return DeviceResult::Done();
  if (status == -1) return DeviceResult::Failed(status, "Unable to Initialize Corvane.");
  // The trigger was not set: the start ends without a message.
  auto refused = DeviceResult::Failed(status, "SetTrig_VB returned " + std::to_string(status));
  events_.Logged(refused);
  return refused;
}

void FrontEndSource::SetHooks(AcquisitionHooks* hooks) {
  hooks_ = hooks != nullptr ? hooks : &defaultHooks_;
}

// Status is the object's field, so its last value stays readable after the start. started_ and
// waiting_ are reset first, so the first Poll after a start begins a new time history.
long FrontEndSource::InitFrontEnd(Project& m) {
  const auto& a = m.ProjectSetup.Analyzer;
  auto& ui = m.ui();
  started_ = false;
  waiting_ = false;
  hooks_->SetBusy(true);
  ui.SetStatus("Initializing Corvane");
  ui.Repaint();
  bool failed = false;
  const DeviceResult called = Guarded<FrontEndError>([&] {
    if (FrontEndInitPending) {
      // The hardware profile picks the 16-channel or the 8-channel initialisation.
      // FrontEndInitPending stays set after a failure, so the next start initialises again.
      Status = HardwareProfileOf(a.Hardware).frontEndSixteen ? lib_.Init32() : lib_.Init32_8ch();
      everCalled_ = true;
      if (Status != 0) failed = true;
      if (!failed) FrontEndInitPending = false;
    }
    if (!failed) {
      double rate = a.AnalysisRate;
      double ratio = kRateRatio;
      auto n = static_cast<std::int32_t>(a.BlockSize);
      ui.SetStatus("Set Analysis Frequency: " + FormatStr(rate));
      ui.Repaint();
      // The results of these settings carry nothing the program relies on;
      // only the trigger's result decides the start.
      lib_.SetFrange_VB(rate, ratio);
      everCalled_ = true;
      ui.SetStatus("Set Blocksize: " + FormatStr(n));
      ui.Repaint();
      lib_.SetBSize_VB(n);
      ui.SetStatus("Set Full Scale Volt");
      ui.Repaint();
      // Channels are numbered from 1 up to kChannels, and FullScaleVolts is indexed the same way.
      // The library gets a pointer to a local copy, so the project's value is not changed.
      for (int c = 1; c <= kChannels; ++c) {
        double volts = m.ProjectSetup.Channels.FullScaleVolts[c];
        lib_.SetChannel_VB(static_cast<std::int16_t>(c), volts, 1.0, 0, 0, 0, 0, n);
      }
      ui.SetStatus("Set Trigger Voltage ");
      ui.Repaint();
      Status = lib_.SetTrig_VB(0, 0, 0, 0, n);
    }
  });
  // A load or entry-point failure leaves Status at the library's error number (for example
  // kFrontEndFileNotFound), so the operator's message shows that number.
  if (!called.ok()) {
    // A library that cannot be loaded or called: its error number stands
    // in the message where an initialisation result would, and the log
    // names the missing library or function.
    events_.Logged(called);
    Status = called.libraryError();
    failed = true;
  }
  if (failed) {
    ui.ShowMessage(
        "Unable to Initialize Corvane.\nVerify Power and Data Connection.\n(status error = " +
            FormatStr(Status) + ")",
        MessageIcon::None);
    // The returned -1 is what Start takes as a failed initialisation. SetBusy(false) below runs on
    // every path.
    Status = -1;
    hooks_->SwitchedOff();
    ui.SetStatus("Analyzer Off");
    ui.Repaint();
  }
  hooks_->SetBusy(false);
  return Status;
}

// Any FrontEndError raised while polling ends the acquisition: the operator sees the library's
// error number, DeviceEvents is told, and Failed is returned.
PollResult FrontEndSource::Poll(Project& m, std::span<float> raw) {
  PollResult result = PollResult::None;
  const DeviceResult polled = Guarded<FrontEndError>([&] { result = Acquire(m, raw); });
  if (polled.ok()) return result;
  m.ui().ShowMessage("Unable to Read Corvane,  Error = " + std::to_string(polled.libraryError()),
                     MessageIcon::None);
  events_.AcquisitionStopped(polled);
  return PollResult::Failed;
}

PollResult FrontEndSource::Acquire(Project& m, std::span<float> raw) {
  std::int32_t mode = -1;
  // Starting the history returns None, so the block is never taken on the same poll that starts
  // it.
  if (!started_) {
    // Start: the time history runs from now on.
    thistStatus_ = 0;
    bytes_[0] = 0;
    command_ = 0;
    std::int32_t sixteen = 16;
    std::int32_t eight = 8;
    lib_.StartThist_VB(thistStatus_, bytes_.data(), sixteen, buffer1_.data(), eight);
    started_ = true;
    waiting_ = true;
    m.ui().Repaint();
    return PollResult::None;
  }
  // If the first status call is at or above 0, a second status call follows and LastBlock is reset
  // to 0. Otherwise a further status call above 0 has its data fetched into raw, and None is still
  // returned, so that block is discarded.
  if (waiting_) {
    // Wait for the first block; blocks reported meanwhile are fetched and
    // dropped.
    if (lib_.ThistStatus_VB(mode, command_, status24_.data(), buffer1_.data(), buffer2_.data()) >=
        0) {
      lib_.ThistStatus_VB(mode, command_, status24_.data(), buffer1_.data(), buffer2_.data());
      m.ui().Repaint();
      LastBlock = 0;
      waiting_ = false;
      return PollResult::None;
    }
    if (lib_.ThistStatus_VB(mode, command_, status24_.data(), buffer1_.data(), buffer2_.data()) > 0)
      lib_.ThistData_VB(mode, raw.data());
    m.ui().Repaint();
    return PollResult::None;
  }
  return ReadFrontEndBlock(m, raw);
}

PollResult FrontEndSource::ReadFrontEndBlock(Project& m, std::span<float> raw) {
  std::int32_t mode = -1;
  const std::int32_t r =
      lib_.ThistStatus_VB(mode, command_, status24_.data(), buffer1_.data(), buffer2_.data());
  Status = r;
  // A status unlike LastBlock means a new block. For example, with LastBlock 3 a status of 3 gives
  // None and a status of 4 reads a block. LastBlock then takes ThistData_VB's return for the next
  // comparison. No block is read once AcqContinue is false.
  if (r != LastBlock && m.Run().AcqContinue()) {
    mode = -1;
    LastBlock = lib_.ThistData_VB(mode, raw.data());
    return PollResult::Block;
  }
  m.ui().Repaint();
  return PollResult::None;
}

void FrontEndSource::stop_THist(Project& m) {
  started_ = false;
  waiting_ = false;
  // everCalled_ is set only after an initialisation or rate call was attempted, so a source that
  // never reached the library does not stop it.
  if (!everCalled_) return;  // nothing was ever started: no library to stop
  // Each step runs whatever the one before reported.
  std::int32_t mode = -1;
  command_ = -1;
  // The array's elements are initialised in order, each inside its own guard, so all three steps
  // run even if one throws. The failures are logged afterwards in the same order.
  const DeviceResult steps[] = {
      Guarded<FrontEndError>([&] {
        thistStatus_ =
            lib_.ThistStatus_VB(mode, command_, status24_.data(), buffer1_.data(), buffer2_.data());
        m.ui().Repaint();
      }),
      Guarded<FrontEndError>([&] {
        lib_.CallDo32_VB(-1);
        m.ui().Repaint();
      }),
      Guarded<FrontEndError>([&] { lib_.ThistFree_VB(); }),
  };
  for (const auto& step : steps)
    if (!step.ok()) events_.Logged(step);
}

}  // namespace orvella
