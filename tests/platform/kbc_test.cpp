// The keyboard controller and IRQ 1: bytes the host queues reach the handler
// on vector 9 one per interrupt, only at points of contact, only with
// interrupts on, and never while the previous IRQ is still in service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// What the test handler saw, and how it behaves; static because a handler
// is a plain function, as the extender hands it over.
struct HandlerLog {
    std::vector<uint8_t> bytes;
    std::vector<bool> flag_inside;       // interrupts_enabled() as the handler ran
    std::vector<uint8_t> status_before;  // port 64h before reading 60h
    std::vector<uint8_t> status_after;
    std::vector<uint8_t> second_read;    // port 60h read again
    std::vector<uint8_t> in_service;     // port 20h with the ISR selected, before the EOI
    bool send_eoi = true;
    bool sti_inside = false;  // re-enables interrupts after its EOI
    int depth = 0, max_depth = 0;
};
HandlerLog log_;

void test_handler()
{
    ++log_.depth;
    log_.max_depth = std::max(log_.max_depth, log_.depth);
    log_.flag_inside.push_back(pc::interrupts_enabled());
    log_.status_before.push_back(port_in(0x64));
    log_.bytes.push_back(port_in(0x60));
    log_.status_after.push_back(port_in(0x64));
    log_.second_read.push_back(port_in(0x60));
    port_out(0x20, 0x0B);  // OCW3: read the in-service register
    log_.in_service.push_back(port_in(0x20));
    if (log_.send_eoi) port_out(0x20, 0x20);
    if (log_.sti_inside) interrupts_enable();
    --log_.depth;
}

void push(std::vector<uint8_t> bytes) { pc::kbc_push(bytes.data(), bytes.size()); }

class KbcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        log_ = HandlerLog{};
        pc_set_vector(9, test_handler);
    }
};

TEST_F(KbcTest, BytesArriveInOrderOnePerInterruptAtTheNextContact)
{
    push({0x1E, 0x9E, 0xE0, 0x48});
    EXPECT_TRUE(log_.bytes.empty()) << "queuing alone delivers nothing";
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48}));
    EXPECT_EQ(log_.max_depth, 1);
}

struct Contact {
    const char* name;
    std::function<void()> touch;
};

class KbcContactTest : public KbcTest, public ::testing::WithParamInterface<Contact> {};

TEST_P(KbcContactTest, EachPointOfContactDelivers)
{
    push({0x10});
    GetParam().touch();
    EXPECT_EQ(log_.bytes, std::vector<uint8_t>{0x10});
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, KbcContactTest,
    ::testing::Values(Contact{"port_in", [] { port_in(0x3C4); }},
                      Contact{"pc_interrupt", [] { PcRegs r; pc_interrupt(0x11, r); }},
                      Contact{"interrupts_enable", [] { interrupts_enable(); }},
                      Contact{"pc_idle", [] { pc_idle(); }}),
    [](const ::testing::TestParamInfo<Contact>& param_info) { return std::string(param_info.param.name); });

TEST_F(KbcTest, NothingIsDeliveredWhileInterruptsAreDisabled)
{
    interrupts_disable();
    push({0x1E, 0x9E});
    port_in(0x3C4);
    PcRegs regs;
    pc_interrupt(0x11, regs);
    pc_idle();
    EXPECT_TRUE(log_.bytes.empty());
    interrupts_enable();
    EXPECT_EQ(log_.bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(KbcTest, TheHandlerRunsWithInterruptsOffAndIretTurnsThemBackOn)
{
    push({0x1E});
    port_in(0x3C4);
    ASSERT_EQ(log_.flag_inside.size(), 1u);
    EXPECT_FALSE(log_.flag_inside[0]);
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(KbcTest, AHandlerWithoutEndOfInterruptBlocksTheNextByte)
{
    log_.send_eoi = false;
    push({0x1E, 0x9E});
    port_in(0x3C4);
    pc_idle();
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, std::vector<uint8_t>{0x1E});
    // The program's own EOI, late, lets the next one through.
    port_out(0x20, 0x20);
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(KbcTest, ASpecificEndOfInterruptForIrq1AlsoEndsIt)
{
    log_.send_eoi = false;
    push({0x1E, 0x9E});
    port_in(0x3C4);
    port_out(0x20, 0x60);  // specific EOI for IRQ 0: not ours
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes.size(), 1u);
    port_out(0x20, 0x61);
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes.size(), 2u);
}

TEST_F(KbcTest, HandlersNeverNestEvenWhenOneReenablesInterrupts)
{
    log_.sti_inside = true;
    push({0x02, 0x82, 0x03, 0x83});
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, (std::vector<uint8_t>{0x02, 0x82, 0x03, 0x83}));
    EXPECT_EQ(log_.max_depth, 1);
}

TEST_F(KbcTest, MaskingIrq1HoldsTheBytesBack)
{
    port_out(0x21, uint8_t(port_in(0x21) | 0x02));
    push({0x1E});
    port_in(0x3C4);
    EXPECT_TRUE(log_.bytes.empty());
    port_out(0x20, 0x0A);  // OCW3: read the request register
    EXPECT_EQ(port_in(0x20) & 0x02, 0x02) << "IRQ 1 is requested while it waits";
    port_out(0x21, uint8_t(port_in(0x21) & ~0x02));
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, std::vector<uint8_t>{0x1E});
}

TEST_F(KbcTest, TheOutputBufferHoldsTheByteUntilTheNextInterrupt)
{
    push({0x2A, 0xAA});
    port_in(0x3C4);
    ASSERT_EQ(log_.bytes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(log_.status_before[i] & 0x01, 0x01) << "output buffer full before the read";
        EXPECT_EQ(log_.status_after[i] & 0x01, 0x00) << "and empty once read";
        EXPECT_EQ(log_.second_read[i], log_.bytes[i]) << "a second read gives the same byte";
        EXPECT_EQ(log_.in_service[i], 0x02) << "IRQ 1 in service until the EOI";
    }
    EXPECT_EQ(port_in(0x60), 0xAA);
    port_out(0x20, 0x0B);
    EXPECT_EQ(port_in(0x20), 0x00) << "nothing in service after the EOI";
}

TEST_F(KbcTest, ControllerCommandsAreAcceptedWithoutDisturbingTheKeys)
{
    port_out(0x64, 0xAE);  // enable keyboard
    port_out(0x64, 0x20);  // read command byte
    push({0x1E});
    port_in(0x3C4);
    EXPECT_EQ(log_.bytes, std::vector<uint8_t>{0x1E});
}

TEST_F(KbcTest, PowerOnPutsTheBiosHandlerOnVector9AndEmptiesTheQueue)
{
    push({0x1E});
    pc::machine_reset(pc::MachineConfig{});
    EXPECT_NE(pc_get_vector(9), nullptr);
    EXPECT_NE(pc_get_vector(9), test_handler);
    pc_set_vector(9, test_handler);
    port_in(0x3C4);
    EXPECT_TRUE(log_.bytes.empty());
}

}  // namespace
