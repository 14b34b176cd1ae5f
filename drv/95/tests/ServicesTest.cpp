// The control interface: ownership, transfers over the three port protocols,
// registers, boot and stop, notification, flash, PC Card power and the
// protected-mode interface.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "sim/Machine.h"

namespace kvrdsp::sim {
namespace {

// Caller ids handed to Ioctl and Transfer. Build opens every board as kOwner, so kOther is refused
// by any board function until kOwner closes its handle.
constexpr uint32_t kOwner = 1, kOther = 2;
// Slot numbers of the three devices in the order Build starts them.
// EnumerateReturnsNumbersOfSlotsInUse shows that exactly slots 0, 1 and 2 are in use.
constexpr unsigned kC32 = 0, kDsp32 = 1, kLogic = 2;  // slots

// A TMS320C32 card in socket 0 (board 0), a DSP32 card of memory variant 2 in
// socket 1 (board 1) and a programmable-logic board (board 2), all opened by
// kOwner.
class Services : public testing::Test {
 protected:
  // IoMode 0 is the default. ServicesBothIoModes reruns the same Build with both values.
  void SetUp() override { Build(0); }

  // IoMode is written to the class key before Load, so the driver finds it in the registry.
  // BulkRoutineFollowsIoMode shows it choosing 32-bit port operations when the value is 1.
  void Build(uint32_t ioMode) {
    m = std::make_unique<Machine>();
    m->platform.SetRegistryValue(kClassKeyPath, "IoMode", ioMode);
    m->AddCard({.name = "c32", .socket = 0, .type = 2, .capability = 1, .io = 0x300, .irq = 5});
    m->AddCard({.name = "dsp32", .socket = 1, .type = 1, .io = 0x340, .irq = 9});
    m->AddTorrent({.name = "logic", .instance = "0001", .io = 0x280, .irq = 7});
    // A fatal assertion here only returns from Build. Because SetUp then ends with a fatal
    // failure, gtest skips the test body.
    ASSERT_TRUE(m->Load());
    for (const char* name : {"c32", "dsp32", "logic"}) ASSERT_EQ(m->Start(name), CR_SUCCESS);
    // Function 2 opens a board. Every test therefore starts with all three boards open and owned
    // by kOwner.
    for (uint32_t board = 0; board < 3; ++board)
      ASSERT_EQ(m->Ioctl(kOwner, 2, board, {}).result, kIoctlSuccess);
  }

  // The input fields are 32-bit words. Their meaning depends on the function, as the tests below
  // show for each one.
  IoctlResult Call(uint32_t function, uint32_t slot, std::vector<uint32_t> fields = {}) {
    return m->Ioctl(kOwner, function, slot, std::move(fields));
  }
  // Function 4 reads from the board. The buffer is prefilled with 0xEE so that any byte the driver
  // leaves alone stays visible.
  IoctlResult Read(uint32_t slot, uint32_t address, uint32_t length) {
    return m->Transfer(kOwner, 4, slot, address, std::vector<uint8_t>(length, 0xEE));
  }
  // Function 5 writes the given bytes to the board, starting at the byte address passed.
  IoctlResult Write(uint32_t slot, uint32_t address, std::vector<uint8_t> data) {
    return m->Transfer(kOwner, 5, slot, address, std::move(data));
  }

