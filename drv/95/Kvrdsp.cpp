// Driver framework: load and exit, the board table, the configuration
// manager's start and remove of cards, carriers and programmable-logic
// boards, interrupt hooking and the interrupt routines.
#include "Kvrdsp.h"

#include <cstring>
#include <new>

namespace kvrdsp {

namespace {

// Holds the socket values skt0 to skt7, each a board number written by StartCard, and the IoMode
// value read at load.
const char* const kClassKey = "System\\CurrentControlSet\\Services\\Class\\D32OVI";
// Root-enumerated instance keys; each may carry KvrDevId and, for a carrier, per-position board
// numbers under the same skt names.
const char* const kEnumKey = "Enum\\Root\\KVRDSP";
const char* const kDevIdValue = "KvrDevId";
const char* const kIoModeValue = "IoMode";

// Tag of the private resource in the allocated config whose first two bytes, low byte first, give
// the card's socket number.
constexpr uint32_t kSocketResource = 0x897C;
// Card Services event code on which the registration callback sets csReady.
constexpr uint32_t kCsRegistrationComplete = 0x82;

bool StartsWith(const std::string& text, const char* prefix) {
  // compare is limited to strlen(prefix) characters from position 0, so a text shorter than the
  // prefix compares unequal and gives false.
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// Builds the registry value name for a socket or carrier position by replacing the last character:
// i = 3 gives "skt3". Callers pass 0..7, which keeps it a single digit.
std::string SocketValueName(unsigned i) {
  std::string name = "skt0";
  name[3] = static_cast<char>('0' + i);
  return name;
}

Kvrdsp::~Kvrdsp() {
  // Releases the state only if Initialize succeeded and Exit has not run since; Exit checks s_
  // itself as well.
  if (s_ != nullptr) Exit();
}

// Dispatches the loader's messages: init and exit, new devnodes and device I/O control; any other
// message returns 1.
int32_t Kvrdsp::ControlProc(uint32_t message, const ControlParams& params) {
  switch (message) {
    case SYS_DYNAMIC_DEVICE_INIT:
      return Initialize() ? 1 : 0;
    case SYS_DYNAMIC_DEVICE_EXIT:
      Exit();
      return 1;
    case PNP_NEW_DEVNODE:
      // Only devnodes loaded through the device loader are registered; from then on ConfigHandler
      // receives their start and remove calls.
      if (params.loadType != DLVXD_LOAD_DEVLOADER) return CR_DEFAULT;
      return static_cast<int32_t>(p_.CmRegisterDevice(
          params.devNode, [this](uint32_t f, DevNode n) { return ConfigHandler(f, n); }, 3));
    case W32_DEVICEIOCONTROL:
      if (params.ioctl == nullptr) return kIoctlFailure;
      return IoctlDispatch(*params.ioctl);
    default:
      return 1;
  }
}

// ---- Load and exit -----------------------------------------------------------

bool Kvrdsp::Initialize() {
  // A second init while the state exists succeeds without doing anything.
  if (s_ != nullptr) return true;
  // One page holds the whole DriverState, constructed in place, so the state must fit in 4096
  // bytes; linear_ receives the page's address from the allocator.
  page_ = p_.PageAllocate(4096, &linear_);
  if (page_ == nullptr) return false;
  std::memset(page_, 0, 4096);
  s_ = new (page_) DriverState{};
  // kEmpty marks sockets and carrier positions without a slot; after zeroing they would read as
  // slot 0, a valid index, so they must be refilled.
  for (auto& socket : s_->sockets) socket.slot = kEmpty;
  for (auto& carrier : s_->carriers) std::memset(carrier.modules, kEmpty, 8);

  // Both restore steps reserve numbers in boardMask before any device start can call AllocNumber,
  // so a board keeps the number recorded for it in the registry.
  RestoreFromRegistry();
  // On failure the page is released and s_ cleared, so a later init starts again from nothing.
  if (!RestoreInstances()) {
    p_.PageFree(page_);
    page_ = nullptr;
    s_ = nullptr;
    return false;
  }
  return true;
}

// Reserves the slots of the cards last seen in each socket and reads IoMode.
void Kvrdsp::RestoreFromRegistry() {
  RegKey key = 0;
  uint32_t ioMode = 0;
  if (p_.RegOpenKey(kClassKey, &key) == ERROR_SUCCESS) {
    // Each of the 8 sockets is restored independently; a missing value or a number outside 0..31
    // skips that socket only.
    for (unsigned i = 0; i < 8; ++i) {
      uint32_t number = 0;
      if (p_.RegQueryValue(key, SocketValueName(i), &number) != ERROR_SUCCESS || number >= 32)
        continue;
      int slot = AllocSlot();
      // Once all 32 slots are taken, the remaining sockets stay unreserved.
      if (slot < 0) break;
      BoardContext& b = s_->boards[slot];
      b.family = kFamilyCard;
      b.flags |= kFlagPcmcia;
      b.boardNumber = static_cast<uint8_t>(number);
      b.position = static_cast<uint8_t>(i);
      s_->sockets[i].slot = static_cast<uint8_t>(slot);
      s_->boardMask |= 1u << number;
    }
    // A missing IoMode value counts as 0.
    if (p_.RegQueryValue(key, kIoModeValue, &ioMode) != ERROR_SUCCESS) ioMode = 0;
    p_.RegCloseKey(key);
  }
  // Any IoMode other than 1, including garbage, selects mode 0.
  SetIoMode(ioMode == 1 ? 1 : 0);
}

// Reserves the carriers' module slots and the programmable-logic boards
// recorded under the root-enumerated instances.
bool Kvrdsp::RestoreInstances() {
  RegKey root = 0;
  // A missing Enum key is not an error: there is nothing to restore.
  if (p_.RegOpenKey(kEnumKey, &root) != ERROR_SUCCESS) return true;  // nothing recorded
  // At most 36 instances are inspected; enumeration stops early at ERROR_NO_MORE_ITEMS.
  for (uint32_t index = 0; index < 36; ++index) {
    std::string name;
    uint32_t rc = p_.RegEnumKey(root, index, &name);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    RegKey instance = 0;
    // An enumeration error or an instance that cannot be opened fails the whole load, and
    // Initialize then frees the page.
    if (rc != ERROR_SUCCESS ||
        p_.RegOpenKey(std::string(kEnumKey) + "\\" + name, &instance) != ERROR_SUCCESS) {
      p_.RegCloseKey(root);
      return false;
    }
    uint32_t devId = kNone;
    if (p_.RegQueryValue(instance, kDevIdValue, &devId) != ERROR_SUCCESS) devId = kNone;
    // The low byte selects the kind: 0..3 is a carrier id, and a value equal to kFamilyTorrent
    // marks a programmable-logic board whose number sits in bits 16 and up, as StartTorrent
    // records it.
    uint8_t low = static_cast<uint8_t>(devId);
    if (devId == kNone) {
      // nothing assigned
    } else if (low < 4) {
      int record = -1;
      // An id already present in carrierIdMask is skipped, so two instances never share a carrier
      // record.
      if ((s_->carrierIdMask & (1u << low)) == 0) record = AllocCarrierRecord();
      if (record >= 0) {
        CarrierRecord& c = s_->carriers[record];
        c.carrierId = low;
        s_->carrierIdMask |= static_cast<uint8_t>(1u << low);
        for (unsigned i = 0; i < 8; ++i) {
          uint32_t number = kNone;
          if (p_.RegQueryValue(instance, SocketValueName(i), &number) != ERROR_SUCCESS ||
              number >= 32)
            continue;
          int slot = AllocSlot();
          if (slot < 0) break;
          BoardContext& b = s_->boards[slot];
          // A module's family is its carrier's id rather than a board family.
          b.family = low;
          b.flags |= kFlagModule;
          b.boardNumber = static_cast<uint8_t>(number);
          b.position = static_cast<uint8_t>(i);
          c.modules[i] = static_cast<uint8_t>(slot);
          s_->boardMask |= 1u << number;
        }
      }
    } else if (low == kFamilyTorrent && devId < 0x200000) {
      int slot = AllocSlot();
      if (slot >= 0) {
        BoardContext& b = s_->boards[slot];
        b.family = kFamilyTorrent;
        b.boardNumber = static_cast<uint8_t>(devId >> 16);
        s_->boardMask |= 1u << b.boardNumber;
      }
    }
    p_.RegCloseKey(instance);
  }
  p_.RegCloseKey(root);
  return true;
}

// Runs in order: deregister the Card Services client, mask every virtualised line and restore its
// default handling, then free the page holding all state.
void Kvrdsp::Exit() {
  if (s_ == nullptr) return;
  if (s_->csClient != 0) p_.CsDeregisterClient(s_->csClient);
  for (uint32_t& handle : s_->irqHandles) {
    if (handle == 0) continue;
    p_.PhysicallyMask(handle);
    p_.ForceDefaultBehavior(handle);
    handle = 0;
  }
  // The user counts live outside the page, so they are cleared here for a later Initialize to
  // start with no hooked lines.
  irqUsers_ = {};
  p_.PageFree(page_);
  page_ = nullptr;
  s_ = nullptr;
}

void Kvrdsp::SetIoMode(uint32_t mode) {
  s_->ioMode = mode;
  // Mode 1 makes bulk reads and writes 32-bit; every other mode makes them 16-bit.
  s_->bulkRead = mode == 1 ? kBulk32 : kBulk16;
  s_->bulkWrite = s_->bulkRead;
}

// ---- Allocation ----------------------------------------------------------------

int Kvrdsp::AllocNumber() {
  // Takes the lowest clear bit of boardMask and sets it; returns -1 when all 32 numbers are in
  // use.
  for (int n = 0; n < 32; ++n) {
    if ((s_->boardMask & (1u << n)) == 0) {
      s_->boardMask |= 1u << n;
      return n;
    }
  }
  return -1;
}

void Kvrdsp::FreeNumber(uint8_t number) {
  // Numbers outside 0..31 are ignored, so freeing an unset number is harmless.
  if (number < 32) s_->boardMask &= ~(1u << number);
}

int Kvrdsp::AllocSlot() {
  // Takes the first slot without kFlagInUse and zeroes it before tagging it, so nothing from an
  // earlier occupant carries over.
  for (int i = 0; i < 32; ++i) {
    BoardContext& b = s_->boards[i];
    if ((b.flags & kFlagInUse) == 0) {
      std::memset(&b, 0, sizeof b);
      b.flags = kFlagInUse;
      b.tag = kBoardTag;
      b.slotIndex = static_cast<uint32_t>(i);
      return i;
    }
  }
  return -1;
}

void Kvrdsp::FreeSlot(int slot) {
  // Zeroing also clears kFlagInUse, which frees the slot; the index is not range-checked here.
  std::memset(&s_->boards[slot], 0, sizeof(BoardContext));
}

int Kvrdsp::AllocCarrierRecord() {
  // A new record starts with every position kEmpty; the caller sets carrierId.
  for (int i = 0; i < 4; ++i) {
    CarrierRecord& c = s_->carriers[i];
    if ((c.flags & kCarrierInUse) == 0) {
      c.flags = kCarrierInUse;
      std::memset(c.modules, kEmpty, 8);
      return i;
    }
  }
  return -1;
}

int Kvrdsp::AllocCarrierId() {
  // Takes the lowest of the 4 carrier ids not set in carrierIdMask and marks it used.
  for (int id = 0; id < 4; ++id) {
    if ((s_->carrierIdMask & (1u << id)) == 0) {
      s_->carrierIdMask |= static_cast<uint8_t>(1u << id);
      return id;
    }
  }
  return -1;
}

// Clears the record and its id; the positions read empty again, so a later
// carrier in this record cannot take over another board's slot 0.
void Kvrdsp::FreeCarrier(int record) {
  CarrierRecord& c = s_->carriers[record];
  // The id bit must be cleared before the memset wipes carrierId.
  s_->carrierIdMask &= static_cast<uint8_t>(~(1u << c.carrierId));
  std::memset(&c, 0, sizeof c);
  std::memset(c.modules, kEmpty, 8);
}

// ---- Configuration manager -----------------------------------------------------

uint32_t Kvrdsp::ConfigHandler(uint32_t function, DevNode node) {
  // Before Initialize or after Exit, every configuration call fails.
  if (s_ == nullptr) return CR_FAILURE;
  if (function == CONFIG_REMOVE) return ConfigRemove(node);
  // Functions other than start and remove are left to default handling.
  if (function != CONFIG_START) return CR_DEFAULT;

  std::string hardwareId;
  // Reads at most 200 characters of the hardware id and picks a handler by prefix. The handler's
  // result is not passed on, so a recognised device reports CR_SUCCESS even when its start failed.
  uint32_t rc = p_.CmReadRegistryText(node, "HardwareID", &hardwareId, 200);
  if (rc != CR_SUCCESS) return rc;
  if (StartsWith(hardwareId, "MAST")) {
    StartCarrier(node);
  } else if (StartsWith(hardwareId, "PCMCIA")) {
    StartCard(node);
  } else if (StartsWith(hardwareId, "TORRENT")) {
    StartTorrent(node);
  } else {
    return CR_INVALID_DEVNODE;
  }
  return CR_SUCCESS;
}

uint32_t Kvrdsp::StartCard(DevNode node) {
  // The Card Services client is registered on the first card start only; the callback sets csReady
  // once registration completes.
  if (s_->csClient == 0) {
    uint16_t handle = 0;
    p_.CsRegisterClient(
        &handle,
        [this](uint32_t event, uint16_t) -> uint32_t {
          if (event == kCsRegistrationComplete && s_ != nullptr) s_->csReady = 1;
          return 0;
        },
        0x1C, 0, 0, 0x0210);
    s_->csClient = handle;
  }

  AllocatedConfig config;
  if (p_.CmGetAllocatedConfig(node, &config) != CR_SUCCESS) return CR_FAILURE;
  auto socketData = config.privateResources.find(kSocketResource);
  if (socketData == config.privateResources.end() || socketData->second.size() < 2)
    return CR_FAILURE;
  // Low byte first: resource bytes {3, 0} give socket 3.
  uint16_t socket = static_cast<uint16_t>(socketData->second[0] | (socketData->second[1] << 8));
  // Only sockets 0..7 exist in the sockets table.
  if (socket > 7) return CR_FAILURE;
  // A card without an I/O range would be probed at port 0.
  if (config.ioBases.empty()) return CR_FAILURE;

  SocketEntry& entry = s_->sockets[socket];
  // A socket reserved at load or by an earlier start reuses its slot and number; only a socket
  // without a slot allocates new ones.
  int slot = entry.slot;
  if (entry.slot == kEmpty) {
    int number = AllocNumber();
    if (number < 0) return CR_FAILURE;
    slot = AllocSlot();
    if (slot < 0) {
      // The number is released when no slot is free, so a failed start leaves nothing reserved.
      FreeNumber(static_cast<uint8_t>(number));
      return CR_FAILURE;
    }
    BoardContext& b = s_->boards[slot];
    b.family = kFamilyCard;
    b.flags |= kFlagPcmcia;
    b.boardNumber = static_cast<uint8_t>(number);
    b.position = static_cast<uint8_t>(socket);
    entry.slot = static_cast<uint8_t>(slot);
    RegKey key = 0;
    // Recording the number lets the next load reserve it for this socket.
    if (p_.RegCreateKey(kClassKey, &key) == ERROR_SUCCESS) {
      p_.RegSetValue(key, SocketValueName(socket), static_cast<uint32_t>(number));
      p_.RegCloseKey(key);
    }
  }

  BoardContext& b = s_->boards[slot];
  // A start without a removal in between hooks the (possibly new) line again.
  if (b.flags & kFlagIrqHooked) {
    UnhookIrq(b.irq);
    b.flags &= static_cast<uint8_t>(~kFlagIrqHooked);
  }
  // Takes the first I/O range and the first IRQ; IRQ 0 stands for none.
  b.ioBase = config.ioBases.front();
  b.irq = config.irqs.empty() ? 0 : config.irqs.front();
  b.devNode = node;

  std::string deviceId;
  // The device id picks the probe; an unknown id returns with the slot still allocated and no line
  // hooked.
  p_.CmGetDeviceId(node, &deviceId);
  uint32_t result;
  if (StartsWith(deviceId, "PCMCIA\\KVR-TI")) {
    result = InitC32(b);
  } else if (StartsWith(deviceId, "PCMCIA\\KVR-P3")) {
    result = InitDsp32(b);
  } else {
    return CR_INVALID_DEVNODE;
  }
  // Only a successful probe is counted, which matches ConfigRemove decrementing only for boards
  // with kFlagAnswered.
  if (result == CR_SUCCESS) ++s_->activeBoards;

  // The line is hooked after the probe whatever its result, as long as an IRQ was assigned.
  if (b.irq != 0 && HookIrq(b.irq)) b.flags |= kFlagIrqHooked;

  // The private value is the slot index, below 32 with bit 31 clear, which is how ConfigRemove
  // tells a card from a carrier.
  p_.CmSetPrivateValue(node, static_cast<uint32_t>(slot));
  // An open handle waiting for a start notification is completed now.
  if ((b.flags & kFlagOpen) && b.pendingNotification != 0 && (b.notifyMode & kNotifyStarted))
    CompleteNotification(b);
  return result;
}

// Accepts the board only when the low bytes of the two signature words are 0x55 and 0x02; it then
// reads the capability byte, clears shadow register A at ioBase + 8 and builds the memory map.
uint32_t Kvrdsp::InitC32(BoardContext& b) {
  b.type = kTypeC32;
  uint32_t w0 = ReadWordAt(b, 0x97FE00);
  uint32_t w1 = ReadWordAt(b, 0x97FE01);
  if ((w0 & 0xFF) != 0x55 || (w1 & 0xFF) != 0x02) return CR_DEVICE_NOT_THERE;
  b.flags |= kFlagAnswered;
  b.capability = static_cast<uint8_t>(ReadWordAt(b, 0x97FE0D));
  b.shadowA = 0;
  p_.OutWord(b.ioBase + 8, 0);
  FillMemoryMap(b);
  return CR_SUCCESS;
}

uint32_t Kvrdsp::InitDsp32(BoardContext& b) {
  b.type = kTypeDsp32;
  // The variant flag is cleared first, so a restart that finds the second layout does not keep it.
  b.flags &= static_cast<uint8_t>(~kFlagVariant1);
  uint32_t capabilityAddress;
  uint32_t w0 = ReadWordAt(b, 0x40050000);
  uint32_t w1 = ReadWordAt(b, 0x40050004);
  // The first signature location sets kFlagVariant1 and the capability address that goes with it;
  // the second location is tried only when the first fails.
  if ((w0 & 0xFF) == 0x55 && (w1 & 0xFF) == 0x02) {
    b.flags |= kFlagVariant1;
    capabilityAddress = 0x40050034;
  } else {
    w0 = ReadWordAt(b, 0x401FF400);
    w1 = ReadWordAt(b, 0x401FF404);
    if ((w0 & 0xFF) != 0x55 || (w1 & 0xFF) != 0x02) return CR_DEVICE_NOT_THERE;
    capabilityAddress = 0x401FF434;
  }
  b.flags |= kFlagAnswered;
  b.capability = static_cast<uint8_t>(ReadWordAt(b, capabilityAddress));
  b.shadowC = 0;
  p_.OutWord(b.ioBase + 10, 0);
  b.shadowA = 0;
  p_.OutWord(b.ioBase + 8, 0);
  FillMemoryMap(b);
  return CR_SUCCESS;
}

void Kvrdsp::FillMemoryMap(BoardContext& b) {
  // Bit 0 adds the last region, bit 2 enlarges region 1, and for C32 bit 1 picks 2 or 4 in that
  // region's last field. Example: C32 with capability 0x05 gives 4 regions, region 1 sized 0x40000
  // and region 3 ending in 4.
  const bool bit0 = b.capability & 0x01;
  const bool bit1 = b.capability & 0x02;
  const bool bit2 = b.capability & 0x04;
  auto& r = b.regions;
  // Entries past regionCount read as zeros.
  std::memset(r, 0, sizeof b.regions);
  switch (b.type) {
    case kTypeC32:
      r[0] = {0x880000, 512, 1, 4};
      r[1] = {0, bit2 ? 0x40000u : 0x10000u, 2, 4};
      r[2] = {0xA00000, 256, 4, 1};
      if (bit0) r[3] = {0xB00000, 0x100000, 3, bit1 ? 2u : 4u};
      b.regionCount = bit0 ? 4 : 3;
      break;
    case kTypeDsp32:
      r[0] = {0x5003E000, 8192, 1, 1};
      r[1] = {0, bit2 ? 0x100000u : 0x40000u, 2, 1};
      if (bit0) r[2] = {0xC0000000, 0x400000, 3, 1};
      b.regionCount = bit0 ? 3 : 2;
      break;
    case kTypeTorrent:
      r[0] = {0x5003E000, 8192, 1, 1};
      r[1] = {0, 0x200000, 3, 1};
      b.regionCount = 2;
      break;
    default:
      b.regionCount = 0;
  }
}

uint32_t Kvrdsp::StartCarrier(DevNode node) {
  uint32_t devId = kNone;
  // A carrier without KvrDevId gets a new id and record, and the id is written back to its
  // devnode; a known id looks up the record restored at load or left by an earlier start.
  if (p_.CmReadRegistryValue(node, kDevIdValue, &devId) != CR_SUCCESS) devId = kNone;
  int record = -1;
  if (devId == kNone) {
    // At most 4 carriers are active at once.
    if (s_->activeCarriers >= 4) return CR_INVALID_DEVNODE;
    int id = AllocCarrierId();
    if (id < 0) return CR_INVALID_DEVNODE;
    record = AllocCarrierRecord();
    if (record < 0) {
      // The id is given back when no record is free.
      s_->carrierIdMask &= static_cast<uint8_t>(~(1u << id));
      return CR_INVALID_DEVNODE;
    }
    s_->carriers[record].carrierId = static_cast<uint8_t>(id);
    p_.CmWriteRegistryValue(node, kDevIdValue, static_cast<uint32_t>(id));
  } else {
    for (int i = 0; i < 4; ++i) {
      const CarrierRecord& c = s_->carriers[i];
      if ((c.flags & kCarrierInUse) && c.carrierId == devId) record = i;
    }
    // A carrier removed earlier in this session gets its id back.
    if (record < 0 && devId < 4 && (s_->carrierIdMask & (1u << devId)) == 0) {
      record = AllocCarrierRecord();
      if (record >= 0) {
        s_->carriers[record].carrierId = static_cast<uint8_t>(devId);
        s_->carrierIdMask |= static_cast<uint8_t>(1u << devId);
      }
    }
    if (record < 0) return CR_INVALID_DEVNODE;
  }

  CarrierRecord& c = s_->carriers[record];
  // On a restart, the previous hook is released before the new configuration is read.
  if (c.flags & kCarrierIrqHooked) {
    UnhookIrq(c.irq);
    c.flags &= static_cast<uint8_t>(~kCarrierIrqHooked);
  }
  AllocatedConfig config;
  // The result is not checked; empty lists fall back to ioBase 0 and IRQ 0.
  p_.CmGetAllocatedConfig(node, &config);
  c.devNode = node;
  c.ioBase = config.ioBases.empty() ? 0 : config.ioBases.front();
  c.irq = config.irqs.empty() ? 0 : config.irqs.front();

  uint8_t presence = 0;
  unsigned modules = 0;
  if (c.ioBase != 0) {  // without an I/O range there is nothing to probe
    // Writes 0x00FF to the register ServeCarrier writes status bits to, covering all eight
    // positions before probing.
    p_.OutWord(c.ioBase + 12, 0x00FF);
    // Each position has a 1024-byte I/O window: base 0x300 and k = 2 give 0xB00.
    for (unsigned k = 0; k < 8; ++k) {
      int slot = c.modules[k];
      // A position that already holds a slot keeps its number; a new one allocates and records it.
      if (c.modules[k] == kEmpty) {
        int number = AllocNumber();
        // Running out of numbers or slots stops the probe of the remaining positions.
        if (number < 0) break;
        slot = AllocSlot();
        if (slot < 0) {
          FreeNumber(static_cast<uint8_t>(number));
          break;
        }
        BoardContext& b = s_->boards[slot];
        b.family = c.carrierId;
        b.flags |= kFlagModule;
        b.boardNumber = static_cast<uint8_t>(number);
        b.position = static_cast<uint8_t>(k);
        c.modules[k] = static_cast<uint8_t>(slot);
        p_.CmWriteRegistryValue(node, SocketValueName(k), static_cast<uint32_t>(number));
      }
      BoardContext& b = s_->boards[slot];
      b.devNode = node;
      b.ioBase = static_cast<uint16_t>(c.ioBase + 1024 * k);
      b.irq = c.irq;
      // A module that does not identify gives up its number and slot, and its registry value is
      // overwritten with kNone.
      if (IdentifyModule(b) != CR_SUCCESS) {
        FreeNumber(b.boardNumber);
        FreeSlot(slot);
        c.modules[k] = kEmpty;
        p_.CmWriteRegistryValue(node, SocketValueName(k), kNone);
      } else {
        ++modules;
        ++s_->activeBoards;
        presence |= static_cast<uint8_t>(1u << k);
      }
    }
  }

  // A carrier with no working module is released with its id, and the devnode's KvrDevId and
  // private value are set to kNone, so a later remove does nothing.
  if (modules == 0) {
    FreeCarrier(record);
    p_.CmWriteRegistryValue(node, kDevIdValue, kNone);
    p_.CmSetPrivateValue(node, kNone);
    return CR_INVALID_DEVNODE;
  }
  ++s_->activeCarriers;
  // One hook serves the whole carrier. Modules are flagged too, but LineIsr reaches them only
  // through ServeCarrier because it skips kFlagModule boards.
  if (c.irq != 0) {
    if (HookIrq(c.irq)) {
      c.flags |= kCarrierIrqHooked;
      for (uint8_t slot : c.modules)
        if (slot != kEmpty) s_->boards[slot].flags |= kFlagIrqHooked;
    }
  }
  // Bit 31 marks a carrier, bits 8 to 15 hold the presence mask and the low byte holds the record.
  // Example: record 1 with modules at 0 and 2 gives 0x80000501.
  p_.CmSetPrivateValue(node, static_cast<uint32_t>(record) + presence * 256u + 0x80000000u);
  return CR_SUCCESS;
}

// Attribute byte n through the paged window of the module at base.
uint8_t Kvrdsp::ReadAttribute(uint16_t base, uint32_t n) {
  // Bit 0x80 selects the attribute window and n / 8 selects its page; the byte is read at base + 2
  // * (n % 8). Example: n = 19 writes 0x82 and reads base + 6.
  p_.OutWord(base + 14, static_cast<uint16_t>((n / 8) | 0x80));
  return static_cast<uint8_t>(p_.InWord(static_cast<uint16_t>(base + 2 * (n % 8))));
}

uint32_t Kvrdsp::IdentifyModule(BoardContext& b) {
  // Resets the module with a fixed write sequence, then walks the tuple chain in attribute bytes
  // 0..127: code at pos, link at pos + 1. A 0x15 tuple holds the maker at pos + 4 and the product
  // at pos + 8.
  const uint16_t base = b.ioBase;
  const uint16_t page = base + 14;
  p_.OutWord(page, 0);
  p_.OutWord(page, 0x9E);
  p_.OutWord(base, 1);
  p_.OutWord(page, 0);
  p_.OutWord(base + 4, 0);
  p_.OutWord(base + 6, 0);
  p_.OutWord(page, 0x9E);
  p_.OutWord(base, 0);
  p_.OutWord(page, 0);

  uint32_t result = CR_FAILURE;
  for (uint32_t pos = 0; pos < 128;) {
    p_.OutWord(page, static_cast<uint16_t>((pos / 8) | 0x80));
    uint16_t code = p_.InWord(static_cast<uint16_t>(base + 2 * (pos % 8)));
    // A code of 0xFFFF ends the chain without a match.
    if (code == 0xFFFF) break;
    if ((code & 0xFF) != 0x15) {
      // Skips to the next tuple: pos 0 with link 6 moves to pos 8. Even a link of 0 advances pos
      // by 2, so the walk ends within 128.
      pos += 2 + ReadAttribute(base, pos + 1);
      continue;
    }
    char maker[3];
    for (uint32_t i = 0; i < 3; ++i) maker[i] = static_cast<char>(ReadAttribute(base, pos + 4 + i));
    // Any other maker stops the walk with failure.
    if (std::memcmp(maker, "KVR", 3) != 0) break;
    p_.OutWord(page, 0x9E);
    p_.OutWord(base, 1);
    char product[5];
    for (uint32_t i = 0; i < 5; ++i)
      product[i] = static_cast<char>(ReadAttribute(base, pos + 8 + i));
    p_.OutWord(page, 0);
    // An unknown product leaves the result CR_FAILURE.
    if (std::memcmp(product, "RX640", 5) == 0) {
      result = InitDsp32(b);
    } else if (std::memcmp(product, "RX410", 5) == 0) {
      result = InitC32(b);
    }
    break;
  }
  if (result != CR_SUCCESS) return CR_FAILURE;

  // When the capability's bit 0 is set, the value written depends on the type and bit 1, the same
  // bits FillMemoryMap reads.
  if (b.capability & 0x01) {
    p_.OutWord(page, 0x9E);
    p_.OutWord(base, (b.type == kTypeC32 && (b.capability & 0x02)) ? 35 : 3);
    p_.OutWord(page, 0);
  }
  return CR_SUCCESS;
}

// The configured logic answers on base + 2 with the complement of base.
bool Kvrdsp::TorrentConfigured(uint16_t base) {
  // Only the last pair of reads is compared. Example: x = 0x5A and y = 0xA5 passes, because ~0xA5
  // has low byte 0x5A.
  p_.InWord(base);
  p_.InWord(base + 2);
  p_.InWord(base);
  p_.InWord(base);
  uint16_t x = p_.InWord(base);
  uint16_t y = p_.InWord(base + 2);
  return (x & 0xFF) == (~y & 0xFF);
}

uint32_t Kvrdsp::StartTorrent(DevNode node) {
  uint32_t devId = kNone;
  // A known KvrDevId gives the number in bits 16 and up; a new board gets a fresh number, recorded
  // as number * 65536 + 5.
  if (p_.CmReadRegistryValue(node, kDevIdValue, &devId) != CR_SUCCESS) devId = kNone;
  int slot = -1;
  if (devId != kNone) {
    const uint32_t number = devId >> 16;
    // Finds the in-use slot holding that number, whatever its family.
    for (int i = 0; i < 32 && slot < 0; ++i) {
      const BoardContext& b = s_->boards[i];
      if ((b.flags & kFlagInUse) && b.boardNumber == number) slot = i;
    }
    // A board removed earlier in this session takes its number back when free.
    if (slot < 0 && number < 32 && (s_->boardMask & (1u << number)) == 0) {
      slot = AllocSlot();
      if (slot < 0) return CR_INVALID_DEVNODE;
      s_->boardMask |= 1u << number;
      s_->boards[slot].boardNumber = static_cast<uint8_t>(number);
      s_->boards[slot].family = kFamilyTorrent;
    }
    if (slot < 0) return CR_INVALID_DEVNODE;
  } else {
    // New boards are refused once 32 are counted active.
    if (s_->activeBoards >= 32) return CR_INVALID_DEVNODE;
    int number = AllocNumber();
    if (number < 0) return CR_INVALID_DEVNODE;
    slot = AllocSlot();
    if (slot < 0) {
      FreeNumber(static_cast<uint8_t>(number));
      return CR_INVALID_DEVNODE;
    }
    s_->boards[slot].boardNumber = static_cast<uint8_t>(number);
    s_->boards[slot].family = kFamilyTorrent;
    p_.CmWriteRegistryValue(node, kDevIdValue, static_cast<uint32_t>(number) * 65536 + 5);
  }

  BoardContext& b = s_->boards[slot];
  if (b.flags & kFlagIrqHooked) {
    UnhookIrq(b.irq);
    b.flags &= static_cast<uint8_t>(~kFlagIrqHooked);
  }
  AllocatedConfig config;
  p_.CmGetAllocatedConfig(node, &config);
  b.devNode = node;
  b.ioBase = config.ioBases.empty() ? 0 : config.ioBases.front();
  b.type = kTypeTorrent;
  b.irq = config.irqs.empty() ? 0 : config.irqs.front();
  const uint16_t base = b.ioBase;

  bool configured = false;
  if (base != 0) {
    configured = TorrentConfigured(base);
    if (!configured) {
      // The image is shifted out least significant bit first: a 1 bit writes base and a 0 bit
      // writes base + 2, and the data byte is ignored. Byte 0x05 writes base, base + 2, base, then
      // base + 2 five times.
      for (uint8_t byte : kTorrentImage) {
        for (int bit = 0; bit < 8; ++bit) p_.OutByte((byte >> bit) & 1 ? base : base + 2, 0xFF);
      }
      // The logic is given time before configuration is checked again.
      p_.Delay(10000);
      configured = TorrentConfigured(base);
    }
  }
  // A failure releases the number and slot and clears the devnode's private value and KvrDevId, so
  // remove finds nothing and the next start allocates afresh.
  if (!configured) {
    FreeNumber(b.boardNumber);
    FreeSlot(slot);
    p_.CmSetPrivateValue(node, kNone);
    p_.CmWriteRegistryValue(node, kDevIdValue, kNone);
    return CR_FAILURE;
  }

  b.flags |= kFlagAnswered;
  b.shadowA = 0x48;  // control register B
  p_.InWord(base);
  p_.OutWord(base, 1);
  p_.OutWord(base, 0x48);
  LoadTorrentAddress(base, 0);
  p_.InWord(base);
  p_.OutWord(base, 0);
  SetTorrentShadowA(b, 0);
  FillMemoryMap(b);
  // The interrupt enable bit 0x01 of shadow A is written only once the hook succeeds; ConfigRemove
  // clears it before unhooking.
  if (b.irq != 0 && HookIrq(b.irq)) {
    b.shadowA |= 0x01;
    WriteTorrentPair(b);
    b.flags |= kFlagIrqHooked;
  }
  ++s_->activeBoards;
  p_.CmSetPrivateValue(node, static_cast<uint32_t>(slot));
  return CR_SUCCESS;
}

uint32_t Kvrdsp::ConfigRemove(DevNode node) {
  uint32_t value = kNone;
  // With no private value, or kNone as a failed start leaves it, there is nothing to undo.
  if (p_.CmGetPrivateValue(node, &value) != CR_SUCCESS || value == kNone) return CR_SUCCESS;

  // Bit 31 marks a carrier and its low byte gives the record, as StartCarrier encodes it.
  if (value & 0x80000000u) {
    const uint32_t record = value & 0xFF;
    if (record >= 4 || (s_->carriers[record].flags & kCarrierInUse) == 0) return CR_SUCCESS;
    CarrierRecord& c = s_->carriers[record];
    for (uint8_t& slot : c.modules) {
      if (slot == kEmpty) continue;
      FreeNumber(s_->boards[slot].boardNumber);
      FreeSlot(slot);
      slot = kEmpty;
      if (s_->activeBoards > 0) --s_->activeBoards;
    }
    if (c.flags & kCarrierIrqHooked) UnhookIrq(c.irq);
    FreeCarrier(static_cast<int>(record));
    if (s_->activeCarriers > 0) --s_->activeCarriers;
    return CR_SUCCESS;
  }

  if (value >= 32) return CR_SUCCESS;
  // A card keeps its slot, number and socket entry, so the next start in that socket reuses them;
  // only its flags and hook are dropped.
  BoardContext& b = s_->boards[value];
  if ((b.flags & kFlagInUse) == 0) return CR_SUCCESS;
  if (b.type == kTypeDsp32 || b.type == kTypeC32) {
    // Only a card that answered was counted when it started.
    if ((b.flags & kFlagAnswered) && s_->activeBoards > 0) --s_->activeBoards;
    if (b.flags & kFlagIrqHooked) UnhookIrq(b.irq);
    b.flags &= static_cast<uint8_t>(~(kFlagAnswered | kFlagIrqHooked | kFlag10));
    if ((b.flags & kFlagOpen) && b.pendingNotification != 0 && (b.notifyMode & kNotifyRemoved))
      CompleteNotification(b);
  } else if (b.type == kTypeTorrent) {
    // The board's interrupt enable is cleared before the line is released.
    b.shadowA &= static_cast<uint16_t>(~0x01);
    WriteTorrentPair(b);
    if (b.flags & kFlagIrqHooked) UnhookIrq(b.irq);
    FreeNumber(b.boardNumber);
    FreeSlot(static_cast<int>(value));
    if (s_->activeBoards > 0) --s_->activeBoards;
  }
  return CR_SUCCESS;
}

// ---- Interrupts ------------------------------------------------------------------

// A line is virtualised once, for its first board, with LineIsr; every
// further board on it only adds to its count.
bool Kvrdsp::HookIrq(uint8_t irq) {
  if (irq > 15) return false;
  if (s_->irqHandles[irq] != 0) {
    ++irqUsers_[irq];
    return true;
  }
  IrqDescriptor d;
  d.irq = irq;
  d.options = 4;
  // The line's ISR receives the handle and the line number, which LineIsr uses to find the boards
  // on it.
  d.hwIntProc = [this](uint32_t h, uint32_t line) { return LineIsr(h, line); };
  d.iretTimeoutMs = 500;
  d.refData = irq;
  uint32_t handle = p_.VirtualizeIrq(d);
  if (handle == 0) return false;
  s_->irqHandles[irq] = handle;
  irqUsers_[irq] = 1;
  // Unmasking comes last, after the handle is stored, so an interrupt arriving at once finds it in
  // irqHandles.
  p_.PhysicallyUnmask(handle);
  return true;
}

// One board leaves the line; the last one unhooks it.
void Kvrdsp::UnhookIrq(uint8_t irq) {
  if (irq == 0 || irq > 15 || s_->irqHandles[irq] == 0) return;
  if (irqUsers_[irq] > 1) {
    --irqUsers_[irq];
    return;
  }
  irqUsers_[irq] = 0;
  p_.PhysicallyMask(s_->irqHandles[irq]);
  p_.ForceDefaultBehavior(s_->irqHandles[irq]);
  s_->irqHandles[irq] = 0;
}

namespace {
bool WantsInterruptNotification(const BoardContext& b) {
  // True only for an open board with a pending request whose notify mode includes interrupts.
  return (b.flags & kFlagOpen) && b.pendingNotification != 0 && (b.notifyMode & kNotifyInterrupt);
}

// PC Card configuration and status register: bit 0x02 is the card's pending
// interrupt request, cleared by writing the register with the bit clear.
constexpr uint8_t kCardStatusRegister = 2;
constexpr uint8_t kCardInterruptRequest = 0x02;
}  // namespace

bool Kvrdsp::LineIsr(uint32_t irqHandle, uint32_t irq) {
  // The EOI is sent first; the routine returns true on every path.
  p_.PhysicalEoi(irqHandle);
  if (s_ == nullptr || irq > 15) return true;
  // Carriers are served first, then standalone cards and programmable-logic boards on the same
  // line.
  for (uint32_t record = 0; record < 4; ++record) {
    const CarrierRecord& c = s_->carriers[record];
    if ((c.flags & kCarrierInUse) && (c.flags & kCarrierIrqHooked) && c.irq == irq)
      ServeCarrier(record);
  }
  for (uint32_t slot = 0; slot < 32; ++slot) {
    const BoardContext& b = s_->boards[slot];
    // Carrier modules are served through their carrier's status.
    if ((b.flags & (kFlagInUse | kFlagIrqHooked | kFlagModule)) != (kFlagInUse | kFlagIrqHooked) ||
        b.irq != irq)
      continue;
    if (b.type == kTypeTorrent) {
      ServeTorrent(slot);
    } else {
      ServeCard(slot);
    }
  }
  return true;
}

// Reading base + 2 acknowledges and returns the complement of the status,
// whose bit 0 says the board raised the interrupt. (Reading base + 0 would
// restart an address sequence the task may be in the middle of.)
void Kvrdsp::ServeTorrent(uint32_t slot) {
  const BoardContext& b = s_->boards[slot];
  const uint16_t status = static_cast<uint16_t>(~p_.InWord(b.ioBase + 2));
  if ((status & 0x01) == 0 || !WantsInterruptNotification(b)) return;
  // Completion is deferred to a global event, which checks again because the handle may be closed
  // or Exit may have run in between.
  p_.ScheduleGlobalEvent([this, slot] {
    if (s_ == nullptr) return;
    BoardContext& board = s_->boards[slot];
    if (WantsInterruptNotification(board)) CompleteNotification(board);
  });
}

// A card's status lives in its configuration register, which Card Services
// reaches at task time: the check runs in a global event.
void Kvrdsp::ServeCard(uint32_t slot) {
  // All work happens in the event, including reading the status.
  p_.ScheduleGlobalEvent([this, slot] {
    if (s_ == nullptr) return;
    BoardContext& b = s_->boards[slot];
    uint8_t status = 0;
    if (p_.CsAccessConfigurationRegister(s_->csClient, b.position, 0, kCardStatusRegister,
                                         &status) != 0 ||
        (status & kCardInterruptRequest) == 0)
      return;
    // Writing the register back with the bit clear acknowledges the request.
    status &= static_cast<uint8_t>(~kCardInterruptRequest);
    p_.CsAccessConfigurationRegister(s_->csClient, b.position, 1, kCardStatusRegister, &status);
    if (WantsInterruptNotification(b)) CompleteNotification(b);
  });
}

// Acknowledges every pending module of the carrier and completes the
// notifications of those modules.
void Kvrdsp::ServeCarrier(uint32_t record) {
  const CarrierRecord& c = s_->carriers[record];
  // Acknowledges by writing the status bits to ioBase + 12 and rereads until no new bit appears,
  // gathering all of them. Example: 0x01, then 0x05 adds 0x04, then 0x05 again stops with 0x05
  // accumulated.
  uint16_t status = p_.InWord(c.ioBase + 14);
  uint16_t accumulated = status;
  while (status != 0) {
    p_.OutWord(c.ioBase + 12, status);
    uint16_t next = p_.InWord(c.ioBase + 14);
    if ((next & ~status) == 0) break;
    status = next;
    accumulated |= next;
  }
  // The first position that wants a notification schedules a single event for the carrier; the
  // event checks every position again at task time.
  for (unsigned k = 0; k < 8; ++k) {
    const uint8_t slot = c.modules[k];
    if ((accumulated & (1u << k)) == 0 || slot == kEmpty) continue;
    if (!WantsInterruptNotification(s_->boards[slot])) continue;
    p_.ScheduleGlobalEvent([this, record, accumulated] {
      if (s_ == nullptr) return;
      const CarrierRecord& carrier = s_->carriers[record];
      for (unsigned i = 0; i < 8; ++i) {
        const uint8_t module = carrier.modules[i];
        if ((accumulated & (1u << i)) && module != kEmpty &&
            WantsInterruptNotification(s_->boards[module]))
          CompleteNotification(s_->boards[module]);
      }
    });
    break;
  }
}

void Kvrdsp::CompleteNotification(BoardContext& b) {
  const uint32_t handle = b.pendingNotification;
  // The request is cleared before completing, so no other path can complete the same handle twice.
  b.pendingNotification = 0;
  b.notifyMode = 0;
  p_.CompleteOverlapped(handle);
}

}  // namespace kvrdsp
