// Draws every tab of the toolkit window to a PNG: toolkit-screenshots FOLDER.
// Each tab is drawn in English units, and a few states (metric, round stock,
// even split weights) are drawn as well, from a toolkit block at its defaults.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdio>

#include "model/Project.h"
#include "toolkit/core/ToolkitFields.h"
#include "toolkit/ui/HelpLauncher.h"
#include "toolkit/ui/frmToolkit.h"

namespace {

class NoHelp : public orvella::HelpLauncher {
 public:
  void OpenHelp(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  QDir().mkpath(folder);
  orvella::RecordingOperator ui;
  orvella::ReadOnlyFileStore files;
  orvella::FixedClock clock({});
  NoHelp help;

  const auto grabAll = [&](const QString& prefix, auto prepare) {
    orvella::Project m(ui, files, clock, folder.toStdString());
    orvella::SetToolkitDefaults(m.WindowLayout.Toolkit);
    prepare(m.WindowLayout.Toolkit);
    orvella::frmToolkit w(m, &help);
    w.show();
    auto* tabs = w.findChild<QTabWidget*>("SSTab1");
    for (int t = 0; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      app.processEvents();
      const QString file = QString("%1/%2-tab%3.png").arg(folder, prefix).arg(t);
      if (!w.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
      }
      std::printf("%s\n", qPrintable(file));
    }
    return true;
  };
  bool ok = grabAll("english", [](orvella::ToolkitState& s) {
    s.ResolveWeights[0] = 1, s.ResolveWeights[1] = 1, s.ResolveAngles[1] = 90;
  });
  ok = ok && grabAll("metric", [](orvella::ToolkitState& s) {
         s.ToolkitUnits = 1, s.ToolkitStockShape = 1, s.SplitMode = 1, s.TrialMode = 1,
         s.ChordMode = 1, s.ArcMode = 1, s.DrillMode = 1, s.ToolkitMaterial = 2;
       });
  return ok ? 0 : 1;
}
