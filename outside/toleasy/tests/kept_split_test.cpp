// AddDevName keeps a thread's last command-line split while no published table changes. Edits
// that another process makes through TolApi (a symbol moved to another device, a node renamed)
// must show at the very next call: never a name made from the tables as they were.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include "tolapi/wyr_ctrl.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace toleasy_test {
namespace {

constexpr platform::DWORD kEditorApplicationId = 0x00E60000;
constexpr platform::DWORD kPressAddress = 0x0A010001;  // PRESS1
constexpr int32_t kNoNodeName = 9451;
constexpr uint16_t kUnsignedWord = 3;

// Edits the plant's tables through a client handle of its own, as the editor does:
// "symbol <name> <device>" moves a symbol of PRESS1 to another device, "node <old> <new>" renames
// a node, "add <name> <device>" and "delete <name>" add and delete a symbol of PRESS1. Prints
// "DONE <code>".
CORVANE_TEST_CHILD(kept_split_table_editor) {
    tolapi::CWyrCtrl client;
    int code = client.Init(0, kEditorApplicationId);
    if (code == 0 && args.size() == 3 && args[0] == "symbol") {
        tolapi::CName name{};
        std::snprintf(name.text, sizeof name.text, "%s", args[1].c_str());
        tolapi::CSymbol old{};
        if (!client.FindSymbol(old, kPressAddress, &name, false, 0)) {
            code = -2;
        } else {
            tolapi::CSymbol moved = old;
            std::snprintf(moved.Device, sizeof moved.Device, "%s", args[2].c_str());
            code = client.AdjustmentSymbol(&moved, &old);
        }
    } else if (code == 0 && args.size() == 3 && args[0] == "node") {
        tolapi::CNodeProperty old{};
        code = client.AttachNodeProperty();
        if (code == 0) {
            const tolapi::CNodeProperty* found = client.FindNodeProperty(args[1].c_str());
            if (found != nullptr) old = *found;
            client.DetachNodeProperty();
            if (found == nullptr) code = -3;
        }
        if (code == 0) {
            tolapi::CNodeProperty renamed = old;
            std::snprintf(renamed.NodeName, sizeof renamed.NodeName, "%s", args[2].c_str());
            code = client.AdjustmentNodeProperty(&renamed, &old);
        }
    } else if (code == 0 && args.size() == 3 && args[0] == "add") {
        tolapi::CSymbol symbol{};
        symbol.IPAdr = kPressAddress;
        std::snprintf(symbol.Name, sizeof symbol.Name, "%s", args[1].c_str());
        std::snprintf(symbol.Device, sizeof symbol.Device, "%s", args[2].c_str());
        symbol.Property = kUnsignedWord;
        code = client.AddSymbol(&symbol);
    } else if (code == 0 && args.size() == 2 && args[0] == "delete") {
        tolapi::CName name{};
        std::snprintf(name.text, sizeof name.text, "%s", args[1].c_str());
        tolapi::CSymbol found{};
        if (client.FindSymbol(found, kPressAddress, &name, false, 0))
            client.DeleteSymbol(&found);
        else
            code = -2;
    } else if (code == 0) {
        code = -1;
    }
    std::cout << "DONE " << code << std::endl;
    return 0;
}

class KeptSplitTest : public PlantTest {
protected:
    static void edit(const std::vector<std::string>& args) {
        auto [exitCode, output] = testing_support::runChild("kept_split_table_editor", args);
        ASSERT_EQ(exitCode, 0) << output;
        ASSERT_NE(output.find("DONE 0"), std::string::npos) << output;
    }
    static std::string nameAt(const char* node, const char* start, int32_t offset, int32_t* code = nullptr) {
        char name[32] = {};
        const int32_t result = AddDevName(node, start, name, sizeof name, offset, kUnsignedWord);
        if (code != nullptr) *code = result;
        return result == 0 ? name : "error " + std::to_string(result);
    }
};

TEST_F(KeptSplitTest, EditsOfAnotherProcessShowAtTheNextName) {
    EXPECT_EQ(nameAt("PRESS1", "Speed", 5), "D105");
    EXPECT_EQ(nameAt("PRESS1", "Speed", 6), "D106") << "from the kept split";

    edit({"symbol", "Speed", "D200"});
    EXPECT_EQ(nameAt("PRESS1", "Speed", 5), "D205");
    EXPECT_EQ(nameAt("PRESS1", "Speed", 6), "D206");
    edit({"symbol", "Speed", "D100"});
    EXPECT_EQ(nameAt("PRESS1", "Speed", 5), "D105");

    edit({"node", "PRESS1", "PRESSX"});
    int32_t code = 0;
    nameAt("PRESS1", "Speed", 5, &code);
    EXPECT_EQ(code, kNoNodeName) << "the old node name is gone";
    EXPECT_EQ(nameAt("PRESSX", "Speed", 5), "D105");
    edit({"node", "PRESSX", "PRESS1"});
    nameAt("PRESSX", "Speed", 5, &code);
    EXPECT_EQ(code, kNoNodeName);
    EXPECT_EQ(nameAt("PRESS1", "Speed", 7), "D107");
}

TEST_F(KeptSplitTest, ADeviceSymbolAddedByAnotherProcessNamesItsDeviceAtTheNextCall) {
    EXPECT_EQ(nameAt("PRESS1", "D100", 5), "D105");
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    tolapi::DEVADRSTR address{};
    ASSERT_NE(EasyStrToDevAdrM(handle, "D105", &address, 16, kUnsignedWord), 0);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
    char text[32];
    std::snprintf(text, sizeof text, "~DEV#%04x%04x", address.devCode, address.address);

    edit({"add", "Valve", text});
    EXPECT_EQ(nameAt("PRESS1", "D100", 5), "Valve");
    EXPECT_EQ(nameAt("PRESS1", "D100", 6), "D106");
    edit({"delete", "Valve"});
    EXPECT_EQ(nameAt("PRESS1", "D100", 5), "D105");
}

// A backup alternates between its start (each chunk's name) and the chunk's first device (its
// values): every split kept is checked against the tables, not only the last one used.
TEST_F(KeptSplitTest, AlternatingStartsEachSeeAnEditMadeMeanwhile) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(nameAt("PRESS1", "Speed", 5), "D105");
        EXPECT_EQ(nameAt("PRESS1", "D10", 3), "D13");
    }
    edit({"symbol", "Speed", "D200"});
    EXPECT_EQ(nameAt("PRESS1", "D10", 4), "D14");
    EXPECT_EQ(nameAt("PRESS1", "Speed", 5), "D205") << "the split of Speed was kept from before the edit";
    edit({"symbol", "Speed", "D100"});
    EXPECT_EQ(nameAt("PRESS1", "D10", 4), "D14");
    EXPECT_EQ(nameAt("PRESS1", "Speed", 6), "D106");

    // More starts in turn than are kept: each still names its own devices.
    const char* starts[] = {"D10", "D20", "D30", "D40", "D50", "D60"};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(nameAt("PRESS1", starts[i], round), "D" + std::to_string(10 * (i + 1) + round));
}

TEST_F(KeptSplitTest, AnotherStartKindOrNodeIsSplitAfresh) {
    EXPECT_EQ(nameAt("PRESS1", "D10", 3), "D13");
    EXPECT_EQ(nameAt("PRESS1", "D20", 3), "D23");
    EXPECT_EQ(nameAt("RELAY2", "0020", 3), "23");
    EXPECT_EQ(nameAt("PRESS1", "D20", 3), "D23");
    char name[32] = {};
    ASSERT_EQ(AddDevName("PRESS1", "M10", name, sizeof name, 3, 1), 0);
    EXPECT_STREQ(name, "M13");
    // A failed split keeps nothing: the next call with good texts still names its device.
    EXPECT_NE(AddDevName("NOSUCH", "D20", name, sizeof name, 3, kUnsignedWord), 0);
    EXPECT_EQ(nameAt("PRESS1", "D20", 4), "D24");
}

}  // namespace
}  // namespace toleasy_test