  // Replaced on every Build, so each test gets a fresh driver and fresh simulated hardware.
  std::unique_ptr<Machine> m;
};

// The test parameter is the IoMode value passed to Build.
class ServicesBothIoModes : public Services, public testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override { Build(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(IoMode, ServicesBothIoModes, testing::Values(0u, 1u));

// ---- Ownership ----

TEST_F(Services, SecondOpenIsRefusedUntilTheOwnerClosesItsHandle) {
  // Even the owner's second open fails, because the board is already open.
  EXPECT_EQ(m->Ioctl(kOwner, 2, 0, {}).result, kIoctlFailure);
  EXPECT_EQ(m->Ioctl(kOther, 2, 0, {}).result, kIoctlFailure);
  // Closing a handle that does not own the board must leave its open flag set.
  m->Ioctl(kOther, kCloseHandleCode, 0, {});  // not the owner: nothing closes
  EXPECT_TRUE(m->Board(kC32).flags & kFlagOpen);

  // A single close of the owner's handle releases all three boards, not just slot 0.
  m->Ioctl(kOwner, kCloseHandleCode, 0, {});
  for (unsigned slot : {kC32, kDsp32, kLogic}) EXPECT_FALSE(m->Board(slot).flags & kFlagOpen);
  IoctlResult r = m->Ioctl(kOther, 2, 0, {});
  EXPECT_EQ(r.result, kIoctlSuccess);
  // A successful open returns two words. The second is the linear address of the boards array
  // inside the driver's state page.
  EXPECT_EQ(r.bytesReturned, 8u);
  EXPECT_EQ(r.out[1], m->platform.pageLinear + offsetof(DriverState, boards));
  EXPECT_EQ(m->Board(kC32).owner, kOther);
}

TEST_F(Services, CloseClearsOwnerModeAndPendingWithoutCompleting) {
  const uint32_t handle = 0x21;
  // With notify mode 7 and an overlapped handle, the request is left pending.
  ASSERT_EQ(m->Ioctl(kOwner, 10, kC32, {0, 7}, &handle).result, kIoctlPending);
  EXPECT_EQ(Call(3, kC32).result, kIoctlSuccess);
  const BoardContext& b = m->Board(kC32);
  EXPECT_EQ(b.flags & kFlagOpen, 0);
  EXPECT_EQ(b.owner, 0u);
  EXPECT_EQ(b.notifyMode, 0);
  EXPECT_EQ(b.pendingNotification, 0u);
  // Closing the board drops the pending request without ever completing it.
  EXPECT_TRUE(m->platform.completed.empty());
  EXPECT_EQ(m->Ioctl(kOther, 2, 0, {}).result, kIoctlSuccess);
}

TEST_F(Services, BoardFunctionsRefuseACallerThatDidNotOpenTheBoard) {
  // A known word at 0x10, so that a stray write by a refused call would show up.
  m->Card("c32").Poke(0x10, 0x12345678);
  const uint16_t shadow = m->Board(kC32).shadowA;
  const auto writesBefore = m->Card("c32").regAWrites.size();
  // The buffer lies in kOther's own memory. Any refusal therefore comes from ownership, not from a
  // bad buffer.
  const uint32_t buffer = m->platform.AllocCallerBuffer(kOther, 16);
  const uint32_t handle = 0x5;
  // Functions 3 through 13 cover every board function. Each one gets fields shaped like a valid
  // call of its kind.
  for (uint32_t function = 3; function <= 13; ++function) {
    SCOPED_TRACE(function);
    std::vector<uint32_t> fields = {buffer, 4, 0x10};
    // Function 6 writes a register and function 7 reads one. Functions 8, 10 and 11 are boot,
    // notify and erase.
    if (function == 6) fields = {0, 0x80};
    if (function == 7) fields = {0, 0};
    if (function == 8 || function == 10 || function == 11) fields = {0, 1};
    EXPECT_EQ(m->Ioctl(kOther, function, kC32, fields, &handle).result, kIoctlFailure);
  }
  const BoardContext& b = m->Board(kC32);
  EXPECT_TRUE(b.flags & kFlagOpen);
  EXPECT_EQ(b.owner, kOwner);
  EXPECT_EQ(b.shadowA, shadow);
  EXPECT_EQ(b.notifyMode, 0);
  EXPECT_EQ(m->Card("c32").regAWrites.size(), writesBefore);
  EXPECT_EQ(m->Card("c32").Peek(0x10), 0x12345678u);
  // The buffer is still zero, so the refused read copied nothing out.
  EXPECT_EQ(m->platform.Caller(kOther, buffer, 4)[0], 0);
}

TEST_F(Services, SlotIndexesOf32OrMoreAndBadCodesFail) {
  // Slot indexes of 32 or more are refused before any board is looked up.
  for (uint32_t slot : {32u, 255u, 0xFFFEu}) EXPECT_EQ(Call(9, slot).result, kIoctlFailure);
  EXPECT_EQ(Call(14, 0).result, kIoctlFailure);
  EXPECT_EQ(Call(0xFFFF, 0).result, kIoctlFailure);
  // Function 0 needs no open board and succeeds here.
  EXPECT_EQ(Call(0, 0).result, kIoctlSuccess);
  // A board that is in use but not opened.
  Call(3, kLogic);
  // After function 3 closes the logic board, the slot is still in use but no longer open, and
  // function 9 is refused.
  EXPECT_EQ(Call(9, kLogic).result, kIoctlFailure);
}

TEST_F(Services, EnumerateReturnsNumbersOfSlotsInUse) {
  for (uint32_t i = 0; i < 3; ++i) {
    // Function 1 takes an index and returns the index-th slot in use in the second output word.
    // With three boards in use, index 3 fails and returns nothing.
    IoctlResult r = Call(1, 0, {i});
    EXPECT_EQ(r.result, kIoctlSuccess);
    EXPECT_EQ(r.out[1], i);
    EXPECT_EQ(r.bytesReturned, 8u);
  }
  IoctlResult none = Call(1, 0, {3});
  EXPECT_EQ(none.result, kIoctlFailure);
  EXPECT_EQ(none.bytesReturned, 0u);
}

// ---- Transfers ----

TEST_P(ServicesBothIoModes, Type1PartialWordsAtBothEnds) {
  DspBoard& board = m->Card("dsp32");
  board.Poke(0x1000, 0x44332211);
  board.Poke(0x1004, 0x88776655);
  // Bytes 0x1001 to 0x1006 of the two little-endian words give 22 33 44 55 66 77.
  IoctlResult r = Read(kDsp32, 0x1001, 6);
  EXPECT_EQ(r.result, kIoctlSuccess);
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));

