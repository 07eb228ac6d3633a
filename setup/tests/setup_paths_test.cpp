// Folder normalisation, setup roots and registry paths.
#include "setup/setup_paths.h"

#include <gtest/gtest.h>

namespace {

using namespace setup;

// Tables of input and expected text run through normalizeFolder, setupRoot and parseRegistryPath.
// At most one closing separator is removed from a folder, and a bare "D:" gains a dot. Each check
// names its input, so a failing row can be found while the rest still run.
TEST(SetupPathsTest, NormalisesFoldersAsTheDialogShowsThem) {
    // Normalising twice is not the same as once: "D:\" gives "D:", and "D:" as input gives "D:.".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\\", ""},
        {"/", ""},
        {"D:", "D:."},
        {"D:\\", "D:"},
        {"D:/", "D:"},
        {"C:\\App\\", "C:\\App"},
        {"/home/u/install/", "/home/u/install"},
        {"/home/u/install//", "/home/u/install/"},
        {"/home/u/install", "/home/u/install"},
        {"/opt/\xE6\x97\xA5/", "/opt/\xE6\x97\xA5"},  // a separator after a multi-byte character
        {"/opt/\xE6\x97\xA5", "/opt/\xE6\x97\xA5"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizeFolder(in), out) << in;
}

TEST(SetupPathsTest, RootIsTheFolderAboveWithoutItsSeparator) {
    // The cut falls at the last separator, even a closing one: "/a/b/App/" loses only its slash.
    // "C:\App" gives "C:" without the dot.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/App", "/a/b"},
        {"/a/b/App/", "/a/b/App"},
        {"C:\\Program Files\\App", "C:\\Program Files"},
        {"C:\\App\\", "C:\\App"},
        {"C:\\App", "C:"},
        {"/App", ""},
        {"App", ""},
        {"", ""},
        {"/\xE6\x97\xA5/\xE6\x9C\xAC", "/\xE6\x97\xA5"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(setupRoot(in), out) << in;
}

TEST(SetupPathsTest, RegistryPathsSplitAtTheirRootAndLastBackslash) {
    struct Case {
        const char* path;
        bool prefix;
        // Set for three of the five known prefixes; the other two still split into key and value.
        bool root;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\VANTARO\\Dir", true, true, "Software\\VANTARO", "Dir"},
        {"HKEY_LOCAL_MACHINE\\Name", true, true, "", "Name"},
        {"HKEY_CLASSES_ROOT\\A\\", true, true, "A", ""},
        {"HKEY_USERS\\S-1\\X", true, false, "S-1", "X"},
        {"HKEY_CURRENT_CONFIG\\A\\B", true, false, "A", "B"},
        {"hkey_current_user\\A\\B", false, false, "", ""},
        {"HKEY_NOWHERE\\A\\B", false, false, "", ""},
    };
    for (const Case& c : cases) {
        const SetupRegistryPath path = parseRegistryPath(c.path);
        EXPECT_EQ(path.prefixFound, c.prefix) << c.path;
        EXPECT_EQ(path.root.has_value(), c.root) << c.path;
        EXPECT_EQ(path.keyPath, c.key) << c.path;
        EXPECT_EQ(path.valueName, c.value) << c.path;
    }
    // fullPath keeps the value name that keyPath leaves out.
    EXPECT_EQ(parseRegistryPath("HKEY_CURRENT_USER\\Software\\X").fullPath, "Software\\X");
}

}  // namespace
