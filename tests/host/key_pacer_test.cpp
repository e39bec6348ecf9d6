// The window's key pacing: each key changes at most once a frame, events
// wait in order, and repeats of a held key pass at once.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "host/key_pacer.h"

namespace {

struct KeyEvent {
    int arrives;  // the frame whose pump first finds it
    int key;
    bool down;
};

// Pumps as the window does: at each frame's start every event that has
// arrived joins the queue, and the queue is delivered up to the first
// event the pacer holds back. The frame each event reaches the machine in.
std::vector<int> delivered_frames(const std::vector<KeyEvent>& events)
{
    KeyPacer pacer;
    std::deque<size_t> waiting;
    std::vector<int> frames(events.size(), 0);
    size_t next = 0;
    for (int frame = 1; frame <= 100 && (next < events.size() || !waiting.empty()); ++frame) {
        pacer.start_frame();
        while (next < events.size() && events[next].arrives <= frame) waiting.push_back(next++);
        while (!waiting.empty() && pacer.may_deliver(events[waiting.front()].key, events[waiting.front()].down)) {
            frames[waiting.front()] = frame;
            waiting.pop_front();
        }
    }
    return frames;
}

constexpr int A = 4, B = 5, SHIFT = 225;

TEST(KeyPacer, EachKeyChangesAtMostOnceAFrameInTheOrderOfEvents)
{
    const struct {
        const char* what;
        std::vector<KeyEvent> events;
        std::vector<int> frames;
    } cases[] = {
        {"a tap within one frame", {{1, A, true}, {1, A, false}}, {1, 2}},
        {"two quick taps of one key", {{1, A, true}, {1, A, false}, {1, A, true}, {1, A, false}}, {1, 2, 3, 4}},
        {"a second key waits behind the first's release",
         {{1, A, true}, {1, A, false}, {1, B, true}, {1, B, false}}, {1, 2, 2, 3}},
        {"auto-repeat passes at once", {{1, A, true}, {1, A, true}, {1, A, true}, {1, A, false}}, {1, 1, 1, 2}},
        {"a shifted tap", {{1, SHIFT, true}, {1, A, true}, {1, A, false}, {1, SHIFT, false}}, {1, 1, 2, 2}},
        {"a key held over frames is not delayed", {{1, A, true}, {3, A, false}}, {1, 3}},
        {"a release and a new press in one frame", {{1, A, true}, {2, A, false}, {2, A, true}}, {1, 2, 3}},
        {"a release never pressed", {{1, A, false}, {1, A, true}}, {1, 1}},
        {"other keys in one frame", {{1, A, true}, {1, B, true}, {2, A, false}, {2, B, false}}, {1, 1, 2, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(delivered_frames(c.events), c.frames) << c.what;
}

}  // namespace
