#include "acquisition/core/DeviceSelection.h"

namespace orvella {

namespace {

template <typename F>
DeviceResult Guard(F&& f) {
  return Guarded<acqlink::Error>(std::forward<F>(f));
}

}  // namespace

DeviceSelection::DeviceSelection(acqlink::System& system, CommandRunner& runner)
    : system_(system), runner_(runner) {}

// The caller unloads the window and reports its result; a window left
// loaded is unloaded here, where nobody waits for the result: its set goes
// with the system object at the next close anyway.
DeviceSelection::~DeviceSelection() {
  (void)Unload();
}

void DeviceSelection::Fail(DeviceResult r) {
  if (failure_.ok() && !r.ok()) failure_ = std::move(r);
}

void DeviceSelection::Load() {
  SelResult = kCancelled;
  SelDeviceName.clear();
  SelDeviceKind = -1;
  selectedLabel_ = DevSelTexts::kNone;
  acceptEnabled_ = false;
  selectedRow_ = -1;
  failure_ = DeviceResult::Done();
  utilityRan_ = true;
  Fail(Guard([&] { set_ = system_.AddDeviceSet(); }));
  loaded_ = true;
  FillDeviceList();
}

void DeviceSelection::FillDeviceList() {
  long count = 0;
  if (set_) Fail(Guard([&] { count = set_->DescriptorCount(); }));
  if (count == 0) {
    listVisible_ = false;
    return;
  }
  entries_.clear();
  selectedRow_ = -1;
  const DeviceResult listed = Guard([&] {
    for (long i = 1; i <= count; ++i) {
      const auto d = set_->Descriptor(i);
      if (IsSupportedDeviceKind(d.Kind)) entries_.push_back({d.Name, i});
    }
  });
  if (!listed.ok()) {
    Fail(listed);
    entries_.clear();
  }
  listVisible_ = !entries_.empty();
  if (listVisible_) SelectEntry(0);
}

void DeviceSelection::FillCaptureList() {
  capture_ = ListCapture ? ListCapture() : std::vector<acqlink::CaptureDeviceInfo>{};
}

std::string DeviceSelection::AddCaptureDevice(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= capture_.size() || !loaded_)
    return "no sound card chosen";
  const auto& card = capture_[static_cast<std::size_t>(row)];
  try {
    const std::string path = system_.Env()->devicesPath;
    auto devices = acqlink::ReadDevices(path);
    // Named after the card, made unique and kept to the device name rule.
    std::string base = card.description.empty() ? card.pcm : card.description;
    for (char& ch : base)
      if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    if (base.size() > 56) {
      // Cut at a character boundary of the UTF-8 text.
      std::size_t cut = 56;
      while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
      base.resize(cut);
    }
    std::string name = base;
    const auto taken = [&](const std::string& n) {
      for (const auto& d : devices)
        if (d.name == n) return true;
      return false;
    };
    for (int i = 2; taken(name); ++i) name = base + " (" + std::to_string(i) + ")";
    acqlink::DeviceConfig d{
        name, acqlink::kAudioInterface, acqlink::StandardModules(acqlink::kAudioInterface), {}};
    d.pcm = card.pcm;
    // Every input of a card with up to 8, else the first two.
    d.inputs =
        card.maxInputs >= 1 && card.maxInputs <= 8 ? card.maxInputs : acqlink::kDefaultAudioInputs;
    devices.push_back(d);
    acqlink::WriteDevices(path, devices);
    // A fresh device set lists the devices configured now; it stays the
    // last set of the system object, as the window's own.
    const long count = system_.DeviceSetCount();
    if (count > 0) system_.RemoveDeviceSet(count);
    set_ = system_.AddDeviceSet();
    FillDeviceList();
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].name == name) SelectEntry(static_cast<int>(i));
    return {};
  } catch (const acqlink::Error& e) {
    return e.what();
  }
}

void DeviceSelection::SelectEntry(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size() || !set_) return;
  acqlink::DeviceDescriptor d;
  const DeviceResult read =
      Guard([&] { d = set_->Descriptor(entries_[static_cast<std::size_t>(row)].position); });
  if (!read.ok()) {
    Fail(read);
    return;
  }
  selectedRow_ = row;
  SelDeviceName = d.Name;
  SelDeviceKind = d.Kind;
  selectedLabel_ = d.Name;
  acceptEnabled_ = true;
}

void DeviceSelection::Accept() {
  SelResult = kAccepted;
  if (Hide) Hide();
}

void DeviceSelection::Cancel() {
  SelResult = kCancelled;
  if (Hide) Hide();
}

void DeviceSelection::RunConfiguration() {
  SelResult = kRunConfiguration;
  if (Hide) Hide();
  // The program waits until the utility is closed; its exit code is not
  // used, but a utility that could not be run is told by the caller.
  utilityRan_ = runner_.RunAndWait(ConfigurationUtilityCommand()) != -1;
}

DeviceResult DeviceSelection::Unload() {
  if (!loaded_) return DeviceResult::Done();
  loaded_ = false;
  set_.reset();
  entries_.clear();
  return Guard([&] {
    const long count = system_.DeviceSetCount();
    if (count > 0) system_.RemoveDeviceSet(count);
  });
}

void NamedDeviceSelector::ShowModal(DeviceSelection& selection) {
  ++shown;
  const auto& entries = selection.Entries();
  for (std::size_t row = 0; selection.ListVisible() && row < entries.size(); ++row) {
    if (entries[row].name == name) {
      selection.SelectEntry(static_cast<int>(row));
      selection.Accept();
      return;
    }
  }
  selection.Cancel();
}

}  // namespace orvella
