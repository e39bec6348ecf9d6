// Saved sessions (--save-script) as the tests replay them: lines added at
// the frames they are for, as a person adds `shot` and `record` lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// `saved` with each frame's lines put in at that frame: before the first
// `at` line past it, or at the end.
std::string session_with(const std::string& saved, const std::map<uint64_t, std::vector<std::string>>& added);
