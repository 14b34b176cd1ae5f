// Shows every auxiliary window on a sample project and saves each as a PNG
// in the folder given on the command line.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "auxiliary/core/AuxiliaryWindows.h"
#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmComments.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "auxiliary/ui/frmListView.h"
#include "auxiliary/ui/frmMTG.h"
#include "auxiliary/ui/frmReportView.h"
#include "model/ProjectFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace orvella;

namespace {

// Processing events after show lets the widget lay itself out and paint before grab copies it.
// Each path is printed as it is written; a failed save is reported on stderr and the run goes on.
void Save(QWidget& w, const QString& folder, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = folder + "/" + name + ".png";
  if (!w.grab().save(path)) std::cerr << "cannot write " << path.toStdString() << "\n";
  std::cout << path.toStdString() << "\n";
}

// Draws a simple motor, shaft and fan picture for frmMTG to show, so no image file needs to ship
// with the tool.
QImage MachinePicture() {
  QImage image(480, 300, QImage::Format_RGB32);
  image.fill(QColor(0xe8, 0xec, 0xf0));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x50, 0x70, 0x90));
  p.drawRect(40, 110, 180, 100);  // motor
  p.setBrush(QColor(0x90, 0x90, 0x90));
  p.drawRect(220, 150, 120, 20);  // shaft
  p.setBrush(QColor(0xc0, 0x80, 0x30));
  p.drawEllipse(QPoint(370, 160), 70, 70);  // fan wheel
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(20, 210, 440, 20);  // base
  p.drawText(QRect(0, 250, 480, 40), Qt::AlignCenter, "ID fan 3, motor side");
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The output folder defaults to the current one and is created if missing.
  const QString out = argc > 1 ? QString(argv[1]) : QString(".");
  QDir().mkpath(out);

  test::ModelFixture f;
  Project& m = f.model;
  const fs::path data = f.dir / "Plant";
  for (const char* sub : {"Fans", "Fans/ID fan 3", "Pumps", "Compressors"})
    fs::create_directories(data / sub);
  // Sparse sample files give the browser sizes of 1.5, 2.5 and 0.4 KB, which round half to even or
  // print nothing, plus an upper-case .ORV ending.
  const std::pair<const char*, int> samples[] = {{"Fans/ID fan 1.orv", 1536},
                                                 {"Fans/ID fan 2.orv", 2560},
                                                 {"Fans/ID fan 3/Trim.orv", 400},
                                                 {"Pumps/BFP-2.orv", 912384},
                                                 {"Compressors/K-101.ORV", 73728}};
  for (const auto& [name, bytes] : samples) {
    std::ofstream(data / name).put('x');
    fs::resize_file(data / name, static_cast<std::uintmax_t>(bytes));
  }
  // The project ID fan 3 sits in Fans next to a folder of the same name, so the browser lists both
  // its neighbours and that subfolder. LoadProject creates the project with defaults.
  m.ProjectPath = (data / "Fans" / "ID fan 3").string();
  LoadProject(m);
  auxiliary::StoreComments(m,
                           "Fan bearing NDE shows 1x at 0.42 ips after the coupling change. "
                           "Trial weight of 12 g placed at 40 deg from the key way. Trim run "
                           "planned for Monday.");
  const std::string picture = (f.dir / "idfan3.jpg").string();
  MachinePicture().save(QString::fromStdString(picture), "JPG");
  m.ProjectSetup.Analyzer.MachinePicture = picture;
  // Saved after the comments and picture path are set, so the windows built next start from a
  // stored project.
  SaveProjectPart(m, 1);

  QWidget main;
  main.resize(1280, 900);

  frmListView browser(m, &main);
  browser.resize(560, 220);
  Save(browser, out, "frmListView");

  frmComments comments(m, &main);
  comments.resize(399, 183);  // where the main window opens it with no rectangle stored
  Save(comments, out, "frmComments");

  frmMTG mtg(m, &main);
  Save(mtg, out, "frmMTG");

  // A picture path that does not exist gives the frmMTG capture with no image.
  m.ProjectSetup.Analyzer.MachinePicture = (f.dir / "missing.jpg").string();
  frmMTG empty(m, &main);
  Save(empty, out, "frmMTG-empty");

  frmDisplayPrefs prefs(m, &main);
  Save(prefs, out, "frmDisplayPrefs");

  frmAbout about(m, &main);
  Save(about, out, "frmAbout");

  // The report window, with dark trace colours on the preferences' buttons.
  m.DisplayPrefs.TraceColor[1] = auxiliary::StoredColourOfRgb(0x3030FF);
  m.DisplayPrefs.TraceColor[2] = auxiliary::StoredColourOfRgb(0xFFFF00);
  // A new preferences window is built because it reads the trace colours when constructed; the
  // first one showed the defaults.
  frmDisplayPrefs dark(m, &main);
  Save(dark, out, "frmDisplayPrefs-captions");
  const QString report = QString::fromStdString((f.dir / "ID fan 3_Config.txt").string());
  QFile file(report);
  // A short report with CRLF line endings. If the file cannot be opened, nothing is written, but
  // the view is still built and captured.
  if (file.open(QIODevice::WriteOnly))
    file.write(
        "Configuration Report\r\n\r\nChannel  1:    Tach\r\nChannel  2:    "
        "Acceleration\r\n  Integration: Double\r\n");
  file.close();
  frmReportView view(report, &main);
  view.resize(640, 300);
  Save(view, out, "frmReportView");
  return 0;
}