  // A one-byte write at 0x1002 replaces byte 2 of the word at 0x1000: 0x44332211 becomes
  // 0x44AB2211. The next word is untouched.
  EXPECT_EQ(Write(kDsp32, 0x1002, {0xAB}).result, kIoctlSuccess);
  EXPECT_EQ(board.Peek(0x1000), 0x44AB2211u);
  EXPECT_EQ(board.Peek(0x1004), 0x88776655u);

  // Leading partial, whole words, trailing partial.
  std::vector<uint8_t> data(14);
  std::iota(data.begin(), data.end(), 0xA0);
  board.Poke(0x2000, 0x11111111);
  board.Poke(0x2010, 0x22222222);
  // The 14 bytes split as 1 + 12 + 1. A0 goes into the top byte of word 0x2000. A1 to AC fill
  // words 0x2004 to 0x200C. AD goes into the low byte of word 0x2010.
  EXPECT_EQ(Write(kDsp32, 0x2003, data).result, kIoctlSuccess);
  EXPECT_EQ(board.Peek(0x2000), 0xA0111111u);
  EXPECT_EQ(board.Peek(0x2004), 0xA4A3A2A1u);
  EXPECT_EQ(board.Peek(0x200C), 0xACABAAA9u);
  EXPECT_EQ(board.Peek(0x2010), 0x222222ADu);
  EXPECT_EQ(Read(kDsp32, 0x2003, 14).data, data);
}

TEST_P(ServicesBothIoModes, Type2RunsStopAtThe1024WordCounter) {
  // 2048 words, addressed by word on this board type. The term i >> 8 makes each 256-byte block
  // differ, so a run landing in the wrong place would be caught.
  std::vector<uint8_t> data(2048 * 4);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  DspBoard& board = m->Card("c32");
  board.addressLoads = 0;
  EXPECT_EQ(Write(kC32, 0x3FF, data).result, kIoctlSuccess);
  // From word 0x3FF, the runs are 0x3FF (1 word), 0x400 to 0x7FF (1024 words) and 0x800 to 0xBFE
  // (1023 words), which totals 2048.
  EXPECT_EQ(board.addressLoads, 3);  // runs of 1, 1024 and 1023 words
  auto word = [&](size_t i) {
    return data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 |
           uint32_t(data[4 * i + 3]) << 24;
  };
  EXPECT_EQ(board.Peek(0x3FF), word(0));
  EXPECT_EQ(board.Peek(0x400), word(1));
  EXPECT_EQ(board.Peek(0x3FF + 2047), word(2047));
  // The words just before and just after the range stay zero, so no run spilled over.
  EXPECT_EQ(board.Peek(0x3FE), 0u);
  EXPECT_EQ(board.Peek(0x3FF + 2048), 0u);

  board.addressLoads = 0;
  IoctlResult r = Read(kC32, 0x3FF, static_cast<uint32_t>(data.size()));
  EXPECT_EQ(board.addressLoads, 3);
  EXPECT_EQ(r.data, data);
}

TEST_P(ServicesBothIoModes, BulkRoutineFollowsIoMode) {
  m->platform.logPorts = true;
  Read(kDsp32, 0x100, 64);
  int wide = 0;
  for (const PortOp& op : m->platform.portLog) wide += op.width == 32;
  // 64 bytes are 16 words. Only in IoMode 1 does each word move in a single 32-bit port operation.
  EXPECT_EQ(wide, GetParam() == 1 ? 16 : 0);
}

TEST_F(Services, Type2LengthsMustBeWholeWords) {
  EXPECT_EQ(Read(kC32, 0x10, 6).result, kIoctlFailure);
  EXPECT_EQ(Write(kC32, 0x10, {1, 2, 3}).result, kIoctlFailure);
}

TEST_F(Services, TransferBufferOutsideTheCallersMemoryFails) {
  // The first field is the caller's buffer address, and 0x10 is not in the caller's memory. With
  // only two fields, the request is too short.
  EXPECT_EQ(Call(4, kDsp32, {0x10, 64, 0}).result, kIoctlFailure);
  EXPECT_EQ(Call(4, kDsp32, {kCallerBase, 1}).result, kIoctlFailure);  // short request
}

TEST_F(Services, Type3TransfersMergeEndsAndRunInBlocksOf8192Words) {
  TorrentBoard& t = m->Torrent("logic");
  t.memory[0x400] = 0x44332211;
  std::vector<uint8_t> data = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
  // Byte address 0x1001 is byte 1 of word 0x400. Bytes 1 to 3 take A1 to A3, giving 0xA3A2A111.
  // Bytes 0 to 2 of word 0x401 take A4 to A6, and its top byte stays 0.
  EXPECT_EQ(Write(kLogic, 0x1001, data).result, kIoctlSuccess);
  EXPECT_EQ(t.memory[0x400], 0xA3A2A111u);
  EXPECT_EQ(t.memory[0x401], 0x00A6A5A4u);
  EXPECT_EQ(Read(kLogic, 0x1001, 6).data, data);

  // Words 0x1FFE..0x2001 straddle an 8192-word block: two runs.
  std::vector<uint8_t> block(16);
  std::iota(block.begin(), block.end(), 1);
  t.addressLoads = 0;
  // The 16 bytes are words 0x1FFE to 0x2001. Word 0x2000 is 8192, the start of a new block, so the
  // address is loaded twice.
  EXPECT_EQ(Write(kLogic, 0x1FFE * 4, block).result, kIoctlSuccess);
  EXPECT_EQ(t.addressLoads, 2);
  EXPECT_EQ(t.memory[0x1FFE], 0x04030201u);
  EXPECT_EQ(t.memory[0x2001], 0x100F0E0Du);
  EXPECT_EQ(Read(kLogic, 0x1FFE * 4, 16).data, block);

  // A bulk write at a block start loads the address before it.
  EXPECT_EQ(Write(kLogic, 0, {9, 8, 7, 6}).result, kIoctlSuccess);
  EXPECT_EQ(t.memory[0], 0x06070809u);
}

// ---- Registers ----

TEST_F(Services, RegisterAPulseBitsOnType1) {
  // The low 16 bits of the argument set bits and the high 16 bits clear them. written is the value
  // sent to register A, and shadow is what the driver keeps.
  struct Step {
    uint32_t argument;
    uint16_t written, shadow;
  };
  const Step steps[] = {
      {0x00000041, 0x41, 0x01},  // 0x40 pulses
      {0x00010000, 0x00, 0x00},  // clear bit 0
      {0x00000060, 0x60, 0x60},  // 0x20 holds 0x40
      {0x00200000, 0x40, 0x00},  // releasing 0x20 drops 0x40 after the write
  };
  DspBoard& board = m->Card("dsp32");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.argument);
    // Function 6, sub-function 0, writes register A. Function 7, sub-function 0, returns the
    // shadow, not the hardware value.
    EXPECT_EQ(Call(6, kDsp32, {0, s.argument}).result, kIoctlSuccess);
    EXPECT_EQ(board.regA, s.written);
    EXPECT_EQ(m->Board(kDsp32).shadowA, s.shadow);
    EXPECT_EQ(Call(7, kDsp32, {0, 0}).out[1], s.shadow);
  }
  // Type 2 keeps 0x40.
  EXPECT_EQ(Call(6, kC32, {0, 0x41}).result, kIoctlSuccess);
  EXPECT_EQ(m->Board(kC32).shadowA, 0x41);
}

