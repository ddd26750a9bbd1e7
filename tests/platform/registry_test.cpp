/*
 * Checks that registry values survive closing and reopening a key, and that a store file holding
 * unusable bytes acts as an empty registry. Each test drives the calls through one key handle and
 * compares status codes, so a later step depends on the key left by an earlier one.
 */
#include <gtest/gtest.h>

#include "platform/os/registry.h"
#include "tests/support/harness.h"

class Registry : public testing_support::HeadlessTest {};

TEST_F(Registry, ValuesPersistAcrossOpens) {
    plat::RegKey key;
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Test", 0, plat::KEY_ALL_ACCESS, &key),
              plat::REG_NOT_FOUND);
    ASSERT_EQ(plat::RegCreateKey(plat::HKEY_CURRENT_USER, "Software\\Test", &key), plat::REG_OK);
    const uint8_t v[4] = {1, 2, 3, 4};
    EXPECT_EQ(plat::RegSetValueEx(key, "Value", plat::REG_BINARY, v, 4), plat::REG_OK);
    EXPECT_EQ(plat::RegFlushKey(key), plat::REG_OK);
    EXPECT_EQ(plat::RegCloseKey(key), plat::REG_OK);
    // The key is passed by value, so the variable still holds the closed handle, which must now be
    // refused.
    EXPECT_EQ(plat::RegCloseKey(key), plat::REG_BAD_HANDLE);

    // Key and value names are matched regardless of case.
    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "SOFTWARE\\test", 0, plat::KEY_ALL_ACCESS, &key),
              plat::REG_OK);
    uint8_t got[4] = {};
    // The size goes in as the buffer's capacity and comes back as the value's length: 2 is too
    // small for the 4 stored bytes, so the first query sets it to 4 and the second succeeds with
    // it.
    uint32_t size = 2, type = 0;
    EXPECT_EQ(plat::RegQueryValueEx(key, "value", &type, got, &size), plat::REG_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(plat::RegQueryValueEx(key, "value", &type, got, &size), plat::REG_OK);
    EXPECT_EQ(type, plat::REG_BINARY);
    EXPECT_EQ(got[3], 4);
    EXPECT_EQ(plat::RegQueryValueEx(key, "other", &type, got, &size), plat::REG_NOT_FOUND);
    plat::RegCloseKey(key);
}

TEST_F(Registry, DamagedStoreReadsAsEmptyBadInput) {
    // The bytes must be in place before the first registry call here. Opening then finds no key,
    // yet creating one still works.
    testing_support::WriteBytes(HostPath("registry.dat"), {0xFF, 0xFF, 0xFF, 0x7F, 0x10, 0x00, 'a'});
    plat::RegKey key;
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "a", 0, plat::KEY_ALL_ACCESS, &key),
              plat::REG_NOT_FOUND);
    EXPECT_EQ(plat::RegCreateKey(plat::HKEY_CURRENT_USER, "Software\\X", &key), plat::REG_OK);
    plat::RegCloseKey(key);
}
