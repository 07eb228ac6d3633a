// The registry stand-in: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT with keys and
// text, number and binary values, kept as readable text files under registryDir(), one per root.
// Every change is made under a file lock and the file is replaced atomically, so programs that
// write at the same time never lose each other's values. Calls return Win32 error codes.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An open key: a predefined root or a handle returned by RegCreateKeyEx/RegOpenKeyEx.
using HKEY = uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Results.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;    // key or value missing
inline constexpr LONG ERROR_ACCESS_DENIED = 5;     // delete of a key that still has subkeys
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;       // buffer too small; *size tells what is needed
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;   // enumeration past the end
inline constexpr LONG ERROR_BADDB = 1009;          // a hive file is damaged
inline constexpr LONG ERROR_WRITE_FAULT = 29;      // the hive could not be written
inline constexpr LONG ERROR_KEY_DELETED = 1018;    // the key of an open handle was deleted since

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Key paths use "\" between levels, as on Windows ("Software\VANTARO\Quillon"); names of keys and
// values compare case-insensitively (ASCII letters) and keep the case they were created with.
// An empty subKey names the parent itself; empty levels ("\A", "A\\B", "A\") and names over 255
// bytes give ERROR_INVALID_PARAMETER. A handle names a key by its path: when another program
// deletes that key, calls on the handle give ERROR_KEY_DELETED. Handles are per process and
// thread-safe; the predefined roots need no opening or closing. A damaged hive gives ERROR_BADDB
// from every call on its root, and no call overwrites it.
CORVANE_PLATFORM_EXPORT LONG RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result,
                                            DWORD* disposition = nullptr);
CORVANE_PLATFORM_EXPORT LONG RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result);
CORVANE_PLATFORM_EXPORT LONG RegCloseKey(HKEY key);

// Windows semantics: with data == nullptr only *type and *size are set; a buffer smaller than the
// value gives ERROR_MORE_DATA and the needed size. REG_SZ values are returned with their NUL.
// An empty name is the key's default value. RegSetValueEx takes REG_SZ, REG_DWORD (size 4),
// REG_BINARY and REG_NONE of at most 1 MiB; a REG_SZ is kept up to its first NUL.
CORVANE_PLATFORM_EXPORT LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type,
                                             BYTE* data, DWORD* size);
CORVANE_PLATFORM_EXPORT LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type,
                                           const BYTE* data, DWORD size);
CORVANE_PLATFORM_EXPORT LONG RegDeleteValue(HKEY key, const std::string& name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED otherwise); RegDeleteTree deletes it whole,
// and with an empty subKey empties the parent key (values and subkeys) but keeps it.
CORVANE_PLATFORM_EXPORT LONG RegDeleteKey(HKEY parent, const std::string& subKey);
CORVANE_PLATFORM_EXPORT LONG RegDeleteTree(HKEY parent, const std::string& subKey);
// Enumerates subkey names and values in creation order; ERROR_NO_MORE_ITEMS past the end.
// RegEnumValue returns REG_SZ data with its NUL, like RegQueryValueEx.
CORVANE_PLATFORM_EXPORT LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
CORVANE_PLATFORM_EXPORT LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type,
                                          std::vector<BYTE>* data);

// Conveniences over the calls above, for our own code. The reads give nullopt when the key or
// value is missing or of another type; the writes create missing keys and set the value in one
// change of the hive and return a Win32 result.
CORVANE_PLATFORM_EXPORT std::optional<std::string> regReadString(HKEY root, const std::string& path,
                                                                 const std::string& name);
CORVANE_PLATFORM_EXPORT std::optional<DWORD> regReadDword(HKEY root, const std::string& path,
                                                          const std::string& name);
CORVANE_PLATFORM_EXPORT LONG regWriteString(HKEY root, const std::string& path,
                                            const std::string& name, const std::string& value);
CORVANE_PLATFORM_EXPORT LONG regWriteDword(HKEY root, const std::string& path,
                                           const std::string& name, DWORD value);

}  // namespace platform