TEST_F(Services, RegisterSubFunctionsOfOtherBoardTypesFail) {
  struct Case {
    unsigned slot;
    uint32_t function, sub;
  };
  const Case cases[] = {
      {kC32, 6, 1},   {kC32, 6, 2},   {kC32, 6, 3},   {kDsp32, 6, 2}, {kLogic, 6, 0},
      {kLogic, 6, 1}, {kLogic, 6, 5}, {kC32, 6, 4},   {kC32, 6, 9},   {kC32, 7, 1},
      {kC32, 7, 2},   {kDsp32, 7, 4}, {kLogic, 7, 0}, {kLogic, 7, 8}, {kC32, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "slot " << c.slot << " fn " << c.function << " sub " << c.sub);
    const uint8_t type = m->Board(c.slot).type;
    // 0xFFFF is the argument for every case, so only the sub-function and the board type decide
    // the refusal.
    IoctlResult r = Call(c.function, c.slot, {c.sub, 0xFFFF});
    EXPECT_EQ(r.result, kIoctlFailure);
    // A refused call must not alter the board's context.
    EXPECT_EQ(m->Board(c.slot).type, type);
    if (c.function == 7) {
      // A refused register read still reports 8 bytes.
      EXPECT_EQ(r.bytesReturned, 8u);
    }
  }
}

