/*
 * Looks for the help PDF under the installed share folder, then beside the executable, and opens
 * the first one found in the desktop viewer.
 */
#include "HelpLauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace orvella {

QString DocumentHelpLauncher::HelpDocumentPath() {
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString& candidate :
       {bin.filePath("../share/orvella/orvella.pdf"), bin.filePath("orvella.pdf")}) {
    // The canonical path resolves the ".." of the installed candidate and any symbolic links.
    if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
  }
  return {};
}

void DocumentHelpLauncher::OpenHelp(int) {
  const QString path = HelpDocumentPath();
  if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace orvella
