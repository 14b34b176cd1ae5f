// How the device layer reports: every operation on a device library returns
// a DeviceResult (done, or a failure with a status, the library's error
// number and a text), and nothing the libraries throw leaves the layer.
// What the layer cannot tell through a result (an acquisition that ends
// while blocks are read, a failure nobody waits for) it reports through
// DeviceEvents, which the acquisition control implements.
#pragma once

#include <string>
#include <utility>

namespace orvella {

class [[nodiscard]] DeviceResult {
 public:
  DeviceResult() = default;
  static DeviceResult Done() { return {}; }
  // status: the operation's status code (nonzero); libraryError: the
  // library's error number behind it, 0 when the library reported none.
  static DeviceResult Failed(long status, std::string text, long libraryError = 0) {
    DeviceResult r;
    r.status_ = status != 0 ? status : -1;
    r.libraryError_ = libraryError;
    r.text_ = std::move(text);
    return r;
  }
  // A library error: its number is the status too.
  static DeviceResult LibraryError(long number, std::string text) {
    return Failed(number, std::move(text), number);
  }

  bool ok() const { return status_ == 0; }
  long status() const { return status_; }
  long libraryError() const { return libraryError_; }
  const std::string& text() const { return text_; }
  // The text with the library's error number, for the log.
  std::string Describe() const {
    if (libraryError_ == 0) return text_;
    return text_ + " (error " + std::to_string(libraryError_) + ")";
  }

 private:
  long status_ = 0;
  long libraryError_ = 0;
  std::string text_;
};

// Runs library calls; an error of type Error (a library's exception with its
// number) becomes a failed result.
template <typename Error, typename F>
DeviceResult Guarded(F&& f) {
  try {
    f();
    return DeviceResult::Done();
  } catch (const Error& e) {
    return DeviceResult::LibraryError(e.number, e.what());
  }
}

// What the device layer tells the acquisition control.
class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  // A device failed while blocks were read (why: the library's failure);
  // the operator has been told and the source returns Failed, on which the
  // cycle ends the acquisition.
  virtual void AcquisitionStopped(const DeviceResult& why) = 0;
  // A failure no operator message tells: stopping, closing or saving the
  // device configuration, or a library error behind a quiet status code.
  virtual void Logged(const DeviceResult& failure) = 0;
};

}  // namespace orvella
