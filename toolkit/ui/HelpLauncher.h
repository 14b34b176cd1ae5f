// Opens the help document at a topic. The toolkit window asks for help
// through this seam so tests can record the request instead of starting a
// viewer. The lookup of the document is shared by the main window and the
// toolkit.
#pragma once

#include <QString>
#include <functional>

namespace orvella {

class HelpLauncher {
 public:
  virtual ~HelpLauncher() = default;
  // helpContext: the topic number of the window or tab asking.
  virtual void OpenHelp(int helpContext) = 0;
};

// The help document "orvella.pdf" of the program in programFolder: beside
// the program (a build tree), else in ../share/orvella relative to it (an
// install under any prefix), else in the data folder the build was
// configured to install into. When none exists: the path an install beside
// the program would have, for the operator's message.
QString HelpDocumentPath(const QString& programFolder);
// The same for the running program.
QString HelpDocumentPath();

// Opens the help document with the desktop's viewer; does nothing when the
// document is missing. The viewer opens the document as a whole: topics are
// not addressable in it yet.
class DocumentHelpLauncher : public HelpLauncher {
 public:
  // Shows a document; the default hands it to the desktop's viewer.
  using Opener = std::function<bool(const QString& path)>;
  explicit DocumentHelpLauncher(Opener open = {});
  void OpenHelp(int helpContext) override;

 private:
  Opener open_;
};

}  // namespace orvella
