// Lines added to a saved session at their frames: see saved_session.h.
#include "support/saved_session.h"

#include <cstdint>
#include <sstream>

// Merges in one pass, which relies on the `at` lines of `saved` rising as the map's keys do. Lines
// for frame 5 go between `at 3` and `at 8`; those for frame 8 follow the saved lines of 8.
std::string session_with(const std::string& saved, const std::map<uint64_t, std::vector<std::string>>& added)
{
    std::istringstream in(saved);
    std::string out;
    auto next = added.begin();
    const auto add_through = [&](uint64_t frame) {
        for (; next != added.end() && next->first <= frame; ++next) {
            out += "at " + std::to_string(next->first) + "\n";
            for (const std::string& line : next->second) out += line + "\n";
        }
    };
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("at ", 0) == 0) {
            const uint64_t frame = std::stoull(line.substr(3));
            // Frame 0 has nothing before it, and 0 - 1 would wrap round and add everything here.
            if (frame > 0) add_through(frame - 1);
        }
        out += line + "\n";
    }
    add_through(UINT64_MAX);
    return out;
}
