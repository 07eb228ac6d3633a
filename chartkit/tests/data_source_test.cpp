// The data source's view group and field merging, its property look-ups and the refusals of its
// one-time read; the surface file of a database read back into a source.
#include "archive_test_support.h"
#include "view_test_support.h"

#include "testing/system_home.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace chartkit_test {
namespace {

TEST(DataSourceTest, TypeOneIsTheDefaultOfTheViewGroup) {
    // A hand-written view group without "2Type", and a table of one field.
    const std::string text =
        "<DataSourceType>\r\n"
        "</DataSourceType>\r\n"
        "<DataSourceTable>\r\n"
        "\t<FieldIDBase>7</FieldIDBase>\r\n"
        "</DataSourceTable>\r\n";
    TestSource source;
    ASSERT_EQ(loadBytes(Form::Text, text, [&](CPermancence* a) { return source.OnPermancence(a); }),
              0u);
    EXPECT_EQ(source.GetLgcType(), 1u);
    EXPECT_EQ(source.typeSets, 1) << "the loaded type goes through SetSourceType";
    EXPECT_EQ(source.GetTable().GetFieldIDBase(), 7u);

    for (DWORD type : {0u, 1u}) {
        TestSource saved;
        saved.SetSourceType(type);
        const std::string bytes =
            saveBytes(Form::Text, [&](CPermancence* a) { return saved.OnPermancence(a); });
        EXPECT_EQ(bytes.find("<Type>") != std::string::npos, type != 1) << type;
        TestSource loaded;
        loaded.SetSourceType(5);
        ASSERT_EQ(loadBytes(Form::Text, bytes, [&](CPermancence* a) { return loaded.OnPermancence(a); }),
                  0u);
        EXPECT_EQ(loaded.GetLgcType(), type);
    }
}

TEST(DataSourceTest, MergeMarksAnEqualFieldAndAddsANewOneWithTheSourcesProperties) {
    TestSource source;
    source.GetTable().SetDataSource(&source);
    CGDBField* existing = source.addItem("PRESS1", "D10", 3, 1);
    existing->SetFlags(0);
    CGDBField same(kFieldTypeItem, 0);
    same.AddFieldPropretys(kTestProperties);
    same.AddFieldProprety(kPropItemName, "D10");
    same.AddFieldProprety(kPropNodeName, "PRESS1");
    same.AddFieldProprety(kPropDeviceName, "D10");
    same.AddNewDeviceData(3, 1, nullptr);
    const DWORD before = source.GetTable().GetFieldCount();
    ASSERT_EQ(source.GetTable().DataSourceMarge(&same, 0), 0u);
    EXPECT_EQ(source.GetTable().GetFieldCount(), before);
    EXPECT_EQ(existing->GetFlags() & kFieldFlagInUse, kFieldFlagInUse);
    EXPECT_EQ(source.initialised, 0);

    CGDBField fresh(kFieldTypeItem, 0);
    fresh.AddFieldProprety(kPropItemName, "Speed");
    fresh.AddFieldProprety(kPropNodeName, "RELAY2");
    fresh.AddFieldProprety(kPropDeviceName, "0012");
    fresh.AddNewDeviceData(6, 2, nullptr);
    fresh.AddFieldProprety(kPropError, DWORD{9353});
    ASSERT_EQ(source.GetTable().DataSourceMarge(&fresh, 3), 0u);
    ASSERT_EQ(source.GetTable().GetFieldCount(), before + 1);
    CGDBField* added = source.GetTable().GetField(before);
    EXPECT_EQ(source.initialised, 1) << "the source gave the new field its property set";
    EXPECT_EQ(added->GetFlags() & kFieldFlagInUse, kFieldFlagInUse);
    EXPECT_EQ(added->GetPropertyItemName(), "Speed");
    EXPECT_EQ(added->GetPropertyNodeName(), "RELAY2");
    EXPECT_EQ(added->GetPropertyDeviceName(), "0012");
    EXPECT_EQ(added->GetPropertyDeviceDataType(), 6);
    EXPECT_EQ(added->GetDeviceCount(), 2);
    EXPECT_EQ(added->GetErrorCode(), 9353u);
    EXPECT_EQ(added->GetPropertyStatus(), 3u);
    EXPECT_EQ(added->GetUpperLimitValue(), 100.0) << "from the source's property set";
}

TEST(DataSourceTest, AbsolutePropertiesFollowTheSourcesIds) {
    TestSource source;
    CGDBField* field = source.addItem("PRESS1", "D10", 3, 1);
    CGDBProperty* name = source.GetAbsFieldProperty(field, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetID(), kPropItemName);
    EXPECT_EQ(source.GetAbsFieldProperty(field, 2), nullptr) << "id 0";
    EXPECT_EQ(source.GetAbsFieldProperty(field, 9), nullptr);
    CGDBProperty* made = nullptr;
    ASSERT_EQ(CGDBProperty::NewFieldProprety(kPropUpperLimit, made), 0u);
    const std::string alias = made->GetAlias(0);
    delete made;
    const char* text = source.GetAbsFieldPropertyAilas(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(alias, text) << "the class's constant name, valid after its property is gone";
    EXPECT_EQ(source.GetAbsFieldPropertyAilas(2), nullptr);
}

TEST(DataSourceTest, OneTimeReadReadsNothingWithoutConnectionWhileBusyOrOfTypeZero) {
    TestSource source;
    source.SetSourceType(1);
    source.addItem("PRESS1", "D10", 3, 1);
    CDSHndle none;
    EXPECT_EQ(source.OneTimeRead(&none, false), 1u);
    EXPECT_EQ(source.OneTimeRead(nullptr, false), 1u);
    CDSHndle busy;
    busy.server = 77;
    busy.busy = 1;
    EXPECT_EQ(source.OneTimeRead(&busy, false), 1u);
    EXPECT_EQ(busy.busy, 1);
    source.SetSourceType(0);
    busy.busy = 0;
    EXPECT_EQ(source.OneTimeRead(&busy, false), 1u);
}

TEST(DataSourceTest, AnOpenDataEditRefusesTheDestroyWithItsMessage) {
    std::vector<std::string> shown;
    auto previous = platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return platform::IDOK;
    });
    TestSource source;
    EXPECT_TRUE(source.OnIsDestroyTallyScope());
    source.SetDataEditOpen(true);
    EXPECT_FALSE(source.OnIsDestroyTallyScope());
    platform::setMessageBoxPresenter(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Program cannot quit due to data edit dialog being open. Please close the edit "
              "dialog box.");
}