TEST_F(Services, Type1RegisterCAndType3Registers) {
  // Sub-function 1 on a type 1 board writes register C, and function 7 reads the same value back.
  EXPECT_EQ(Call(6, kDsp32, {1, 0x0005}).result, kIoctlSuccess);
  EXPECT_EQ(m->Card("dsp32").regC, 0x5);
  EXPECT_EQ(Call(7, kDsp32, {1, 0}).out[1], 0x5u);

  TorrentBoard& t = m->Torrent("logic");
  EXPECT_EQ(Call(6, kLogic, {2, 0x0006}).result, kIoctlSuccess);
  EXPECT_EQ(t.regA, 0x6);
  EXPECT_EQ(Call(7, kLogic, {2, 0}).out[1], 0x2u);  // 0x04 pulses unless 0x08
  // The low half sets 0x100 and the high half clears bit 0x1.
  EXPECT_EQ(Call(6, kLogic, {3, 0x00010100}).result, kIoctlSuccess);
  EXPECT_EQ(t.regB, 0x148);  // interrupt enable cleared, 0x100 set
  EXPECT_EQ(Call(7, kLogic, {3, 0}).out[1], 0x148u);
  t.interruptPending = true;
  // Sub-function 4 reads a status word. It reflects the pending interrupt flag set just above.
  EXPECT_EQ(Call(7, kLogic, {4, 0}).out[1], 0x11u);
}

// ---- Boot and stop ----

TEST_F(Services, BootHandshakePerType) {
  for (unsigned slot : {kC32, kDsp32, kLogic}) {
    SCOPED_TRACE(slot);
    // Function 8 boots the board with the given boot word.
    IoctlResult r = Call(8, slot, {0, 0});
    EXPECT_EQ(r.result, kIoctlSuccess);
    EXPECT_EQ(r.in[1], 4u);  // boot word 0 becomes 4, also in the request
  }
  // This is the full sequence of writes to register A that the type 1 boot handshake makes,
  // leaving 0x80 in the shadow.
  EXPECT_EQ(m->Card("dsp32").regAWrites, (std::vector<uint16_t>{0, 0, 0x80, 0xC0, 0x80}));
  EXPECT_EQ(m->Board(kDsp32).shadowA, 0x80);
  EXPECT_EQ(m->Board(kC32).shadowA, 0x80);

  // A DSP that does not start leaves the boot word in place.
  m->Card("c32").bootable = false;
  m->Card("c32").regA = 0;
  // The board is stopped first, so the failed boot starts from reset.
  Call(9, kC32);
  EXPECT_EQ(Call(8, kC32, {0, 0x1234}).result, kIoctlFailure);
  // When boot fails, word 0 keeps the value the request wrote, instead of becoming 4.
  EXPECT_EQ(m->Card("c32").Peek(0), 0x1234u);
  m->Torrent("logic").bootable = false;
  EXPECT_EQ(Call(8, kLogic, {0, 0x77}).result, kIoctlFailure);
}

TEST_F(Services, StopHoldsTheDspInReset) {
  Call(8, kC32, {0, 4});
  Call(8, kLogic, {0, 4});
  EXPECT_EQ(Call(9, kC32).result, kIoctlSuccess);
  EXPECT_EQ(m->Card("c32").regA, 0);
  EXPECT_EQ(m->Board(kC32).shadowA, 0);
  EXPECT_EQ(Call(9, kLogic).result, kIoctlSuccess);
  // On the logic board, stop leaves 0x48 in register B and clears register A and its shadow.
  EXPECT_EQ(m->Torrent("logic").regB, 0x48);
  EXPECT_EQ(m->Torrent("logic").regA, 0);
  EXPECT_EQ(TorrentShadowA(m->Board(kLogic)), 0);
}

// ---- Notification ----

TEST_F(Services, NotifyModeZeroAfterOneCompletesTheEarlierRequest) {
  const uint32_t first = 0x700;
  // In mode 1 with an overlapped handle, the request is stored as pending.
  EXPECT_EQ(m->Ioctl(kOwner, 10, kC32, {0, 1}, &first).result, kIoctlPending);
  EXPECT_EQ(m->Board(kC32).pendingNotification, first);
  // Switching to mode 0 completes the stored request exactly once and clears it.
  EXPECT_EQ(Call(10, kC32, {0, 0}).result, kIoctlSuccess);
  EXPECT_EQ(m->platform.completed, std::vector<uint32_t>{first});
  EXPECT_EQ(m->Board(kC32).notifyMode, 0);
  EXPECT_EQ(m->Board(kC32).pendingNotification, 0u);
  // Nothing pending: a board interrupt completes nothing.
  m->Interrupt("c32");
  EXPECT_EQ(m->platform.completed.size(), 1u);
}

