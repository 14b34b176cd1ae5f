/*
 * Finds the program's help document by trying three places in turn, falling back to the install
 * path, and opens it through a replaceable opener whose default hands the file to the desktop's
 * viewer.
 */
#include "toolkit/ui/HelpLauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace orvella {

QString HelpDocumentPath(const QString& programFolder) {
  const QDir bin(programFolder);
  const QString installed = QDir::cleanPath(bin.filePath("../share/orvella/orvella.pdf"));
  const QString candidates[] = {bin.filePath("orvella.pdf"), installed,
                                QStringLiteral(ORVELLA_DATADIR "/orvella.pdf")};
  // The first candidate that is a regular file wins, and its absolute path is returned; a
  // directory of that name is passed over.
  for (const QString& candidate : candidates)
    if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).absoluteFilePath();
  return installed;
}

QString HelpDocumentPath() {
  return HelpDocumentPath(QCoreApplication::applicationDirPath());
}

DocumentHelpLauncher::DocumentHelpLauncher(Opener open) : open_(std::move(open)) {
  // An empty opener, the default argument, is replaced here, so open_ is always callable in
  // OpenHelp.
  if (!open_)
    open_ = [](const QString& path) {
      return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
}

void DocumentHelpLauncher::OpenHelp(int) {
  const QString path = HelpDocumentPath();
  if (QFileInfo(path).isFile()) open_(path);
}

}  // namespace orvella
