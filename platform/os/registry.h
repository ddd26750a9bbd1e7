// A small persistent registry: keys hold named binary or number values, kept in "registry.dat" in
// the program folder. Result codes and calls follow the system registry the game expects.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

using RegKey = uintptr_t;
constexpr RegKey HKEY_CURRENT_USER = 0x80000001u;
constexpr RegKey HKEY_LOCAL_MACHINE = 0x80000002u;

constexpr long REG_OK = 0;              // ERROR_SUCCESS
constexpr long REG_NOT_FOUND = 2;       // ERROR_FILE_NOT_FOUND
constexpr long REG_BAD_HANDLE = 6;      // ERROR_INVALID_HANDLE
constexpr long REG_MORE_DATA = 234;     // ERROR_MORE_DATA
constexpr long REG_WRITE_FAILED = 1021; // ERROR_CANTWRITE

constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

long RegOpenKeyEx(RegKey root, const char* subKey, uint32_t options, uint32_t access, RegKey* result);
// Opens the key, creating it (and its parents) when missing.
long RegCreateKey(RegKey root, const char* subKey, RegKey* result);
// type may be null. On input *size is the room at data; on output the value's size.
long RegQueryValueEx(RegKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);
long RegSetValueEx(RegKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size);
// Writes the store to disk.
long RegFlushKey(RegKey key);
// Writes what is still pending and closes the handle; REG_WRITE_FAILED (the handle closed all the
// same) when that write failed.
long RegCloseKey(RegKey key);

// Replaces the keys in memory with a store file's bytes, as reading registry.dat does; for tests and
// the store's fuzz harness. A damaged store keeps what was read before the damage.
void LoadRegistryStoreBytes(const uint8_t* data, size_t size);

} // namespace plat
