// The test ASIO driver's class ids and the functions it exports for the tests:
// what the program wrote into its output halves, and messages sent to the
// program as a real driver sends them.
#pragma once

#include <windows.h>

namespace KorvelTest::AsioDriver {

// Each class id is one variant of the driver.
// Float32 output, two channels, 44100 and 48000 Hz, sizes 64..2048 preferring 256.
constexpr CLSID kFloatDriver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x01}};
constexpr CLSID kInt16Driver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x02}};
constexpr CLSID kInt32Driver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x03}};
// A sample type the program does not write (24-bit packed).
constexpr CLSID kInt24Driver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x04}};
constexpr CLSID kOneOutputDriver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x05}};
constexpr CLSID kFailingInitDriver = {0x6b1f0a10, 0x2c3d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x06}};

constexpr const char* kInitErrorMessage = "no such hardware on this machine";

// Frames of the left channel (as float, whatever the sample type) the driver
// took from its halves since start, at most `capacity`.
using CapturedFunction = long (*) (float* left, float* right, long capacity);
// Calls the program's asioMessage as the driver's thread would; its result.
using SendMessageFunction = long (*) (long selector, long value);
// How often each half was handed to the program since start.
using SwitchCountFunction = long (*) ();

} // namespace KorvelTest::AsioDriver
