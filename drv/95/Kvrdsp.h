// kvrdsp: driver core for the KVR family of DSP boards (PC Cards, carriers
// with DSP modules, programmable-logic boards).
//
// All driver state lives in one DriverState page obtained from the platform;
// its records keep the fixed layouts programs rely on (DeviceIoControl
// function 2 hands out the address of a BoardContext). Kvrdsp.cpp holds the
// framework and board enumeration, BoardServices.cpp the control interface
// and the port protocols of the three board types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "Platform.h"

namespace kvrdsp {

// ---- Records ---------------------------------------------------------------

#pragma pack(push, 1)
struct SocketEntry {
  uint8_t slot;       // slot of the board last seen in this socket, 255: none
  uint8_t savedVpp1;  // tenths of a volt, kept while the card is powered off
  uint8_t savedVpp2;
};

struct CarrierRecord {
  uint32_t devNode;
  uint16_t ioBase;
  uint8_t irq;         // 0: none
  uint8_t flags;       // kCarrierInUse, kCarrierIrqHooked
  uint8_t carrierId;   // 0..3
  uint8_t modules[8];  // slot of the module at each position, 255: empty
};
#pragma pack(pop)

static_assert(sizeof(SocketEntry) == 3);
static_assert(sizeof(CarrierRecord) == 17);

struct MemoryRegion {
  uint32_t base;
  uint32_t size;
  uint32_t kind;   // 1..4, stored for programs only
  uint32_t width;  // access width in bytes
};

struct BoardContext {
  uint32_t zero;
  uint32_t tag;  // kBoardTag while the slot is set up
  uint32_t slotIndex;
  uint32_t devNode;              // for carrier modules: the carrier's
  uint32_t pendingNotification;  // ring-0 completion handle, 0: none
  uint32_t owner;                // process that opened the board
  uint32_t reserved[2];
  MemoryRegion regions[4];
  uint16_t regionCount;
  uint16_t ioBase;  // modules: carrier base + 1024 * position
  uint8_t irq;
  uint8_t family;      // carrier id 0..3, kFamilyCard, kFamilyTorrent
  uint8_t type;        // kTypeDsp32, kTypeC32, kTypeTorrent, 0: not identified
  uint8_t flags;       // kFlag*
  uint8_t notifyMode;  // kNotify*
  uint8_t boardNumber;
  uint8_t position;    // cards: socket; modules: position 0..7
  uint8_t capability;  // types 1, 2 (type 3: bytes 106..107 are control register A)
  uint16_t shadowA;    // types 1, 2: control register A; type 3: control register B
  uint16_t shadowC;    // type 1: control register C
};

static_assert(sizeof(BoardContext) == 112);
static_assert(offsetof(BoardContext, pendingNotification) == 16);
static_assert(offsetof(BoardContext, regions) == 32);
static_assert(offsetof(BoardContext, regionCount) == 96);
static_assert(offsetof(BoardContext, ioBase) == 98);
static_assert(offsetof(BoardContext, irq) == 100);
static_assert(offsetof(BoardContext, type) == 102);
static_assert(offsetof(BoardContext, notifyMode) == 104);
static_assert(offsetof(BoardContext, position) == 106);
static_assert(offsetof(BoardContext, shadowA) == 108);
static_assert(offsetof(BoardContext, shadowC) == 110);

// The fields in the order of the page; the compiler aligns the board table
// to 4 bytes so every BoardContext field is naturally aligned.
struct DriverState {
  uint32_t csReady;  // 1 once Card Services reported registration complete
  uint16_t csClient;
  uint16_t activeBoards;
  uint32_t boardMask;  // bit n: board number n assigned
  uint16_t activeCarriers;
  uint8_t carrierIdMask;  // bits 0..3
  uint32_t ioMode;        // 1: 32-bit string transfers; 0: 16-bit pairs
  uint32_t bulkRead;      // kBulk16 or kBulk32, selected by ioMode
  uint32_t bulkWrite;
  uint32_t irqHandles[16];
  SocketEntry sockets[8];
  CarrierRecord carriers[4];
  BoardContext boards[32];
};

static_assert(sizeof(DriverState) <= 4096);
static_assert(offsetof(DriverState, boards) % 4 == 0);

inline constexpr uint32_t kBoardTag = 0x0F2D4B69;
inline constexpr uint8_t kEmpty = 255;
inline constexpr uint32_t kNone = 0xFFFFFFFF;  // -1 in the registry and private values

inline constexpr uint8_t kFamilyCard = 4;
inline constexpr uint8_t kFamilyTorrent = 5;

inline constexpr uint8_t kTypeDsp32 = 1;
inline constexpr uint8_t kTypeC32 = 2;
inline constexpr uint8_t kTypeTorrent = 3;

inline constexpr uint8_t kFlagAnswered = 0x01;
inline constexpr uint8_t kFlagPcmcia = 0x02;
inline constexpr uint8_t kFlagModule = 0x04;
inline constexpr uint8_t kFlagOpen = 0x08;
inline constexpr uint8_t kFlag10 = 0x10;
inline constexpr uint8_t kFlagVariant1 = 0x20;
inline constexpr uint8_t kFlagInUse = 0x40;
inline constexpr uint8_t kFlagIrqHooked = 0x80;

inline constexpr uint8_t kCarrierInUse = 0x40;
inline constexpr uint8_t kCarrierIrqHooked = 0x80;

inline constexpr uint8_t kNotifyInterrupt = 0x01;
inline constexpr uint8_t kNotifyStarted = 0x02;
inline constexpr uint8_t kNotifyRemoved = 0x04;

inline constexpr uint32_t kBulk16 = 0;
inline constexpr uint32_t kBulk32 = 1;

// Type-3 boards keep control register A in bytes 106..107.
inline uint16_t TorrentShadowA(const BoardContext& b) {
  return static_cast<uint16_t>(b.position | (b.capability << 8));
}
inline void SetTorrentShadowA(BoardContext& b, uint16_t value) {
  b.position = static_cast<uint8_t>(value);
  b.capability = static_cast<uint8_t>(value >> 8);
}

// ---- Driver interface --------------------------------------------------------

// System control messages.
enum : uint32_t {
  SYS_DYNAMIC_DEVICE_INIT = 0x1B,
  SYS_DYNAMIC_DEVICE_EXIT = 0x1C,
  PNP_NEW_DEVNODE = 0x22,
  W32_DEVICEIOCONTROL = 0x23,
};

inline constexpr uint32_t DLVXD_LOAD_DEVLOADER = 1;
inline constexpr uint32_t kCloseHandleCode = 0xFFFFFFFF;

// One DeviceIoControl call. Buffers hold 32-bit little-endian fields.
struct IoctlRequest {
  uint32_t code = 0;       // low 16 bits: function; high 16: slot or board number
  std::span<uint8_t> in;   // request buffer
  std::span<uint8_t> out;  // output buffer
  uint32_t bytesReturned = 0;
  const uint32_t* overlapped = nullptr;  // first field: ring-0 completion handle
  uint32_t process = 0;                  // calling process
};

struct ControlParams {
  DevNode devNode = 0;            // PNP_NEW_DEVNODE
  uint32_t loadType = 0;          // PNP_NEW_DEVNODE
  IoctlRequest* ioctl = nullptr;  // W32_DEVICEIOCONTROL
};

// Registers of a 16-bit protected-mode client.
struct PmRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;
};