TEST_F(Services, NotifyWithoutOverlappedStructureFails) {
  // Call passes no overlapped handle, so mode 1 is refused and the mode stays 0.
  EXPECT_EQ(Call(10, kC32, {0, 1}).result, kIoctlFailure);
  EXPECT_EQ(m->Board(kC32).notifyMode, 0);
}

// ---- Flash ----

struct FlashCase {
  const char* name;
  unsigned slot;
  uint32_t address;  // where bytes are programmed
  uint32_t step;     // address step per byte
  uint32_t cell;     // flash cell of the address
};

// Lets gtest print the case name instead of the struct's raw bytes.
void PrintTo(const FlashCase& c, std::ostream* os) {
  *os << c.name;
}

class Flash : public Services, public testing::WithParamInterface<FlashCase> {};

// Both addresses map to flash cell 0x1000 on their own board.
INSTANTIATE_TEST_SUITE_P(Types, Flash,
                         testing::Values(FlashCase{"type2", kC32, 0x981000, 1, 0x1000},
                                         FlashCase{"type1", kDsp32, 0x40004000, 4, 0x1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Flash, ProgramEraseAndReadBack) {
  const FlashCase& c = GetParam();
  DspBoard& board = m->Card(c.slot == kC32 ? "c32" : "dsp32");
  // Function 13 programs the bytes one at a time, one program operation per byte.
  EXPECT_EQ(m->Transfer(kOwner, 13, c.slot, c.address, {0x12, 0xA5, 0x00}).result, kIoctlSuccess);
  EXPECT_EQ(board.flash.Cell(c.cell), 0x12);
  EXPECT_EQ(board.flash.Cell(c.cell + 1), 0xA5);
  EXPECT_EQ(board.flash.Cell(c.cell + 2), 0x00);
  EXPECT_EQ(board.flash.programCount, 3);

  // Function 12 reads the cells back, one byte per word.
  const uint32_t readAddress = c.slot == kC32 ? c.address - 0x80000 : c.address;
  IoctlResult r = m->Transfer(kOwner, 12, c.slot, readAddress, std::vector<uint8_t>(3));
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0x12, 0xA5, 0x00}));

  // Over a cell that is not erased: refused before any command.
  const int writes = board.flash.commandWrites;
  // The cell holds 0x12, not the erased value 0xFF. The call is refused without issuing a single
  // flash command.
  EXPECT_EQ(m->Transfer(kOwner, 13, c.slot, c.address, {0x10}).result, kIoctlFailure);
  EXPECT_EQ(board.flash.commandWrites, writes);
  EXPECT_EQ(board.flash.Cell(c.cell), 0x12);

  // Function 11 erases at the address in its second field. One erase clears cells 0x1000 through
  // 0x1002, and after it a new byte can be programmed.
  EXPECT_EQ(Call(11, c.slot, {0, c.address}).result, kIoctlSuccess);
  EXPECT_EQ(board.flash.eraseCount, 1);
  EXPECT_EQ(board.flash.Cell(c.cell), 0xFF);
  EXPECT_EQ(board.flash.Cell(c.cell + 2), 0xFF);
  EXPECT_EQ(m->Transfer(kOwner, 13, c.slot, c.address, {0x10}).result, kIoctlSuccess);
  EXPECT_EQ(board.flash.Cell(c.cell), 0x10);
}

TEST_F(Services, ByteReadsOnType2ReloadAtThe1024WordBoundary) {
  FlashArray& flash = m->Card("c32").flash;
  for (uint32_t i = 0; i < 4; ++i) flash.Cell(0x3FE + i) = static_cast<uint8_t>(0x30 + i);
  // 0x9003FE reads cells 0x3FE to 0x401. These cross the 1024-word boundary at 0x400, so the
  // address is reloaded there and the bytes still come back in order.
  IoctlResult r = m->Transfer(kOwner, 12, kC32, 0x9003FE, std::vector<uint8_t>(4));
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0x30, 0x31, 0x32, 0x33}));
}

TEST_F(Services, ByteFunctionsDoNothingOnType3) {
  // On type 3, function 12 leaves the 0xEE fill untouched, and function 13 succeeds while changing
  // nothing.
  EXPECT_EQ(m->Transfer(kOwner, 12, kLogic, 0, std::vector<uint8_t>(4, 0xEE)).data,
            std::vector<uint8_t>(4, 0xEE));
  EXPECT_EQ(m->Transfer(kOwner, 13, kLogic, 0, {1}).result, kIoctlSuccess);
}

// ---- PC Card ----

