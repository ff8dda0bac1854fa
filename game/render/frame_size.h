#pragma once
// The size of the off-screen frame the game draws into: the screen size of the settings, when
// the device can hold a frame that large.

#include <cstdint>

struct GameDevice;

// The most memory the off-screen frame may take: 3840 x 2160 with four samples needs 300 MB.
inline constexpr uint64_t kFrameBudgetBytes = uint64_t(512) << 20;

// Bytes of a width x height frame with `samples` samples per pixel (0 or 1: one): colour and
// depth of every sample, and the single-sample copy that is presented.
uint64_t FrameBytes(uint32_t width, uint32_t height, uint32_t samples);

// True when neither side exceeds `maxSide` and the frame stays within the budget.
bool FrameFits(uint32_t width, uint32_t height, uint32_t samples, uint32_t maxSide);

// Before the device is created: a screen size of the settings that the device cannot hold (its
// largest render target, the frame budget at the samples fsaa asks for) is replaced for this run
// by the desktop's size with a warning row, or by the default size when the desktop's does not
// fit either.
void FitScreenSizeToDevice(const GameDevice& gd);
