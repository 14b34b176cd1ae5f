// Driver load and exit, board enumeration, start and removal of cards,
// carriers and programmable-logic boards, interrupt hooking.
#include <gtest/gtest.h>

#include "sim/Machine.h"

namespace kvrdsp::sim {
namespace {

// Instance 0000 holds the carrier's values and 0001 the programmable-logic board's, as used by the
// tests below.
const std::string kCarrierKey = std::string(kEnumKeyPath) + "\\0000";
const std::string kTorrentKey = std::string(kEnumKeyPath) + "\\0001";

// Returns the privateValue that the driver left on the device's node. In these tests it is the
// slot of a card or logic board, a value with the high bit set for a carrier, or kNone when start
// was refused.
uint32_t Private(Machine& m, const std::string& name) {
  return m.platform.Node(m.Find(name).node).privateValue;
}

uint32_t Reg(Machine& m, const std::string& path, const std::string& name) {
  // Preset so that a lookup which leaves v untouched shows as 0xDEADBEEF rather than as a stored
  // 0.
  uint32_t v = 0xDEADBEEF;
  m.platform.GetRegistryValue(path, name, &v);
  return v;
}

// skt3=7 in the class key reserves board number 7 for a card in socket 3. KvrDevId=2 with skt0=1
// reserves number 1 for position 0 of carrier id 2. The card takes slot 0 and the module slot 1.
TEST(Load, RegistryRestoresCardAndCarrierModuleSlots) {
  Machine m;
  m.platform.SetRegistryValue(kClassKeyPath, "skt3", 7);
  m.platform.SetRegistryValue(kCarrierKey, "KvrDevId", 2);
  m.platform.SetRegistryValue(kCarrierKey, "skt0", 1);
  ASSERT_TRUE(m.Load());
  const DriverState& s = *m.driver.State();

  // One bit per board number: bit 7 | bit 1 = 0x80 | 0x02 = 0x82.
  EXPECT_EQ(s.boardMask, 0x82u);
  const BoardContext& card = s.boards[0];
  EXPECT_EQ(card.tag, kBoardTag);
  EXPECT_EQ(card.slotIndex, 0u);
  EXPECT_EQ(card.boardNumber, 7);
  EXPECT_EQ(card.family, kFamilyCard);
  EXPECT_EQ(card.flags, kFlagInUse | kFlagPcmcia);
  EXPECT_EQ(card.position, 3);
  EXPECT_EQ(s.sockets[3].slot, 0);

  const BoardContext& module = s.boards[1];
  EXPECT_EQ(module.boardNumber, 1);
  EXPECT_EQ(module.family, 2);
  EXPECT_EQ(module.flags, kFlagInUse | kFlagModule);
  EXPECT_EQ(module.position, 0);
  EXPECT_EQ(s.carriers[0].carrierId, 2);
  EXPECT_EQ(s.carriers[0].modules[0], 1);
  EXPECT_EQ(s.carriers[0].modules[1], kEmpty);
  // Carrier id 2 sets bit 2, giving 0x04.
  EXPECT_EQ(s.carrierIdMask, 0x04);
  EXPECT_EQ(s.sockets[0].slot, kEmpty);

  // A reserved card can be opened (it is a PC Card); a reserved module cannot.
  EXPECT_EQ(m.Ioctl(1, 2, 7, {}).result, kIoctlSuccess);
  EXPECT_EQ(m.Ioctl(1, 2, 1, {}).result, kIoctlFailure);
}

// KvrDevId 0x00050005 restores number 5, so the mask is 1 << 5. Starting the board keeps that
// number and leaves the key unchanged. The privateValue of 0 is its slot.
TEST(Load, DevIdOfProgrammableLogicBoardRestoresItsNumber) {
  Machine m;
  m.platform.SetRegistryValue(kTorrentKey, "KvrDevId", 0x00050005);
  m.AddTorrent({.name = "logic", .instance = "0001", .io = 0x280});
  ASSERT_TRUE(m.Load());
  EXPECT_EQ(m.Board(0).family, kFamilyTorrent);
  EXPECT_EQ(m.Board(0).boardNumber, 5);
  EXPECT_EQ(m.driver.State()->boardMask, 1u << 5);

  EXPECT_EQ(m.Start("logic"), CR_SUCCESS);
  EXPECT_EQ(m.Board(0).type, kTypeTorrent);
  EXPECT_EQ(m.Board(0).boardNumber, 5);
  EXPECT_EQ(Reg(m, kTorrentKey, "KvrDevId"), 0x00050005u);
  EXPECT_EQ(Private(m, "logic"), 0u);
}

TEST(Load, IoModeSelectsBulkRoutines) {
  struct Case {
    bool present;
    uint32_t value;
    uint32_t ioMode;
  };
  // Only an IoMode value of 1 selects mode 1 and the 32-bit bulk routine. An absent value, 0 and 2
  // all give mode 0 with the 16-bit routine.
  for (const Case c : {Case{false, 0, 0}, Case{true, 1, 1}, Case{true, 2, 0}, Case{true, 0, 0}}) {
    Machine m;
    // The key is created even when IoMode is absent, so absence of the value is tested apart from
    // absence of the key.
    m.platform.CreateRegistryKey(kClassKeyPath);
    if (c.present) m.platform.SetRegistryValue(kClassKeyPath, "IoMode", c.value);
    ASSERT_TRUE(m.Load());
    EXPECT_EQ(m.driver.State()->ioMode, c.ioMode) << c.value;
    EXPECT_EQ(m.driver.State()->bulkRead, c.ioMode == 1 ? kBulk32 : kBulk16);
  }
}

TEST(Load, InstanceThatCannotBeOpenedFailsInitialisation) {
  Machine m;
  m.platform.SetRegistryValue(kCarrierKey, "KvrDevId", 0);
  // Opening the carrier's instance key is made to fail. Load must then return false, leave no
  // driver state and free its page.
  m.platform.failOpenPath = kCarrierKey;
  EXPECT_FALSE(m.Load());
  EXPECT_EQ(m.driver.State(), nullptr);
  EXPECT_TRUE(m.platform.pageFreed);
}

TEST(Load, SecondInitialisationChangesNothing) {
  Machine m;
  m.AddCard({.socket = 0, .type = 2, .io = 0x300});
  ASSERT_TRUE(m.Load());
  ASSERT_EQ(m.Start("card0"), CR_SUCCESS);
  // A repeated dynamic init reports 1 and leaves the count of started boards as it was.
  EXPECT_EQ(m.driver.ControlProc(SYS_DYNAMIC_DEVICE_INIT), 1);
  EXPECT_EQ(m.driver.State()->activeBoards, 1);
}

TEST(Load, ExitReleasesInterruptsAndCardServicesClient) {
  Machine m;
  m.AddCard({.socket = 0, .type = 2, .io = 0x300, .irq = 5});
  m.AddTorrent({.name = "logic", .io = 0x280, .irq = 7});
  ASSERT_TRUE(m.Load());
  m.Start("card0");
  m.Start("logic");
  // The card on IRQ 5 and the logic board on IRQ 7 hook two separate lines.
  ASSERT_EQ(m.platform.irqs.size(), 2u);
  const uint16_t client = m.driver.State()->csClient;
  ASSERT_NE(client, 0);
  m.Unload();
  EXPECT_TRUE(m.platform.irqs.empty());
  // Unload releases both lines and deregisters the card-services client exactly once.
  EXPECT_EQ(m.platform.deregisteredClients, std::vector<uint16_t>{client});
  EXPECT_TRUE(m.platform.pageFreed);
}

TEST(Config, HandlerDispatchesOnHardwareId) {
  Machine m;
  Machine::Device& card = m.AddCard({.socket = 0});
  ASSERT_TRUE(m.Load());
  ControlParams p;
  p.devNode = card.node;
  p.loadType = 0;
  // A new device node reports CR_DEFAULT unless loadType is DLVXD_LOAD_DEVLOADER. With that load
  // type it returns CR_SUCCESS and registers the node with flags 3.
  EXPECT_EQ(m.driver.ControlProc(PNP_NEW_DEVNODE, p), static_cast<int32_t>(CR_DEFAULT));
  p.loadType = DLVXD_LOAD_DEVLOADER;
  EXPECT_EQ(m.driver.ControlProc(PNP_NEW_DEVNODE, p), static_cast<int32_t>(CR_SUCCESS));
  EXPECT_EQ(m.platform.Node(card.node).registerFlags, 3u);

  const std::string path = m.platform.Node(card.node).registryPath;
  m.platform.SetRegistryText(path, "HardwareID", "ISAPNP\\OTHER");
  // Once the HardwareID is not the driver's, start is refused as an invalid node while CONFIG_TEST
  // falls back to CR_DEFAULT.
  EXPECT_EQ(m.driver.ConfigHandler(CONFIG_START, card.node), CR_INVALID_DEVNODE);
  EXPECT_EQ(m.driver.ConfigHandler(CONFIG_TEST, card.node), CR_DEFAULT);
  Machine::Device& bare = m.AddTorrent({.name = "bare", .instance = "0009"});
  m.platform.Node(bare.node).registryPath = "Enum\\Root\\NOTHING";
  // A node whose registry path holds no HardwareID gives CR_NO_SUCH_VALUE.
  EXPECT_EQ(m.driver.ConfigHandler(CONFIG_START, bare.node), CR_NO_SUCH_VALUE);
}

// ---- Cards ----

TEST(Card, StartIdentifiesTypeAndFillsMemoryMap) {
  struct Case {
    int type, variant;
    uint8_t capability;
    uint8_t flags;  // beyond in use, PCMCIA, answered
    uint16_t regions;
    MemoryRegion region2, last;
  };
  // The region count and last region follow type and capability. Type 2 with capability 0 has 3
  // regions, 0x07 and 0x01 add a fourth whose width is 2 and 4 respectively, and type 1 variant 1
  // sets kFlagVariant1 with only 2 regions.
  const Case cases[] = {
      {2, 0, 0x00, 0, 3, {0, 0x10000, 2, 4}, {0xA00000, 256, 4, 1}},
      {2, 0, 0x07, 0, 4, {0, 0x40000, 2, 4}, {0xB00000, 0x100000, 3, 2}},
      {2, 0, 0x01, 0, 4, {0, 0x10000, 2, 4}, {0xB00000, 0x100000, 3, 4}},
      {1, 1, 0x00, kFlagVariant1, 2, {0, 0x40000, 2, 1}, {0, 0x40000, 2, 1}},
      {1, 2, 0x05, 0, 3, {0, 0x100000, 2, 1}, {0xC0000000, 0x400000, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " capability " << int(c.capability));
    Machine m;
    m.AddCard({.socket = 2, .type = c.type, .variant = c.variant, .capability = c.capability});
    ASSERT_TRUE(m.Load());
    EXPECT_EQ(m.Start("card2"), CR_SUCCESS);
    const BoardContext& b = m.Board(0);
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.flags, kFlagInUse | kFlagPcmcia | kFlagAnswered | c.flags);
    EXPECT_EQ(b.capability, c.capability);
    EXPECT_EQ(b.position, 2);
    EXPECT_EQ(b.regionCount, c.regions);
    // The first region's base depends only on the type.
    EXPECT_EQ(b.regions[0].base, c.type == 2 ? 0x880000u : 0x5003E000u);
    EXPECT_EQ(b.regions[1].size, c.region2.size);
    const MemoryRegion& last = b.regions[c.regions - 1];
    EXPECT_EQ(last.base, c.last.base);
    EXPECT_EQ(last.size, c.last.size);
    EXPECT_EQ(last.kind, c.last.kind);
    EXPECT_EQ(last.width, c.last.width);
    EXPECT_EQ(m.driver.State()->activeBoards, 1);
    // Starting writes the slot (0) into skt2 and into the node's privateValue.
    EXPECT_EQ(Reg(m, kClassKeyPath, "skt2"), 0u);
    EXPECT_EQ(Private(m, "card2"), 0u);
  }
}

TEST(Card, RemovalAndReinsertionKeepNumberAndOpenState) {
  Machine m;
  m.AddCard({.socket = 0, .type = 2, .io = 0x300, .irq = 5});
  m.AddCard({.socket = 1, .type = 1, .io = 0x340});
  ASSERT_TRUE(m.Load());
  m.Start("card0");
  m.Start("card1");
  ASSERT_EQ(m.Ioctl(1, 2, 0, {}).result, kIoctlSuccess);

  // Distinct handle values, so the order of completions shows which notification finished.
  const uint32_t removed = 0x51, started = 0x52;
  EXPECT_EQ(m.Ioctl(1, 10, 0, {0, kNotifyRemoved}, &removed).result, kIoctlPending);
  m.Eject("card0");
  EXPECT_EQ(m.platform.completed, std::vector<uint32_t>{removed});
  const BoardContext& b = m.Board(0);
  // After eject the board keeps its reservation and open state but loses answered and IRQ-hooked.
  // The count drops to 1, and the only hooked line (card0's IRQ 5) is released.
  EXPECT_EQ(b.flags, kFlagInUse | kFlagPcmcia | kFlagOpen);
  EXPECT_EQ(m.driver.State()->activeBoards, 1);
  EXPECT_TRUE(m.platform.irqs.empty());

  EXPECT_EQ(m.Ioctl(1, 10, 0, {0, kNotifyStarted}, &started).result, kIoctlPending);
  EXPECT_EQ(m.Insert("card0"), CR_SUCCESS);
  EXPECT_EQ(m.platform.completed, (std::vector<uint32_t>{removed, started}));
  EXPECT_EQ(b.boardNumber, 0);
  // Reinsertion reuses number 0 and the same slot, and it sets answered and IRQ-hooked again
  // alongside the kept open flag.
  EXPECT_EQ(b.flags, kFlagInUse | kFlagPcmcia | kFlagOpen | kFlagAnswered | kFlagIrqHooked);
  EXPECT_EQ(m.driver.State()->activeBoards, 2);
  EXPECT_EQ(m.driver.State()->boardMask, 0x3u);
}

TEST(Card, CardThatDoesNotAnswerKeepsReservationAndCount) {
  Machine m;
  m.AddCard({.socket = 4, .type = 1, .answers = false});
  ASSERT_TRUE(m.Load());
  m.Start("card4");
  // A card that does not answer keeps its slot and number but is never counted as active.
  EXPECT_EQ(m.Board(0).flags, kFlagInUse | kFlagPcmcia);
  EXPECT_EQ(m.driver.State()->activeBoards, 0);
  m.Eject("card4");
  // Removing a card that was never counted must not wrap the count.
  EXPECT_EQ(m.driver.State()->activeBoards, 0);
  // Number 0 stays reserved after eject (mask 1).
  EXPECT_EQ(m.driver.State()->boardMask, 1u);
}

TEST(Card, SocketAboveSevenIsRefused) {
  Machine m;
  m.AddCard({.socket = 8});
  ASSERT_TRUE(m.Load());
  m.Start("card8");
  // Socket 8 gets no number, and the node is marked kNone.
  EXPECT_EQ(m.driver.State()->boardMask, 0u);
  EXPECT_EQ(Private(m, "card8"), kNone);
}

TEST(Irq, SharedIrqIsVirtualisedOnceWithTheLineAsReference) {
  Machine m;
  m.AddCard({.socket = 0, .type = 2, .io = 0x300, .irq = 5});
  m.AddCard({.socket = 1, .type = 2, .io = 0x340, .irq = 5});
  ASSERT_TRUE(m.Load());
  m.Start("card0");
  m.Start("card1");
  // The second card on IRQ 5 reuses the existing hook instead of virtualising the line again.
  EXPECT_EQ(m.platform.virtualizeCalls, 1);
  ASSERT_EQ(m.platform.irqs.size(), 1u);
  const SimIrq& irq = m.platform.irqs.begin()->second;
  EXPECT_EQ(irq.descriptor.irq, 5);
  // The reference data is the line number itself (5). irqHandles is indexed by line and holds the
  // platform's handle for it.
  EXPECT_EQ(irq.descriptor.refData, 5u);
  EXPECT_EQ(irq.descriptor.options, 4);
  EXPECT_EQ(irq.descriptor.iretTimeoutMs, 500u);
  EXPECT_FALSE(irq.masked);
  EXPECT_EQ(m.driver.State()->irqHandles[5], m.platform.irqs.begin()->first);
  // The card that joined an already hooked line is still marked hooked.
  EXPECT_TRUE(m.Board(1).flags & kFlagIrqHooked);
}

// A board of the given kind on IRQ 5; the second board of a pair gets other
// ports, another socket and another instance.
void AddOnIrq5(Machine& m, Machine::Kind kind, const std::string& name, unsigned index) {
  // Index 0 or 1 gives instance 0000 or 0001. Ports are 0x300/0x340 for cards, 0x4000/0x6000 for
  // carriers and 0x280/0x290 for logic boards. A carrier gets one type-1 module at position 0.
  const std::string instance = index == 0 ? "0000" : "0001";
  switch (kind) {
    case Machine::Kind::Card:
      m.AddCard({.name = name, .socket = index, .io = uint16_t(0x300 + 0x40 * index), .irq = 5});
      break;
    case Machine::Kind::Carrier:
      m.AddCarrier({.name = name,
                    .instance = instance,
                    .io = uint16_t(0x4000 + 0x2000 * index),
                    .irq = 5,
                    .modules = {{.position = 0, .type = 1}}});
      break;
    case Machine::Kind::Torrent:
      m.AddTorrent(
          {.name = name, .instance = instance, .io = uint16_t(0x280 + 0x10 * index), .irq = 5});
      break;
  }
}

// The slot of a started board (a carrier's module at position 0).
uint8_t SlotOf(Machine& m, const std::string& name) {
  const uint32_t value = Private(m, name);
  // The high bit marks a carrier, whose low byte indexes carriers. Its module at position 0 gives
  // the slot. Otherwise the low byte is the slot itself.
  if (value & 0x80000000u) return m.driver.State()->carriers[value & 0xFF].modules[0];
  return static_cast<uint8_t>(value);
}

uint32_t OpenAndNotify(Machine& m, const std::string& name, const uint32_t& handle) {
  const uint8_t slot = SlotOf(m, name);
  // The board must be opened by number before a notification is accepted on its slot.
  m.Ioctl(1, 2, m.Board(slot).boardNumber, {});
  // The result is returned as unsigned so it can be compared with kIoctlPending cast the same way.
  return static_cast<uint32_t>(m.Ioctl(1, 10, slot, {0, kNotifyInterrupt}, &handle).result);
}

TEST(Irq, SharedLineServesOnlyTheBoardThatRaisedItAndStaysHookedUntilItsLastBoardGoes) {
  using K = Machine::Kind;
  // Six pairings of the three kinds, each sharing IRQ 5.
  const std::pair<K, K> pairs[] = {
      {K::Card, K::Card},       {K::Card, K::Torrent},    {K::Carrier, K::Card},
      {K::Torrent, K::Carrier}, {K::Carrier, K::Carrier}, {K::Torrent, K::Torrent},
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(testing::Message() << "kinds " << int(first) << ", " << int(second));
    Machine m;
    AddOnIrq5(m, first, "a", 0);
    AddOnIrq5(m, second, "b", 1);
    ASSERT_TRUE(m.Load());
    ASSERT_EQ(m.Start("a"), CR_SUCCESS);
    ASSERT_EQ(m.Start("b"), CR_SUCCESS);
    // The two boards share one virtualised line.
    EXPECT_EQ(m.platform.virtualizeCalls, 1);
    const uint32_t ha = 0xA1, hb = 0xB1, hb2 = 0xB2;
    ASSERT_EQ(OpenAndNotify(m, "a", ha), uint32_t(kIoctlPending));
    ASSERT_EQ(OpenAndNotify(m, "b", hb), uint32_t(kIoctlPending));

    m.Interrupt("b");
    // Interrupting b completes only hb, and ha stays pending until a raises the line.
    EXPECT_EQ(m.platform.completed, std::vector<uint32_t>{hb});
    m.Interrupt("a");
    EXPECT_EQ(m.platform.completed, (std::vector<uint32_t>{hb, ha}));

    // The line stays with the board still on it.
    m.Remove("a");
    EXPECT_NE(m.driver.State()->irqHandles[5], 0u);
    m.Ioctl(1, 10, SlotOf(m, "b"), {0, kNotifyInterrupt}, &hb2);
    m.Interrupt("b");
    EXPECT_EQ(m.platform.completed.back(), hb2);
    // Three interrupts, three end-of-interrupt signals.
    EXPECT_EQ(m.platform.eoiCount, 3);

    // Counted per board: back again, then the other one leaves.
    ASSERT_EQ(m.Start("a"), CR_SUCCESS);
    m.Remove("b");
    // The line is counted per board. With a restarted and b removed, one hook remains, and
    // removing a as the last board releases it and clears irqHandles[5].
    EXPECT_EQ(m.platform.irqs.size(), 1u);
    m.Remove("a");
    EXPECT_TRUE(m.platform.irqs.empty());
    EXPECT_EQ(m.driver.State()->irqHandles[5], 0u);
  }
}

TEST(Irq, NotificationIsCompletedByAGlobalEventNotInTheInterruptRoutine) {
  Machine m;
  m.AddCard({.socket = 0, .type = 2, .io = 0x300, .irq = 5});
  ASSERT_TRUE(m.Load());
  m.Start("card0");
  m.Ioctl(1, 2, 0, {});
  const uint32_t handle = 0x42;
  m.Ioctl(1, 10, 0, {0, kNotifyInterrupt}, &handle);
  const uint32_t irqHandle = m.driver.State()->irqHandles[5];
  m.platform.sockets[0].interruptRequest = true;
  // The line routine claims the interrupt but only queues a global event, so nothing is completed
  // inside it.
  EXPECT_TRUE(m.driver.LineIsr(irqHandle, 5));
  EXPECT_TRUE(m.platform.completed.empty());
  EXPECT_EQ(m.platform.pendingEvents(), 1u);
  // Closed before the event ran: the event finds nothing to complete.
  m.Ioctl(1, 3, 0, {});
  m.platform.RunGlobalEvents();
  EXPECT_TRUE(m.platform.completed.empty());
}

// ---- Carriers ----

CarrierDesc TwoModuleCarrier() {
  // Positions 0 and 2 are filled and 1 is empty. This lets the tests see numbers skip the gap and
  // I/O bases follow the position.
  return {.name = "mast",
          .instance = "0000",
          .io = 0x4000,
          .irq = 10,
          .modules = {{.position = 0, .type = 1, .variant = 1},
                      {.position = 2, .type = 2, .capability = 0x03}}};
}

TEST(Carrier, StartIdentifiesModulesAndHooksIrq) {
  Machine m;
  m.AddCarrier(TwoModuleCarrier());
  ASSERT_TRUE(m.Load());
  EXPECT_EQ(m.Start("mast"), CR_SUCCESS);
  const DriverState& s = *m.driver.State();
  // Carrier id 0 and board numbers 0 and 1 are written back; the empty position gets kNone.
  EXPECT_EQ(Reg(m, kCarrierKey, "KvrDevId"), 0u);
  EXPECT_EQ(Reg(m, kCarrierKey, "skt0"), 0u);
  EXPECT_EQ(Reg(m, kCarrierKey, "skt1"), kNone);
  // Position 1 is empty, so its number went to position 2.
  EXPECT_EQ(Reg(m, kCarrierKey, "skt2"), 1u);
  EXPECT_EQ(s.activeBoards, 2);
  EXPECT_EQ(s.activeCarriers, 1);
  EXPECT_EQ(s.boardMask, 0x3u);
  EXPECT_EQ(s.carriers[0].flags, kCarrierInUse | kCarrierIrqHooked);
  // The second byte has one bit per filled position here: positions 0 and 2 give 0x05.
  EXPECT_EQ(Private(m, "mast"), 0x80000000u + 0x05u * 256);

  const BoardContext& first = m.Board(s.carriers[0].modules[0]);
  EXPECT_EQ(first.type, kTypeDsp32);
  EXPECT_EQ(first.ioBase, 0x4000);
  EXPECT_EQ(first.flags, kFlagInUse | kFlagModule | kFlagAnswered | kFlagVariant1 | kFlagIrqHooked);
  const BoardContext& third = m.Board(s.carriers[0].modules[2]);
  EXPECT_EQ(third.type, kTypeC32);
  // Each module's I/O base is the carrier's base plus 1024 per position: 0x4000 + 2 * 1024 =
  // 0x4800.
  EXPECT_EQ(third.ioBase, 0x4000 + 2 * 1024);
  EXPECT_EQ(third.family, 0);
  EXPECT_EQ(third.position, 2);
  // Capability bit 0 selects configuration 35 on a type-2 module with bit 1, else 3.
  EXPECT_EQ(m.Carrier("mast").modules[2].configOption, 35);
  EXPECT_EQ(m.Carrier("mast").modules[0].configOption, 1);
}

TEST(Carrier, ModuleThatFailsIdentificationIsEmptied) {
  struct Case {
    const char* what;
    ModuleDesc module;
  };
  // Each case is a different way for the module at position 1 to fail identification.
  const Case cases[] = {
      {"no product tuple", {.position = 1, .cis = "no-product"}},
      {"product tuple beyond byte 128", {.position = 1, .cis = "late-product"}},
      {"maker not KVR", {.position = 1, .maker = "ACM"}},
      {"unknown product", {.position = 1, .product = "RX999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    CarrierDesc desc{.name = "mast", .instance = "0000", .io = 0x4000};
    desc.modules = {{.position = 0, .type = 2}, c.module};
    m.AddCarrier(desc);
    ASSERT_TRUE(m.Load());
    m.Start("mast");
    const DriverState& s = *m.driver.State();
    EXPECT_EQ(s.carriers[0].modules[1], kEmpty);
    EXPECT_EQ(Reg(m, kCarrierKey, "skt1"), kNone);
    // Only the module at position 0 keeps a number and is counted.
    EXPECT_EQ(s.boardMask, 0x1u);
    EXPECT_EQ(s.activeBoards, 1);
    EXPECT_EQ(m.Board(1).flags, 0);  // the failed module's slot is free again
    // Only position 0 remains, so the second byte is 0x01.
    EXPECT_EQ(Private(m, "mast"), 0x80000000u + 0x01u * 256);
  }
}

TEST(Carrier, CarrierWithoutAnsweringModuleIsReleased) {
  Machine m;
  m.AddCarrier({.name = "mast",
                .instance = "0000",
                .io = 0x4000,
                .irq = 10,
                .modules = {{.position = 3, .cis = "no-product"}}});
  ASSERT_TRUE(m.Load());
  m.Start("mast");
  const DriverState& s = *m.driver.State();
  // With no module answering, the carrier gives back its id, hooks no line and marks its node
  // kNone.
  EXPECT_EQ(Reg(m, kCarrierKey, "KvrDevId"), kNone);
  EXPECT_EQ(Private(m, "mast"), kNone);
  EXPECT_EQ(s.carrierIdMask, 0);
  EXPECT_EQ(s.carriers[0].flags, 0);
  EXPECT_EQ(s.activeCarriers, 0);
  EXPECT_EQ(s.boardMask, 0u);
  EXPECT_TRUE(m.platform.irqs.empty());
}

TEST(Carrier, RemovalFreesModulesAndRestartReusesTheId) {
  Machine m;
  m.AddCarrier(TwoModuleCarrier());
  m.AddCard({.socket = 0, .type = 2, .io = 0x300});
  ASSERT_TRUE(m.Load());
  m.Start("mast");
  EXPECT_EQ(m.Remove("mast"), CR_SUCCESS);
  const DriverState& s = *m.driver.State();
  // Removal clears every board and carrier mask and count, and unhooks the carrier's line.
  EXPECT_EQ(s.boardMask, 0u);
  EXPECT_EQ(s.activeBoards, 0);
  EXPECT_EQ(s.activeCarriers, 0);
  EXPECT_EQ(s.carrierIdMask, 0);
  EXPECT_TRUE(m.platform.irqs.empty());
  for (uint8_t slot : s.carriers[0].modules) EXPECT_EQ(slot, kEmpty);

  // A card now takes slot 0; the restarted carrier must not reuse that slot.
  m.Start("card0");
  ASSERT_EQ(m.Board(0).family, kFamilyCard);
  EXPECT_EQ(m.Start("mast"), CR_SUCCESS);
  EXPECT_EQ(s.carriers[0].carrierId, 0);
  EXPECT_EQ(s.activeCarriers, 1);
  EXPECT_EQ(m.Board(0).family, kFamilyCard);
  EXPECT_EQ(m.Board(0).boardNumber, 0);
  // The card now holds slot 0 and number 0. The restarted carrier gets id 0 again but puts its
  // modules in other slots, so three boards are active.
  EXPECT_NE(s.carriers[0].modules[0], 0);
  EXPECT_EQ(s.activeBoards, 3);
}

TEST(Carrier, ModuleInterruptNotifiesOnlyThatModule) {
  Machine m;
  m.AddCarrier(TwoModuleCarrier());
  ASSERT_TRUE(m.Load());
  m.Start("mast");
  const uint8_t slot0 = m.driver.State()->carriers[0].modules[0];
  const uint8_t slot2 = m.driver.State()->carriers[0].modules[2];
  ASSERT_EQ(m.Ioctl(1, 2, m.Board(slot0).boardNumber, {}).result, kIoctlSuccess);
  ASSERT_EQ(m.Ioctl(1, 2, m.Board(slot2).boardNumber, {}).result, kIoctlSuccess);
  const uint32_t h0 = 0x10, h2 = 0x12;
  m.Ioctl(1, 10, slot0, {0, kNotifyInterrupt}, &h0);
  m.Ioctl(1, 10, slot2, {0, kNotifyInterrupt}, &h2);

  // Position 2 raises the interrupt. Only h2 completes, the carrier's status is reset to 0, and h0
  // stays pending on its board.
  m.Interrupt("mast", 2);
  EXPECT_EQ(m.platform.completed, std::vector<uint32_t>{h2});
  EXPECT_EQ(m.Carrier("mast").status, 0);  // acknowledged
  EXPECT_EQ(m.Board(slot0).pendingNotification, h0);
  m.Interrupt("mast", 0);
  EXPECT_EQ(m.platform.completed, (std::vector<uint32_t>{h2, h0}));
}

// ---- Programmable-logic boards ----

TEST(Torrent, ConfigurationImageMakesTheBoardAnswer) {
  Machine m;
  m.AddTorrent({.name = "logic", .instance = "0001", .io = 0x280, .irq = 7});
  ASSERT_TRUE(m.Load());
  EXPECT_EQ(m.Start("logic"), CR_SUCCESS);
  const TorrentBoard& t = m.Torrent("logic");
  // The whole 6626-byte image is clocked in as bits, followed by a wait of at least 10000
  // microseconds.
  EXPECT_EQ(t.imageBits, 6626u * 8);
  EXPECT_GE(m.platform.delayMicroseconds, 10000u);
  const BoardContext& b = m.Board(0);
  EXPECT_EQ(b.type, kTypeTorrent);
  EXPECT_EQ(b.family, kFamilyTorrent);
  EXPECT_EQ(b.flags, kFlagInUse | kFlagAnswered | kFlagIrqHooked);
  EXPECT_EQ(b.shadowA, 0x49);  // register B with the interrupt enabled
  EXPECT_EQ(t.regB, 0x49);
  EXPECT_EQ(TorrentShadowA(b), 0);
  EXPECT_EQ(b.regionCount, 2);
  EXPECT_EQ(Reg(m, kTorrentKey, "KvrDevId"), 5u);

  // Already configured logic is not sent the image again.
  m.Remove("logic");
  // Removal leaves register B at 0x48, the start value 0x49 with bit 0 cleared.
  EXPECT_EQ(t.regB, 0x48);
  EXPECT_EQ(m.driver.State()->boardMask, 0u);
  EXPECT_TRUE(m.platform.irqs.empty());
  EXPECT_EQ(m.Start("logic"), CR_SUCCESS);
  EXPECT_EQ(t.imageBits, 6626u * 8);
  // The restart takes number 0 and slot 0 again and is counted once.
  EXPECT_EQ(m.Board(0).boardNumber, 0);
  EXPECT_EQ(m.driver.State()->activeBoards, 1);
}

TEST(Torrent, LogicThatStaysUnconfiguredIsReleased) {
  Machine m;
  m.AddTorrent({.name = "logic", .instance = "0001", .io = 0x280, .acceptsImage = false});
  ASSERT_TRUE(m.Load());
  m.Start("logic");
  // Logic that does not take the image is released: no number, a free slot, kNone on the node and
  // in the registry.
  EXPECT_EQ(m.driver.State()->boardMask, 0u);
  EXPECT_EQ(m.Board(0).flags, 0);
  EXPECT_EQ(Reg(m, kTorrentKey, "KvrDevId"), kNone);
  EXPECT_EQ(Private(m, "logic"), kNone);
}

TEST(Torrent, InterruptIsAcknowledgedAndNotifies) {
  Machine m;
  m.AddTorrent({.name = "logic", .instance = "0001", .io = 0x280, .irq = 7});
  ASSERT_TRUE(m.Load());
  m.Start("logic");
  m.Ioctl(1, 2, 0, {});
  const uint32_t handle = 0x33;
  m.Ioctl(1, 10, 0, {0, kNotifyInterrupt}, &handle);
  m.Interrupt("logic");
  // The board's pending interrupt is cleared by the driver before the handle is completed.
  EXPECT_FALSE(m.Torrent("logic").interruptPending);
  EXPECT_EQ(m.platform.completed, std::vector<uint32_t>{handle});
}

}  // namespace
}  // namespace kvrdsp::sim
