// The clipboard as the balance report sees it: the desktop program puts the
// text on the system clipboard; the command-line companion and the tests
// keep it.
#pragma once

#include <string>

namespace orvella {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's contents with the text.
  virtual void SetText(const std::string& text) = 0;
};

class RecordingClipboard : public Clipboard {
 public:
  void SetText(const std::string& text) override {
    this->text = text;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

}  // namespace orvella
