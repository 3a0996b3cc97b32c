// One camera frame: 32-bit BGRA pixels in memory order (QImage::Format_ARGB32
// on little-endian), immutable once made and shared by reference count.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

struct Frame {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row
    const uint8_t* pixels = nullptr;
    // How long the camera's mode shows one frame; zero when it is not known.
    std::chrono::nanoseconds interval { 0 };
    // Keeps the pixel memory alive (a GStreamer buffer mapping, or a vector).
    std::shared_ptr<void> storage;
};

using FramePtr = std::shared_ptr<const Frame>;