TEST(DataSourceTest, DataEditWindowResultsByMode) {
    TestSource source;
    std::vector<bool> modes;
    int end = platform::IDOK;
    SetDataSourceWindowHook([&](CDataSource& s, const std::string& title, bool modal) {
        EXPECT_EQ(&s, &source);
        EXPECT_EQ(title, "") << "no framework with database access";
        modes.push_back(modal);
        return end;
    });
    EXPECT_EQ(source.OnShowSourceWindow(1), 0u);
    end = platform::IDCANCEL;
    EXPECT_EQ(source.OnShowSourceWindow(1), 1u);
    end = platform::IDOK;
    EXPECT_EQ(source.OnShowSourceWindow(0), 1u) << "a modeless window answers 1";
    SetDataSourceWindowHook(nullptr);
    EXPECT_EQ(modes, (std::vector<bool>{true, true, false}));
}

class SurfaceFileTest : public testing_support::SystemHomeTest {};

TEST_F(SurfaceFileTest, TheSurfaceBesideTheDatabaseLoadsIntoTheSource) {
    const std::filesystem::path folder = home() / "data";
    std::filesystem::create_directories(folder);
    // A hand-written surface file: one field of the engine, status 0.
    std::ofstream(folder / "line.#SR", std::ios::binary)
        << std::string(readFile(std::string(CHARTKIT_TEST_DATA_DIR) + "/text/surface.#SR"));
    TestSource source;
    ASSERT_EQ(source.GetTable().LoadSurfaceToDataSource((folder / "line.#DB").string().c_str(),
                                                        &source),
              0u);
    ASSERT_EQ(source.GetTable().GetFieldCount(), 1u);
    CGDBField* field = source.GetTable().GetField(0);
    EXPECT_EQ(field->GetPropertyNodeName(), "PRESS1");
    EXPECT_EQ(field->GetPropertyDeviceName(), "D100");
    EXPECT_EQ(field->GetPropertyDeviceDataType(), 3);
    EXPECT_EQ(field->GetPropertyStatus(), 3u) << "merged from a surface";
    EXPECT_EQ(source.initialised, 1);
    EXPECT_EQ(source.GetTable().LoadSurfaceToDataSource((folder / "none.#DB").string().c_str(),
                                                        &source),
              9569u);
    std::ofstream(folder / "bad.#SR") << "  <FILE:SIGN>Tollan_DataBase</FILE:SIGN>\r\n";
    EXPECT_EQ(source.GetTable().LoadSurfaceToDataSource((folder / "bad.#DB").string().c_str(),
                                                        &source),
              9575u);
}

}  // namespace
}  // namespace chartkit_test
