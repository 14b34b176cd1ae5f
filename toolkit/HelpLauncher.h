// Opens the help document at a topic. The toolkit window asks for help
// through this seam so tests can record the request instead of starting a
// viewer.
#pragma once

#include <QString>

namespace orvella {

class HelpLauncher {
 public:
  virtual ~HelpLauncher() = default;
  // helpContext: the topic number of the window or tab asking.
  virtual void OpenHelp(int helpContext) = 0;
};

// Opens "orvella.pdf" from the installed data folder (or beside the program
// in a build tree) with the desktop's viewer; does nothing when the document
// is missing. The viewer opens the document as a whole: topics are not
// addressable in it yet.
class DocumentHelpLauncher : public HelpLauncher {
 public:
  void OpenHelp(int helpContext) override;
  // The help document's path, or "" when there is none.
  static QString HelpDocumentPath();
};

}  // namespace orvella