TEST_F(Services, PcCardPowerAndConfigurationRegister) {
  SimSocket& socket = m->platform.sockets[0];
  socket.vpp1 = 50;
  socket.vpp2 = 120;
  socket.attributes = 0x0002;
  // Sub-function 5 with 0 turns power off and saves Vpp1 and Vpp2 in the driver's socket state.
  EXPECT_EQ(Call(6, kC32, {5, 0}).result, kIoctlSuccess);  // power off
  EXPECT_EQ(socket.vcc, 0);
  EXPECT_EQ(socket.vpp1, 0);
  EXPECT_EQ(m->driver.State()->sockets[0].savedVpp1, 50);
  EXPECT_EQ(m->driver.State()->sockets[0].savedVpp2, 120);
  // With these attributes, the driver modifies the socket using its own Card Services client
  // handle.
  EXPECT_EQ(socket.lastModifyHandle, m->driver.State()->csClient);

  socket.attributes = 0x0100;  // configured by another client: use its handle
  socket.configuringClient = 0x77;
  // Power-on sets Vcc to 50 and restores both saved Vpp values.
  EXPECT_EQ(Call(6, kC32, {5, 1}).result, kIoctlSuccess);
  EXPECT_EQ(socket.vcc, 50);
  EXPECT_EQ(socket.vpp1, 50);
  EXPECT_EQ(socket.vpp2, 120);
  EXPECT_EQ(socket.lastModifyHandle, 0x77);

  // Sub-function 6 takes volts and sets both Vpp values in tenths: 12 becomes 120.
  EXPECT_EQ(Call(6, kC32, {6, 12}).result, kIoctlSuccess);
  EXPECT_EQ(socket.vpp1, 120);
  EXPECT_EQ(socket.vpp2, 120);
  EXPECT_EQ(Call(6, kC32, {6, 26}).result, kIoctlFailure);  // 26 V does not fit
  EXPECT_EQ(socket.vpp1, 120);

  socket.configRegister = 0x41;
  // Sub-function 7 sets 0x04 in the configuration register when given 0 (0x41 becomes 0x45) and
  // clears it when given 1.
  EXPECT_EQ(Call(6, kC32, {7, 0}).result, kIoctlSuccess);
  EXPECT_EQ(socket.configRegister, 0x45);
  EXPECT_EQ(Call(6, kC32, {7, 1}).result, kIoctlSuccess);
  EXPECT_EQ(socket.configRegister, 0x41);
  // Sub-function 8 writes the low byte only: 0x1F3 becomes 0xF3.
  EXPECT_EQ(Call(6, kC32, {8, 0x1F3}).result, kIoctlSuccess);
  EXPECT_EQ(socket.configRegister, 0xF3);
  IoctlResult r = Call(7, kC32, {8, 0});
  EXPECT_EQ(r.result, kIoctlSuccess);
  // The value read comes back in the second input field, and 8 bytes are reported.
  EXPECT_EQ(r.in[1], 0xF3u);
  EXPECT_EQ(r.bytesReturned, 8u);
}

// Calls the driver directly, without running the platform's global events.
int32_t Direct(Machine& m, uint32_t function, uint32_t high, std::vector<uint32_t> fields) {
  // The fields are copied in host byte order. An empty list leaves the input buffer empty.
  std::vector<uint8_t> in(fields.size() * 4);
  if (!in.empty()) std::memcpy(in.data(), fields.data(), in.size());
  uint8_t out[8] = {};
  // The slot goes in the upper 16 bits of the code and the function in the lower 16. The 8-byte
  // output buffer is thrown away.
  IoctlRequest r{.code = high << 16 | function, .in = in, .out = out, .process = 1};
  return m.driver.IoctlDispatch(r);
}

TEST(PcCard, PowerNeedsCardServicesReadyAndAPcCard) {
  Machine m;
  m.AddCarrier({.name = "mast", .io = 0x4000, .modules = {{.position = 0, .type = 2}}});
  Machine::Device& card = m.AddCard({.socket = 0, .type = 2, .io = 0x300});
  ASSERT_TRUE(m.Load());
  m.Start("mast");
  ASSERT_EQ(m.Ioctl(1, 2, 0, {}).result, kIoctlSuccess);
  // Slot 0 is the carrier's module, so PC Card power is refused there.
  EXPECT_EQ(m.Ioctl(1, 6, 0, {5, 1}).result, kIoctlFailure);  // a module is no PC Card

  // Start the card without letting Card Services report the registration.
  m.platform.MapPorts(card.io, card.ports, card.board.get());
  m.driver.ControlProc(PNP_NEW_DEVNODE, {.devNode = card.node, .loadType = DLVXD_LOAD_DEVLOADER});
  m.driver.ConfigHandler(CONFIG_START, card.node);
  ASSERT_EQ(Direct(m, 2, 1, {}), kIoctlSuccess);
  // The configuration-register write is refused until the queued global events have run.
  EXPECT_EQ(Direct(m, 6, 1, {8, 1}), kIoctlFailure);
  m.platform.RunGlobalEvents();
  EXPECT_EQ(Direct(m, 6, 1, {8, 1}), kIoctlSuccess);
  EXPECT_EQ(m.platform.sockets[0].configRegister, 1);
}

