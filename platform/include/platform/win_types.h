// Win32-shaped fixed-width types, so code written against the original interfaces reads naturally.
// Widths are those of 32-bit Windows: DWORD and LONG are 32 bits, WORD 16, never Linux `long`.
#pragma once

#include <cstdint>

namespace platform {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;

// A window handle is a 32-bit number unique within one system home; 0 is no window.
using HWND = uint32_t;
using WPARAM = uint32_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

constexpr BOOL TRUE_VALUE = 1;
constexpr BOOL FALSE_VALUE = 0;

constexpr DWORD INFINITE_WAIT = 0xFFFFFFFFu;

}  // namespace platform
