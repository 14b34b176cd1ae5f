/*
 * Holds the state of the device-selection window over the acquisition library's system object.
 * Load adds a device set, lists the descriptors of supported kinds and preselects the first.
 * SelectEntry records the chosen name and kind. Accept, Cancel and RunConfiguration set SelResult
 * and hide the window, and Unload removes the set again. NamedDeviceSelector answers a modal
 * showing by picking an entry by its name, or cancelling when none matches.
 */
#include "DeviceSelection.h"

namespace orvella {

bool IsSupportedDeviceKind(long kind) {
  return kind == 1038 || kind == 1054 || kind == 1055 || kind == 4096 || kind == 32768 ||
         acqlink::IsLiveKind(kind);
}

DeviceSelection::DeviceSelection(acqlink::System& system, CommandRunner& runner)
    : system_(system), runner_(runner) {}

DeviceSelection::~DeviceSelection() {
  // Unload can raise the library's error; it is caught here so that destruction never lets it
  // escape.
  try {
    Unload();
  } catch (const acqlink::Error&) {
    // The window's set could not be removed; the system object is replaced
    // on the next close anyway.
  }
}

void DeviceSelection::Load() {
  SelResult = kCancelled;
  SelDeviceName.clear();
  SelDeviceKind = -1;
  selectedLabel_ = DevSelTexts::kNone;
  acceptEnabled_ = false;
  selectedRow_ = -1;
  set_ = system_.AddDeviceSet();
  loaded_ = true;
  FillDeviceList();
}

void DeviceSelection::FillDeviceList() {
  if (!set_ || set_->DescriptorCount() == 0) {
    listVisible_ = false;
    return;
  }
  entries_.clear();
  selectedRow_ = -1;
  const long count = set_->DescriptorCount();
  // Descriptors are numbered from 1. Each entry keeps its descriptor position, so a row still maps
  // to its descriptor after unsupported kinds have been filtered out.
  for (long i = 1; i <= count; ++i) {
    const auto d = set_->Descriptor(i);
    if (IsSupportedDeviceKind(d.Kind)) entries_.push_back({d.Name, i});
  }
  listVisible_ = !entries_.empty();
  if (listVisible_) SelectEntry(0);
}

void DeviceSelection::SelectEntry(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size() || !set_) return;
  const auto d = set_->Descriptor(entries_[static_cast<std::size_t>(row)].position);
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
  // The program waits until the utility is closed; its result is not used.
  runner_.RunAndWait(ConfigurationUtilityCommand());
}

void DeviceSelection::Unload() {
  // The flag makes a second Unload, such as the destructor's after an explicit call, do nothing.
  if (!loaded_) return;
  loaded_ = false;
  set_.reset();
  entries_.clear();
  const long count = system_.DeviceSetCount();
  if (count > 0) system_.RemoveDeviceSet(count);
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
