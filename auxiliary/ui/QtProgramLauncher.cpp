/*
 * Implements ProgramLauncher with Qt. Find returns the program's full path from the search path,
 * or an empty text when none is found. Start reports whether the detached process could be
 * started.
 */
#include "auxiliary/ui/QtProgramLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace orvella::auxiliary {

std::string QtProgramLauncher::Find(const std::string& program) const {
  return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

bool QtProgramLauncher::Start(const std::string& program,
                              const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

}  // namespace orvella::auxiliary
