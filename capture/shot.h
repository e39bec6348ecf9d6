// Shots: the frame as the monitor shows it, as an 8-bit indexed PNG.
#pragma once

#include <string>

#include "platform/machine.h"

// Writes `frame` (a graphics frame) to `path`: pixels the colour indexes,
// PLTE the frame's colours as colours_of gives them (capture/colours.h). The
// file appears whole or not at all. False with the reason on failure.
bool shot_write_png(const std::string& path, const pc::ScanFrame& frame, std::string& reason);
