// Draws the device selection window with a simulated analyser, an audio
// interface and a recording configured, and the ALSA capture devices this
// machine lists, to a PNG in the folder given on the command line
// (scripts/devsel-screenshots.sh).
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <iostream>

#include "acquisition/ui/frmDevSel.h"

using namespace orvella;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? argv[1] : ".";
  std::string pattern = (std::filesystem::temp_directory_path() / "orvella-devsel-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  auto env = std::make_shared<acqlink::Environment>();
  env->devicesPath = dir + "/devices.xml";
  auto devices = acqlink::DefaultDevices();
  acqlink::DeviceConfig card{"Workshop USB interface",
                             acqlink::kAudioInterface,
                             acqlink::StandardModules(acqlink::kAudioInterface),
                             {}};
  card.pcm = "plughw:CARD=CODEC,DEV=0";
  card.inputs = 2;
  card.volts = {1.0, 2.5};
  acqlink::DeviceConfig take{
      "Fan 3 initial run", acqlink::kRecording, acqlink::StandardModules(acqlink::kRecording), {}};
  take.file = dir + "/fan3-initial.wav";
  devices.push_back(card);
  devices.push_back(take);
  acqlink::WriteDevices(env->devicesPath, devices);

  acqlink::System system(env);
  SpawnRunner runner;
  DeviceSelection selection(system, runner);
  selection.Load();
  frmDevSel window(selection, QIcon());
  window.lbDevices->setCurrentRow(1);
  window.show();
  QApplication::processEvents();
  const QString path = folder + "/device-selection.png";
  const bool saved = window.grab().save(path);
  std::cout << path.toStdString() << '\n';
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return saved ? 0 : 1;
}
