// The built module: it registers "TolExRpt.ActionContent" and the object it makes answers by
// member name, as the data server creates it.
#include "report_fixture.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

namespace {

using report_test::ReportTest;

TEST_F(ReportTest, ModuleRegistersAndMakesTheActionObject) {
    platform::HMODULE module = platform::LoadLibrary(REPORT_MODULE_LIBRARY);
    ASSERT_NE(module, nullptr) << platform::lastLoaderError();
    // The lookup gives an untyped pointer, so this cast must match the exported function's
    // signature; the compiler can't check it.
    auto reg = reinterpret_cast<automation::HRESULT (*)()>(
        platform::GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    // Registration has to come before the creation below, which finds the class by its registered
    // name.
    ASSERT_EQ(reg(), automation::S_OK);

    automation::DispatchPtr action;
    automation::ErrorInfo error;
    ASSERT_EQ(automation::createObject("TolExRpt.ActionContent", &action, &error), automation::S_OK)
        << error.description;
    automation::Variant kind;
    ASSERT_EQ(automation::getProperty(action.get(), "DefaultAppKind", &kind), automation::S_OK);
    int16_t value = 0;
    // The conversion's result is not checked here: value starts at 0, so a conversion that leaves
    // it alone fails the comparison with 12.
    kind.toI2(&value);
    EXPECT_EQ(value, 12);
    // Only the names are resolved and nothing is invoked, so the check runs no action.
    for (const char* member : {"Parameter", "InitAction", "WriteAction", "ReadAction",
                               "ShowAction", "DeleteAction"})
        EXPECT_NE(action->GetIDOfName(member), automation::DISPID_UNKNOWN) << member;
}

}  // namespace
