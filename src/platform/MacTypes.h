// The plain value types and status codes that every layer shares with the system
// services it stands on. Header only: nothing here talks to the operating system.
#pragma once

#include <cstdint>

using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using OSType = uint32_t;
using OSErr = int16_t;
using OSStatus = int32_t;

// A four-char code, first character in the most significant byte: FourCC("TEXT").
constexpr OSType FourCC(const char (&code)[5]) {
  return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

struct Point {
  SInt16 v = 0;
  SInt16 h = 0;
};

struct Rect {
  SInt16 top = 0;
  SInt16 left = 0;
  SInt16 bottom = 0;
  SInt16 right = 0;
};

// A rectangle from its edges in the order window layouts write them: left, top, right,
// bottom.
constexpr Rect MakeRect(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  return Rect{top, left, bottom, right};
}

// r moved down by shift (up when it is negative).
constexpr Rect MovedDown(const Rect& r, int shift) {
  return Rect{static_cast<SInt16>(r.top + shift), r.left, static_cast<SInt16>(r.bottom + shift),
              r.right};
}

// Status codes with their system values.
constexpr OSErr noErr = 0;
constexpr OSErr dskFulErr = -34;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr fnfErr = -43;
constexpr OSErr fLckdErr = -45;
constexpr OSErr fBsyErr = -47;
constexpr OSErr dupFNErr = -48;
constexpr OSErr paramErr = -50;
constexpr OSErr permErr = -54;
constexpr OSErr dirNFErr = -120;
constexpr OSErr errFSNoMoreItems = -1417;
constexpr OSErr afpAccessDenied = -5000;
constexpr OSStatus eventNotHandledErr = -9874;
