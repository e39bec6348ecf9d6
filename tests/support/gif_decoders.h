// GIF files as other people's software decodes them: FFmpeg, and Chromium's
// own image decoder (the ImageDecoder web interface, headless). Each gives
// every frame it shows, whole, as 8-bit RGB, and how long it shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedFrame {
    std::vector<uint8_t> rgb;  // width x height x 3, row by row
    double seconds = 0;
};

struct DecodedGif {
    int width = 0, height = 0;
    std::vector<DecodedFrame> frames;
};

// Why a decoder cannot be asked here (it is not installed), or empty.
std::string ffmpeg_missing();
std::string chromium_missing();

// The GIF at `path` through ffmpeg (frames as raw RGB, their times from
// ffprobe). False with the reason.
bool ffmpeg_decode(const std::string& path, DecodedGif& out, std::string& reason);

// Every GIF of `paths` through one headless Chromium: a page served from a
// loopback port decodes each with ImageDecoder and posts its frames back.
// False with the reason.
bool chromium_decode(const std::vector<std::string>& paths, std::vector<DecodedGif>& out, std::string& reason);
