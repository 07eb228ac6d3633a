// Windows semantics of the registry calls: missing keys and values, buffer sizes, REG_SZ with its
// NUL, deletes, enumeration order and end, default values, case-insensitive names.
#include "platform/registry.h"
#include "platform/system_home.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform;

class RegistryTest : public testing_support::SystemHomeTest {
protected:
    // Uses EXPECT because ASSERT may only stand in a function that returns void, so a failure is
    // recorded and the test goes on. The caller closes the handle.
    HKEY create(HKEY parent, const std::string& path) {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(parent, path, &key), ERROR_SUCCESS) << path;
        return key;
    }
    // The size counts the NUL that c_str() supplies, so "hello" is passed as 6 bytes.
    static LONG setString(HKEY key, const std::string& name, const std::string& text) {
        return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
    static LONG setDword(HKEY key, const std::string& name, DWORD value) {
        return RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
};

TEST_F(RegistryTest, CreateReportsNewThenExistingAndOpenFindsOnlyExistingKeys) {
    HKEY opened = 0;
    // Nothing has been created yet, and the open must not create it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\VANTARO", &opened), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    HKEY key = 0;
    // One call makes each missing level of the path, and the disposition tells about the last one.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net", &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY again = 0;
    // The spelling differs in case only, so this finds the key made above.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\vantaro\\CORVANE_NET", &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Two opens of one key give two handles, and each has to be closed on its own.
    EXPECT_NE(key, again);
    // This handle stands on the parent key, which the enumeration below needs to see the name of
    // its child.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Vantaro", &opened), ERROR_SUCCESS);
    // The key keeps the spelling it was created with.
    std::string name;
    EXPECT_EQ(RegEnumKeyEx(opened, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Corvane_Net");
    // The same path under another root is another key.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\VANTARO", &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle is good for one close. The second handle to the same key is not affected, as the
    // next line shows.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    // The root handles are predefined and not opened, and closing one succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, BadPathsAndHandlesAreRefused) {
    // Single backslashes separate the levels of a path, so a leading, doubled or trailing one
    // makes an empty level and is refused. One level may have at most 255 characters, so the cases
    // of 256 and 255 stand on both sides of that limit.
    struct Case {
        HKEY parent;
        std::string path;
        LONG expected;
    } cases[] = {
        {HKEY_CURRENT_USER, "\\Software", ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, "Software\\\\X", ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, "Software\\", ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {HKEY_CURRENT_USER, std::string(255, 'k'), ERROR_SUCCESS},
        {0x12345, "Software", ERROR_INVALID_HANDLE},
        {0, "Software", ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(c.parent, c.path, &key), c.expected) << c.path;
        if (c.expected == ERROR_SUCCESS) RegCloseKey(key);
    }
    // Null data of size 0 is accepted for a good handle, so the handle is the only reason for this
    // refusal.
    EXPECT_EQ(RegSetValueEx(0x12345, "x", REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A", nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, QueryFollowsTheWindowsBufferRules) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Test");
    ASSERT_EQ(setString(key, "Text", "hello"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "Number", 1000), ERROR_SUCCESS);
    // Holds a NUL, a newline and a quote, bytes that would upset a text file if they were stored
    // as they are.
    const BYTE blob[] = {0, 1, 0xFF, '\n', '"'};
    ASSERT_EQ(RegSetValueEx(key, "Blob", REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);

    struct Case {
        std::string name;
        DWORD bufferSize;
        // False passes a null buffer, which asks for the size only.
        bool passBuffer;
        LONG expected;
        // The marker 0xFFFF, set before each call, stands for a type that must be left untouched.
        DWORD expectedType;
        // For a value that is missing this equals bufferSize, since the call leaves the size as it
        // was.
        DWORD expectedSize;
    } cases[] = {
        {"Text", 0, false, ERROR_SUCCESS, REG_SZ, 6},    // size only: text plus NUL
        {"Text", 5, true, ERROR_MORE_DATA, REG_SZ, 6},   // no room for the NUL
        {"Text", 6, true, ERROR_SUCCESS, REG_SZ, 6},
        {"text", 64, true, ERROR_SUCCESS, REG_SZ, 6},    // names ignore case; size is what was written
        {"Number", 3, true, ERROR_MORE_DATA, REG_DWORD, 4},
        {"Number", 4, true, ERROR_SUCCESS, REG_DWORD, 4},
        {"Blob", 0, false, ERROR_SUCCESS, REG_BINARY, 5},
        {"Blob", 5, true, ERROR_SUCCESS, REG_BINARY, 5},
        {"Missing", 64, true, ERROR_FILE_NOT_FOUND, 0xFFFF, 64},
        {"", 64, true, ERROR_FILE_NOT_FOUND, 0xFFFF, 64},  // no default value set yet
    };
    for (const auto& c : cases) {
        BYTE buffer[64];
        // A known filling shows whether the call has touched the buffer.
        memset(buffer, 0xAA, sizeof(buffer));
        DWORD type = 0xFFFF;
        // Goes in as the room in the buffer and comes out as the size of the value. For "hello" in
        // 5 bytes the call gives ERROR_MORE_DATA and sets this to 6, so the caller knows how much
        // to provide.
        DWORD size = c.bufferSize;
        EXPECT_EQ(RegQueryValueEx(key, c.name, &type, c.passBuffer ? buffer : nullptr, &size), c.expected) << c.name;
        EXPECT_EQ(type, c.expectedType) << c.name;
        EXPECT_EQ(size, c.expectedSize) << c.name;
        if (c.expected == ERROR_MORE_DATA) {
            // Neither value in these cases starts with 0xAA: the text starts with 'h' and 1000
            // with 0xE8 on a little-endian machine. An unchanged first byte therefore means that
            // no part was copied.
            EXPECT_EQ(buffer[0], 0xAA) << c.name << ": nothing copied";
        }
    }
    BYTE buffer[16];
    DWORD size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueEx(key, "TEXT", nullptr, buffer, &size), ERROR_SUCCESS);
    // The returned size counts the NUL, so the string built from it has 6 characters. The explicit
    // length keeps that NUL in the expected string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string("hello\0", 6));
    // The query before has overwritten the size with 6, so the full room is set again.
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueEx(key, "Blob", nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(memcmp(buffer, blob, sizeof(blob)), 0);
    // A buffer without a size is refused because the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SetValueChecksTypesAndSizesAndKeepsTextUpToItsNul) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Test");
    DWORD number = 7;
    // A DWORD given as 2 bytes is refused and not widened.
    EXPECT_EQ(RegSetValueEx(key, "N", REG_DWORD, reinterpret_cast<BYTE*>(&number), 2), ERROR_INVALID_PARAMETER);
    // The size of 4 is in order here, so only the type can be the reason.
    EXPECT_EQ(RegSetValueEx(key, "N", 7 /* REG_MULTI_SZ */, reinterpret_cast<BYTE*>(&number), 4), ERROR_INVALID_PARAMETER);
    // Null data is accepted only together with size 0, as the next two calls show.
    EXPECT_EQ(RegSetValueEx(key, "N", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "EmptyText", REG_SZ, nullptr, 0), ERROR_SUCCESS);
    // The array has 6 bytes, the last being the NUL the compiler adds. Text ends at its first NUL,
    // so of these only "ab" is kept.
    const char text[] = "ab\0cd";
    EXPECT_EQ(RegSetValueEx(key, "Cut", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test", "Cut"), "ab");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test", "EmptyText"), "");
    DWORD size = 0;
    // The size was 0 before the call as well, so it is the status that shows that the empty value
    // exists.
    EXPECT_EQ(RegQueryValueEx(key, "Empty", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    // Rewriting a value changes its type and data, not its place or spelling.
    ASSERT_EQ(setString(key, "cut", "xyz"), ERROR_SUCCESS);
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    // The three refused writes of "N" stored nothing, which leaves "Empty" at 0, "EmptyText" at 1
    // and "Cut" at 2. The rewrite as "cut" kept both that place and the first spelling.
    ASSERT_EQ(RegEnumValue(key, 2, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Cut");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, (std::vector<BYTE>{'x', 'y', 'z', 0}));
    RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValueIsTheEmptyName) {
    HKEY key = create(HKEY_CLASSES_ROOT, "Corvane.Sheet");
    ASSERT_EQ(setString(key, "", "Sheet object"), ERROR_SUCCESS);
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, "Corvane.Sheet", ""), "Sheet object");
    EXPECT_EQ(RegDeleteValue(key, ""), ERROR_SUCCESS);
    // Distinguishes a deleted default value from an empty one, which would read back as "".
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, "Corvane.Sheet", ""), std::nullopt);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationIsInCreationOrderAndEndsWithNoMoreItems) {
    HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Order");
    // The order differs from a sorted one, with or without regard to case, so sorting would be
    // noticed.
    for (const char* child : {"Zeta", "alpha", "Mid"}) RegCloseKey(create(key, child));
    for (const char* value : {"z", "A", "m"}) ASSERT_EQ(setDword(key, value, 1), ERROR_SUCCESS);
    std::vector<std::string> keys;
    std::string name;
    DWORD index = 0;
    LONG status;
    // Any status other than success ends the loop, so the check after it makes sure that it was
    // the regular end and not an error.
    while ((status = RegEnumKeyEx(key, index, &name)) == ERROR_SUCCESS) {
        keys.push_back(name);
        ++index;
    }
    EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(keys, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    std::vector<std::string> values;
    // Null for type and data is allowed when only the names are wanted.
    for (index = 0; (status = RegEnumValue(key, index, &name, nullptr, nullptr)) == ERROR_SUCCESS; ++index) {
        values.push_back(name);
    }
    EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(values, (std::vector<std::string>{"z", "A", "m"}));
    // The largest index would turn into -1 if it were handled as a signed number.
    EXPECT_EQ(RegEnumKeyEx(key, 0xFFFFFFFFu, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesThemAll) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf");
    ASSERT_EQ(setDword(key, "v", 1), ERROR_SUCCESS);
    // Refused because Branch lies below it. Nothing may be removed in that case, and the later
    // deletes rely on the keys being there.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Nothing"), ERROR_FILE_NOT_FOUND);
    // An empty path is refused here, while RegDeleteTree takes it to mean the key of the handle
    // itself.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_INVALID_PARAMETER);
    // The leaf still has a value. Only subkeys stand in the way of a delete, values do not.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\tree\\branch\\LEAF"), ERROR_SUCCESS);
    // The handle of the deleted key is still a handle, but its key is gone.
    EXPECT_EQ(setDword(key, "v", 2), ERROR_KEY_DELETED);
    // The key is gone already, yet the missing name pointer is what gets reported, so arguments
    // are checked before the key is looked up.
    EXPECT_EQ(RegEnumKeyEx(key, 0, nullptr), ERROR_INVALID_PARAMETER);
    std::string name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_KEY_DELETED);
    HKEY child = 0;
    EXPECT_EQ(RegCreateKeyEx(key, "Again", &child), ERROR_KEY_DELETED);
    RegCloseKey(key);

    // Branch outlived the delete of its leaf. Two new levels go below it so that the tree delete
    // has to reach further than the direct children.
    RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf2\\Deeper"));
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_SUCCESS);
    HKEY opened = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree", &opened), ERROR_FILE_NOT_FOUND);
    // The delete stops at the named key and leaves its parent.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", &opened), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(opened);
}

TEST_F(RegistryTest, DeleteTreeWithoutNameEmptiesTheKeyButKeepsIt) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Box");
    RegCloseKey(create(key, "Inner"));
    ASSERT_EQ(setDword(key, "v", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(key, ""), ERROR_SUCCESS);
    std::string name;
    // Uses the handle from before the delete. Had the key been removed and made again, this would
    // give ERROR_KEY_DELETED.
    EXPECT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(key, 0, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\Box", "v"), std::nullopt);
    HKEY opened = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Box", &opened), ERROR_SUCCESS);
    RegCloseKey(opened);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteValueOfAMissingValueIsNotFound) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\V");
    ASSERT_EQ(setDword(key, "Keep", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "Drop", 2), ERROR_SUCCESS);
    // The name is matched without regard to case, so the second try with the first spelling finds
    // nothing left.
    EXPECT_EQ(RegDeleteValue(key, "DROP"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "Drop"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\V", "Keep"), 1u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConveniencesCreateKeysAndCheckTypes) {
    // No key exists yet, so the call has to make four levels. The quotes, the percent sign and the
    // newline must survive the way through the line-based hive file.
    EXPECT_EQ(regWriteString(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "Dir",
                             "/opt/corvane \"x\" 100%\n"),
              ERROR_SUCCESS);
    // Too large for a signed 32-bit number, so reading it back through one would be noticed.
    EXPECT_EQ(regWriteDword(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "PopupInterval",
                            0xFFFFFFFEu),
              ERROR_SUCCESS);
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "software\\vantaro\\corvane_net\\environment", "dir"),
              "/opt/corvane \"x\" 100%\n");
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "PopupInterval"),
              0xFFFFFFFEu);
    // A value of the other type counts as absent and is not converted.
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "Dir"), std::nullopt);
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "PopupInterval"),
              std::nullopt);
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Nowhere", "Dir"), std::nullopt);
}

TEST_F(RegistryTest, ValuesSurviveANewReadOfTheFile) {
    // Another program's view: the hive file replaced under us is read again.
    ASSERT_EQ(regWriteDword(HKEY_CURRENT_USER, "Software\\A", "n", 1), ERROR_SUCCESS);
    auto file = platform::registryDir() / "HKEY_CURRENT_USER.hive";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto copy = file;
    copy += ".copy";
    // Keeps the state with n = 1, while the next write moves the hive on to 2.
    std::filesystem::copy_file(file, copy);
    ASSERT_EQ(regWriteDword(HKEY_CURRENT_USER, "Software\\A", "n", 2), ERROR_SUCCESS);
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\A", "n"), 2u);
    // The copy has the same length as the file it replaces, as only one digit differs, and it was
    // written earlier. Neither the size nor a test for a newer time would show the change.
    std::filesystem::rename(copy, file);
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\A", "n"), 1u);
}

}  // namespace
