// The keyboard controller (8042) in its default translated mode: scan code
// set 1 bytes from the keyboard wait in the controller and come out one at a
// time through the output buffer, each raising IRQ 1.
//
//   60h read   output buffer: the byte the controller last presented
//   64h read   status: bit 0 output buffer full (a byte not yet read from
//              60h), bit 2 system flag (self-test passed), bit 4 keyboard
//              not inhibited
//   64h write  controller commands: accepted and ignored (no program here
//              sends any that matter)
//
// A byte moves into the output buffer when its IRQ is acknowledged, so the
// handler the IRQ calls finds exactly that byte at 60h. Reading 60h again
// gives the same byte until the next IRQ brings another.
#include <deque>

#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {
namespace {

constexpr uint8_t STATUS_OUTPUT_FULL = 0x01;
constexpr uint8_t STATUS_SYSTEM_FLAG = 0x04;
constexpr uint8_t STATUS_NOT_INHIBITED = 0x10;

struct KbcState {
    std::deque<uint8_t> queue;  // from the keyboard, not yet presented
    uint8_t output = 0;         // the output buffer
    bool output_full = false;
};

KbcState kbc;

}  // namespace

void kbc_power_on() { kbc = KbcState{}; }

// Host side: the keyboard's bytes in the order it sent them. Nothing is lost:
// the host's own event queue is what would overflow on the machine.
void kbc_push(const uint8_t* bytes, size_t count)
{
    if (count == 0) return;
    if (InputObserver* observer = input_observer()) observer->keyboard_bytes(frame_count(), bytes, count);
    kbc.queue.insert(kbc.queue.end(), bytes, bytes + count);
}

bool kbc_pending() { return !kbc.queue.empty(); }

bool kbc_take_next()
{
    if (kbc.queue.empty()) return false;
    kbc.output = kbc.queue.front();
    kbc.queue.pop_front();
    kbc.output_full = true;
    return true;
}

uint8_t read_p60(uint16_t)
{
    kbc.output_full = false;
    return kbc.output;
}

uint8_t read_p64(uint16_t)
{
    return uint8_t(STATUS_SYSTEM_FLAG | STATUS_NOT_INHIBITED |
                   (kbc.output_full ? STATUS_OUTPUT_FULL : 0));
}

void write_p64(uint16_t, uint8_t) {}

}  // namespace pc
