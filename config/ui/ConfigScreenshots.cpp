// Draws both tabs of the configuration dialog to PNG for three analysers:
// config-screenshots FOLDER. Each project has a Tach, accelerometers,
// velocity and displacement channels with a few IEPE, DC and right-side
// sensors so every kind of cell shows.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>

#include "config/ui/ConfigPictures.h"
#include "config/ui/frmConfig.h"
#include "model/Project.h"

namespace {

// Hooks that do nothing, so an Apply from the screenshot dialog touches no device; OpenHelp keeps
// its empty default.
class NoDevice : public orvella::ConfigHooks {
 public:
  void ForgetDeviceConfig(orvella::Project&) override {}
};

// Starts from the project defaults and fills eight channels, whatever channel count the hardware
// profile has.
void SampleTable(orvella::Project& m, long hardware) {
  using namespace orvella;
  SetProjectDefaults(m);
  auto& a = m.ProjectSetup.Analyzer;
  a.Hardware = hardware;
  a.OverloadOn = 1;
  a.OverloadPercent = 90;
  auto& c = m.ProjectSetup.Channels;
  const Integer types[] = {kTach,         kAcceleration, kAcceleration, kVelocity,
                           kDisplacement, kDisplacement, kUnused,       kUnused};
  const char* names[] = {"Tach",     "Motor OB H", "Motor IB H", "Fan IB V",
                         "Fan OB X", "Fan OB Y",   "Unused 7",   "Unused 8"};
  const auto& ranges = HardwareRanges(static_cast<int>(hardware));
  for (int ch = 1; ch <= 8; ++ch) {
    c.ChannelType[ch] = types[ch - 1];
    c.ChannelName[ch] = names[ch - 1];
    // Displacement channels take range 0; the others take range 1 when the hardware offers at
    // least two ranges. With no ranges at all, FullScaleVolts is set to 5.
    c.RangeIndex[ch] = types[ch - 1] == kDisplacement || ranges.size() < 2 ? 0 : 1;
    c.FullScaleVolts[ch] = ranges.empty() ? 5 : ranges[c.RangeIndex[ch]];
    c.Coupling[ch] = types[ch - 1] == kDisplacement ? 2 : 1;
    c.IepeOn[ch] = types[ch - 1] == kAcceleration || types[ch - 1] == kVelocity ? 1 : 0;
    // Alternating angles put even channels at 45 degrees and odd ones at 315.
    c.SensorAngle[ch] = ch % 2 == 0 ? 45 : 315;
    // The model holds EU/V; the dialog shows these as mV/EU, so 10 appears as 100 and 5 as 200.
    c.EUPerVolt[ch] = types[ch - 1] == kDisplacement ? 5 : 10;
    c.Integration[ch] = types[ch - 1] == kAcceleration ? 1 : 0;
    c.EUName[ch] = types[ch - 1] == kAcceleration ? "g's"
                   : types[ch - 1] == kVelocity   ? "ips"
                   : types[ch - 1] == kTach       ? "RPM"
                                                  : "mils";
  }
  // Runout is set only on channel 5. The tach settings go on channel 1, and TachChannel points
  // there so the tach grid shows them.
  c.RunoutAmp[5] = 0.35, c.RunoutPhase[5] = 127;
  c.RotationDir[1] = 1, c.TriggerSlope[1] = 1, c.TriggerVolts[1] = 2.5, c.PulsesPerRev[1] = 1;
  m.RunData.PlaneCount = 2;
  m.TachChannel = 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  QDir().mkpath(folder);
  orvella::RecordingOperator ui;
  orvella::ReadOnlyFileStore files;
  orvella::FixedClock clock({});
  NoDevice hooks;
  bool ok = true;
  // Each hardware gets a fresh project and dialog, and each of the two tabs is grabbed.
  for (long hardware : {2L, 3L, 5L}) {
    orvella::Project m(ui, files, clock, folder.toStdString());
    SampleTable(m, hardware);
    orvella::frmConfig dialog(m, hooks);
    dialog.show();
    for (int tab = 0; tab < 2; ++tab) {
      dialog.SSTab1()->setCurrentIndex(tab);
      dialog.adjustSize();
      // Events are processed so the resize and painting have happened before grab().
      app.processEvents();
      // For example, screenshots/config-hw3-tab1.png.
      const QString file = QString("%1/config-hw%2-tab%3.png").arg(folder).arg(hardware).arg(tab);
      if (!dialog.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ok = false;
      } else {
        std::printf("%s\n", qPrintable(file));
      }
    }
  }
  // The cell pictures, six times their size, to check the drawings.
  QPixmap pictures(6 * 60 * 6, 24 * 6);
  pictures.fill(Qt::white);
  {
    QPainter p(&pictures);
    // Each 60 x 24 cell is drawn six times larger, 360 x 144 pixels, so six cells fill the
    // 2160-pixel-wide pixmap.
    p.scale(6, 6);
    using orvella::CellPicture;
    const CellPicture all[] = {CellPicture::CheckOff,  CellPicture::CheckOn,
                               CellPicture::Clockwise, CellPicture::CounterClockwise,
                               CellPicture::Rising,    CellPicture::Falling};
    for (int i = 0; i < 6; ++i)
      orvella::DrawCellPicture(p, QRect(i * 60, 0, 60, 24), all[i], Qt::black);
  }
  const QString file = folder + "/config-pictures.png";
  // ok keeps any earlier failure, and the exit code is 1 when any image could not be saved.
  ok = pictures.save(file) && ok;
  std::printf("%s\n", qPrintable(file));
  return ok ? 0 : 1;
}