// Results of IoctlDispatch.
inline constexpr int32_t kIoctlSuccess = 0;
inline constexpr int32_t kIoctlFailure = 1;
inline constexpr int32_t kIoctlPending = -1;

// Image the programmable-logic board is configured with.
extern const std::array<uint8_t, 6626> kTorrentImage;

class Kvrdsp {
 public:
  explicit Kvrdsp(Platform& platform) : p_(platform) {}
  ~Kvrdsp();
  Kvrdsp(const Kvrdsp&) = delete;
  Kvrdsp& operator=(const Kvrdsp&) = delete;

  // SYS_DYNAMIC_DEVICE_INIT, _EXIT and other messages: 1 success, 0 failure.
  // PNP_NEW_DEVNODE: a CONFIGRET. W32_DEVICEIOCONTROL: as IoctlDispatch.
  int32_t ControlProc(uint32_t message, const ControlParams& params = {});

  uint32_t ConfigHandler(uint32_t function, DevNode node);
  int32_t IoctlDispatch(IoctlRequest& request);
  void PmApiEntry(PmRegs& regs);

  // The interrupt routine of a line (the descriptor's reference data is the
  // IRQ): serves every board hooked to the line whose status says it raised
  // the interrupt.
  bool LineIsr(uint32_t irqHandle, uint32_t irq);