// ---- Protected-mode interface ----

PmRegs Pm(Machine& m, uint16_t cx, uint16_t ax = 0, uint16_t bx = 0) {
  PmRegs r;
  r.cx = cx;
  r.ax = ax;
  r.bx = bx;
  m.driver.PmApiEntry(r);
  return r;
}

TEST_F(Services, ProtectedModeVersionNumbersAndIoMode) {
  // Function 0 reports version 0x0100 with carry clear.
  PmRegs r = Pm(*m, 0);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0x0100);

  r = Pm(*m, 1, kLogic);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx, 0x7);
  EXPECT_EQ(r.cx, 2);

  // Renumber the card in socket 1 and the logic board; a taken number changes nothing.
  r = Pm(*m, 3, kDsp32, 20);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0x0010);
  EXPECT_EQ(r.bx, 0x0005);
  EXPECT_EQ(m->Board(kDsp32).boardNumber, 20);
  uint32_t value = 0;
  ASSERT_TRUE(m->platform.GetRegistryValue(kClassKeyPath, "skt1", &value));
  EXPECT_EQ(value, 20u);
  Pm(*m, 3, kLogic, 31);
  ASSERT_TRUE(
      m->platform.GetRegistryValue(std::string(kEnumKeyPath) + "\\0001", "KvrDevId", &value));
  // 31 * 65536 + 5 puts the new number in the upper 16 bits of KvrDevId.
  EXPECT_EQ(value, 31u * 65536 + 5);
  // Number 20 already belongs to the DSP32 card. The C32 card keeps number 0, and AX comes back
  // with its top bit set.
  r = Pm(*m, 3, kC32, 20);
  EXPECT_EQ(m->Board(kC32).boardNumber, 0);
  EXPECT_EQ(r.ax, 0x8010);
  EXPECT_EQ(r.bx, 0x0001);
  // Numbers of 32 or more, unused slots and out-of-range slots all set carry.
  EXPECT_TRUE(Pm(*m, 3, kC32, 32).carry);
  EXPECT_TRUE(Pm(*m, 3, 9, 3).carry);  // slot not in use
  EXPECT_TRUE(Pm(*m, 1, 32).carry);

  EXPECT_EQ(Pm(*m, 4).ax, 0);
  // Function 5 with 7 stores IoMode 1. It switches the bulk write routine to 32-bit and saves the
  // value in the registry, and function 4 then reads it back.
  EXPECT_FALSE(Pm(*m, 5, 7).carry);
  EXPECT_EQ(m->driver.State()->ioMode, 1u);
  EXPECT_EQ(m->driver.State()->bulkWrite, kBulk32);
  ASSERT_TRUE(m->platform.GetRegistryValue(kClassKeyPath, "IoMode", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(Pm(*m, 4).ax, 1);

  // Function 6 is past the end of the function table and sets carry.
  EXPECT_TRUE(Pm(*m, 6).carry);
}

TEST(ProtectedMode, CarrierPositionsAndModuleRenumbering) {
  Machine m;
  m.AddCarrier(
      {.name = "mast", .instance = "0000", .io = 0x4000, .modules = {{.position = 1, .type = 2}}});
  ASSERT_TRUE(m.Load());
  m.Start("mast");
  // Function 2 queries carrier AX at position BX. Position 1 holds the module, and position 0
  // reports kEmpty.
  PmRegs r = Pm(m, 2, 0, 1);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.bx, 0x1);
  r = Pm(m, 2, 0, 0);
  EXPECT_EQ(r.dx, kEmpty);
  // Carrier 4 and position 8 are both out of range.
  EXPECT_TRUE(Pm(m, 2, 4, 0).carry);
  EXPECT_TRUE(Pm(m, 2, 0, 8).carry);

  // Renumbering the module writes skt1 under the carrier's enum key and sets bit 9 in the board
  // mask.
  Pm(m, 3, 0, 9);
  uint32_t value = 0;
  ASSERT_TRUE(m.platform.GetRegistryValue(std::string(kEnumKeyPath) + "\\0000", "skt1", &value));
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(m.driver.State()->boardMask, 1u << 9);
}

}  // namespace
}  // namespace kvrdsp::sim
