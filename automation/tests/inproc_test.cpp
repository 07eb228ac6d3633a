// In-process classes: registration through the module's own entry points, creation by ProgID,
// calls of required and optional members, and every way a registered library can be wrong.
#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/local_server.h"
#include "automation/safe_array.h"

#include "platform/registry.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>

namespace automation {
namespace {

using testing_support::SystemHomeTest;

// Exercises in-process classes from registration to member calls, and the codes given when a step
// fails. InprocTest registers the test module before each test, and its tests then create objects
// by ProgID and call members by name. BadRegistryEntry leaves that registration out and writes the
// registry values itself from a table row, so that a broken entry can reach createObject. The
// command line test at the end needs no fixture.
class InprocTest : public SystemHomeTest {
protected:
    // The base fixture is set up first, since registration writes to the registry. A failed
    // assertion here makes gtest skip the test body.
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(registerServerLibrary(AUTOMATION_TEST_MODULE), S_OK);
    }

    // ASSERT cannot be used in a function that returns a value, so a failed creation is recorded
    // and the pointer is still returned. A test that must stop on null has to assert the pointer
    // itself.
    DispatchPtr create() {
        DispatchPtr object;
        EXPECT_EQ(createObject("AutoTest.ActionContent", &object), S_OK);
        return object;
    }
};

TEST_F(InprocTest, RegistrationWritesTheModulePathAndUnregistrationRemovesIt) {
    ClassEntry entry;
    // Asked for in lower case on purpose: ProgIDs are found without regard to case.
    ASSERT_EQ(lookupClass("autotest.actioncontent", &entry), S_OK);
    EXPECT_EQ(entry.kind, ServerKind::InProcess);
    // The stored path is the canonical one, so the configured path must be resolved the same way
    // before comparing.
    EXPECT_EQ(entry.path, std::filesystem::canonical(AUTOMATION_TEST_MODULE).string());
    EXPECT_EQ(entry.factoryEntry, "DllCreateObject");
    EXPECT_EQ(entry.clsid, "{6F1D2A10-5B7C-4E21-9A3D-0C1E2F3A4B5C}");

    ASSERT_EQ(unregisterServerLibrary(AUTOMATION_TEST_MODULE), S_OK);
    DispatchPtr object;
    EXPECT_EQ(createObject("AutoTest.ActionContent", &object), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(object);
    EXPECT_EQ(lookupClass("AutoTest.Nothing", &entry), REGDB_E_CLASSNOTREG);
    // Removing a class that is already gone gives S_FALSE, which is a success code, not an error.
    EXPECT_EQ(unregisterClass("AutoTest.ActionContent"), S_FALSE);
}

TEST_F(InprocTest, RequiredMembersResolveAndMissingOnesGiveMinusOne) {
    DispatchPtr object = create();
    ASSERT_TRUE(object);
    for (const char* member :
         {"ParameterSheet", "Parameter", "DefaultAppKind", "initaction", "READACTION"}) {
        EXPECT_GT(object->GetIDOfName(member), 0) << member;
    }
    // ParameterSheet2 and ReadActionPtr begin with the names of real members, so these cases show
    // that a name must match in full. The empty name is unknown as well.
    for (const char* member :
         {"ParameterSheet2", "ShowAction", "DeleteAction", "ReadActionPtr", ""}) {
        EXPECT_EQ(object->GetIDOfName(member), DISPID_UNKNOWN) << member;
    }
}

TEST_F(InprocTest, ByReferenceTextAndOptionalArgumentsReachTheCaller) {
    DispatchPtr object = create();
    Variant newParameter;
    Variant result;
    // The callee's text comes back through the reference into `newParameter`, while `result`
    // receives the return value.
    ASSERT_EQ(callMethod(object.get(), "ParameterSheet",
                         {Variant("old"), Variant::byRef(newParameter)}, &result),
              S_OK);
    EXPECT_EQ(result, Variant(int32_t{1}));
    EXPECT_EQ(newParameter, Variant("new:old"));

    // Parameter is set first because InitAction's result begins with it. Leaving out the second
    // argument gives "P/unnamed", and passing "ACT1" gives "P/ACT1".
    ASSERT_EQ(putProperty(object.get(), "Parameter", Variant("P")), S_OK);
    ASSERT_EQ(callMethod(object.get(), "InitAction", {Variant(int32_t{7})}, &result), S_OK);
    EXPECT_EQ(result, Variant("P/unnamed"));
    ASSERT_EQ(
        callMethod(object.get(), "InitAction", {Variant(int32_t{7}), Variant("ACT1")}, &result),
        S_OK);
    EXPECT_EQ(result, Variant("P/ACT1"));
    ASSERT_EQ(getProperty(object.get(), "DefaultAppKind", &result), S_OK);
    EXPECT_EQ(result, Variant(int16_t{12}));
}

TEST_F(InprocTest, ArrayFilledByTheCalleeIsSeenByTheCaller) {
    DispatchPtr object = create();
    Variant data;
    Variant result;
    // `data` starts out empty and becomes an array through the reference. With 4 as the last
    // argument its bounds are 0 to 3, so at(3) finds 302 and at(4), one past the end, gives null.
    ASSERT_EQ(callMethod(object.get(), "ReadAction",
                         {Variant("NODE1"), Variant(int16_t{2}), Variant::byRef(data),
                          Variant(int16_t{4})},
                         &result),
              S_OK);
    ASSERT_TRUE(data.isArray());
    const SafeArray& array = *data.asArray();
    EXPECT_EQ(array.elementType(), VarType::I2);
    EXPECT_EQ(array.lowerBound(0), 0);
    EXPECT_EQ(array.upperBound(0), 3);
    EXPECT_EQ(*array.at(3), Variant(int16_t{302}));
    EXPECT_EQ(array.at(4), nullptr);
}

// The call itself returns DISP_E_EXCEPTION; the member's own code, 9427, is found only in
// ErrorInfo.
TEST_F(InprocTest, RaisedErrorArrivesWithSourceDescriptionAndCode) {
    DispatchPtr object = create();
    ErrorInfo error;
    Variant data = Variant(int16_t{1});
    EXPECT_EQ(callMethod(object.get(), "WriteAction",
                         {Variant("NODE1"), Variant(int16_t{2}), Variant::byRef(data),
                          Variant(int16_t{1})},
                         nullptr, &error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(error.source, "AutoTest");
    EXPECT_EQ(error.description, "write refused");
    EXPECT_EQ(error.code, 9427);
}

// Registry entries that lead nowhere sound: each gives its code and nothing crashes.
struct BadEntry {
    const char* name;
    // A third marker, "@module", stands for the working test module, so its rows fail only after
    // the library has loaded.
    std::string path;  // written as the library path; "@text" makes a text file, "@foreign" the
                       // foreign library
    std::string factory;
    HRESULT expected;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.name; }
};

class BadRegistryEntry : public SystemHomeTest, public ::testing::WithParamInterface<BadEntry> {};

// The markers are replaced here and not in the table, because home() belongs to the running
// fixture.
TEST_P(BadRegistryEntry, GivesAClearCode) {
    std::string path = GetParam().path;
    if (path == "@text") {
        path = (home() / "not-a-library.so").string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader opens the file.
        std::ofstream(path) << "plain text, not a library\n";
    } else if (path == "@foreign") {
        path = AUTOMATION_FOREIGN_MODULE;
    } else if (path == "@module") {
        path = AUTOMATION_TEST_MODULE;
    }
    const std::string clsid = "{11111111-2222-3333-4444-555555555555}";
    // Lookup goes from ProgID to CLSID and from there to the library path and factory name. All
    // three writes must succeed, or the expected code could come from a missing key instead of the
    // fault under test.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CLASSES_ROOT, "Bad.Class\\CLSID", "", clsid),
              0);
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CLASSES_ROOT,
                                       "CLSID\\" + clsid + "\\InprocServer32", "", path),
              0);
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CLASSES_ROOT,
                                       "CLSID\\" + clsid + "\\InprocServer32", "Factory",
                                       GetParam().factory),
              0);
    DispatchPtr object;
    EXPECT_EQ(createObject("Bad.Class", &object), GetParam().expected);
    EXPECT_FALSE(object);
}