  const DriverState* State() const { return s_; }
  uint32_t StateLinear() const { return linear_; }

 private:
  // Framework (Kvrdsp.cpp).
  bool Initialize();
  void Exit();
  void RestoreFromRegistry();
  bool RestoreInstances();
  int AllocNumber();
  void FreeNumber(uint8_t number);
  int AllocSlot();
  void FreeSlot(int slot);
  int AllocCarrierRecord();
  int AllocCarrierId();
  void FreeCarrier(int record);
  uint32_t StartCard(DevNode node);
  uint32_t StartCarrier(DevNode node);
  uint32_t StartTorrent(DevNode node);
  uint32_t InitC32(BoardContext& b);
  uint32_t InitDsp32(BoardContext& b);
  uint32_t IdentifyModule(BoardContext& b);
  uint8_t ReadAttribute(uint16_t base, uint32_t n);
  bool HookIrq(uint8_t irq);
  void UnhookIrq(uint8_t irq);
  void ServeCard(uint32_t slot);
  void ServeTorrent(uint32_t slot);
  void ServeCarrier(uint32_t record);
  void CompleteNotification(BoardContext& b);
  uint32_t ConfigRemove(DevNode node);
  bool TorrentConfigured(uint16_t base);
  void SetIoMode(uint32_t mode);

  // Board services (BoardServices.cpp).
  int32_t OpenBoard(IoctlRequest& r);
  void CloseBoard(BoardContext& b);
  int32_t TransferMemory(BoardContext& b, IoctlRequest& r, bool write);
  int32_t SetRegister(BoardContext& b, uint32_t sub, uint32_t arg);
  int32_t GetRegister(BoardContext& b, IoctlRequest& r, uint32_t sub);
  int32_t PcCardPower(BoardContext& b, uint32_t sub, uint32_t arg);
  int32_t Boot(BoardContext& b, uint32_t word);
  void Stop(BoardContext& b);
  int32_t Notify(BoardContext& b, IoctlRequest& r, uint32_t mode);
  int32_t EraseSector(BoardContext& b, uint32_t sector);
  int32_t ReadByteMemory(BoardContext& b, uint32_t address, std::span<uint8_t> dst);
  int32_t ProgramFlash(BoardContext& b, uint32_t address, std::span<const uint8_t> src);
  bool PollFlash(BoardContext& b, uint32_t cell, uint8_t expected);

  // Port protocols.
  void SetAddress(const BoardContext& b, uint32_t address, bool forRead);
  uint32_t ReadPair(uint16_t base);
  void WritePair(uint16_t base, uint32_t word);
  uint32_t ReadWordAt(BoardContext& b, uint32_t address);
  void WriteWordAt(BoardContext& b, uint32_t address, uint32_t word);
  void ReadRun(BoardContext& b, uint32_t address, uint32_t* words, uint32_t count);
  void WriteRun(BoardContext& b, uint32_t address, const uint32_t* words, uint32_t count);
  uint32_t RunLimit(const BoardContext& b, uint32_t address) const;
  void BulkRead(uint16_t base, uint32_t* words, uint32_t count);
  void BulkWrite(uint16_t base, const uint32_t* words, uint32_t count);
  void WriteTorrentA(BoardContext& b);
  void WriteTorrentPair(BoardContext& b);
  void LoadTorrentAddress(uint16_t base, uint32_t address);
  void FillMemoryMap(BoardContext& b);

  Platform& p_;
  DriverState* s_ = nullptr;
  uint8_t* page_ = nullptr;
  uint32_t linear_ = 0;
  // Boards (cards, programmable-logic boards, carriers) hooked to each line;
  // the line is unhooked with its last one.
  std::array<uint8_t, 16> irqUsers_{};
};

// Value name skt<i>.
std::string SocketValueName(unsigned i);

}  // namespace kvrdsp