// The codes tell how far creation got. A relative path counts as not registered, a file that
// cannot be loaded gives CO_E_DLLNOTFOUND, a loaded library without the needed exports gives
// CO_E_ERRORINDLL, and a factory that makes no object gives CO_E_CLASS_CREATE_FAILED.
INSTANTIATE_TEST_SUITE_P(
    Table, BadRegistryEntry,
    ::testing::Values(BadEntry{"MissingLibrary", "/nonexistent/corvane/module.so",
                               "DllCreateObject", CO_E_DLLNOTFOUND},
                      BadEntry{"TextFile", "@text", "DllCreateObject", CO_E_DLLNOTFOUND},
                      BadEntry{"ForeignLibrary", "@foreign", "DllCreateObject", CO_E_ERRORINDLL},
                      BadEntry{"RelativePath", "module.so", "DllCreateObject", REGDB_E_CLASSNOTREG},
                      BadEntry{"NoSuchFactory", "@module", "NoSuchEntry", CO_E_ERRORINDLL},
                      BadEntry{"ClassUnknownToModule", "@module", "DllCreateObject",
                               CO_E_CLASS_CREATE_FAILED}),
    [](const auto& test) { return std::string(test.param.name); });

// Both ProgIDs are registered by SetUp, so the failure comes from the factory and the error names
// the ProgID as its source. A ProgID that was never registered fails earlier, with a different
// code.
TEST_F(InprocTest, FactoryThatFailsOrThrowsGivesFactoryFailed) {
    for (const char* progId : {"AutoTest.Nothing", "AutoTest.Throwing"}) {
        DispatchPtr object;
        ErrorInfo error;
        EXPECT_EQ(createObject(progId, &object, &error), CO_E_CLASS_CREATE_FAILED) << progId;
        EXPECT_FALSE(object);
        EXPECT_EQ(error.source, progId);
    }
    DispatchPtr object;
    EXPECT_EQ(createObject("Never.Registered", &object), REGDB_E_CLASSNOTREG);
}

TEST_F(InprocTest, RegisteringSomethingThatIsNoModuleFails) {
    EXPECT_EQ(registerServerLibrary(AUTOMATION_FOREIGN_MODULE), CO_E_ERRORINDLL);
    EXPECT_EQ(registerServerLibrary("/nonexistent/corvane/module.so"), CO_E_DLLNOTFOUND);
    EXPECT_EQ(registerInprocClass("Some.Class", "{x}", "relative/lib.so"), E_INVALIDARG);
    // A backslash separates registry keys, so a ProgID containing one would name a nested key; it
    // is refused even though the path is absolute.
    EXPECT_EQ(registerInprocClass("Some\\Class", "{x}", "/abs/lib.so"), E_INVALIDARG);
}

TEST(ServerCommandLine, SwitchesAreReadWithoutCaseAndEitherMark) {
    struct Case {
        std::vector<const char*> argv;
        ServerStart expected;
    };
    const Case cases[] = {
        {{"prog"}, ServerStart::Normal},
        {{"prog", "project.npj", "N"}, ServerStart::Normal},
        {{"prog", "/Automation"}, ServerStart::Automation},
        {{"prog", "-automation"}, ServerStart::Automation},
        {{"prog", "/Embedding"}, ServerStart::Automation},
        {{"prog", "Automation"}, ServerStart::Normal},  // without a switch mark it is a file name
    };
    for (const auto& c : cases) {
        // The vector has no null after its last entry, so argc alone marks the end of the
        // arguments.
        EXPECT_EQ(
            handleServerCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), "X.Y", "{1}"),
            c.expected)
            << c.argv.back();
    }
}

}  // namespace
}  // namespace automation
