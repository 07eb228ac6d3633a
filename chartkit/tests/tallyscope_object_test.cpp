// The view plug-in bases: what the defaults do and what copying carries.
#include "chartkit/tallyscope_object.h"

#include <gtest/gtest.h>

namespace {

using chartkit::CPermancence;
using platform::DWORD;
using platform::HWND;

// The smallest concrete framework: the overrides return fixed values or do nothing, except
// OnAttach2, which stores the view.
class Framework : public chartkit::CTallyScopeFramework {
public:
    DWORD OnPermancence(CPermancence*) override { return 0; }
    DWORD OnPermancence1(CPermancence*) override { return 0; }
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScope() override {}
    // m_view is inherited, so the view set here is what GetTallyScope returns in the copy test.
    DWORD OnAttach2(chartkit::STallyScope* view, HWND, bool) override {
        m_view = view;
        return 0;
    }
    void OnDestroyTallyScopeReady() override {}
    HWND GetTallyScopeHandle() override { return 0; }
    bool IsMajorFunctionStarted() override { return false; }
    void SetModify() override {}
};

// OnAttach is deliberately not overridden, so the tests reach the base's default. The destructor
// reports through a flag owned by the test, which must outlive the object.
class Calculator : public chartkit::CTallyScopeCalculator {
public:
    explicit Calculator(bool* deleted) : m_deleted(deleted) {}
    ~Calculator() override { *m_deleted = true; }
    DWORD OnPermancence(CPermancence*) override { return 0; }
    DWORD OnPermancence1(CPermancence*) override { return 0; }
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScope() override {}

private:
    bool* m_deleted;
};

// Turns a number into a pointer that is only stored and compared; there is no object behind it, so
// it must not be dereferenced.
chartkit::STallyScope* fakeView(uintptr_t n) {
    return reinterpret_cast<chartkit::STallyScope*>(n);
}

TEST(TallyScopeObjectTest, DefaultAttachRemembersTheViewAndSucceeds) {
    bool deleted = false;
    Calculator calculator(&deleted);
    EXPECT_EQ(calculator.GetTallyScope(), nullptr) << "no view before attaching";
    chartkit::CTallyScopeObject& base = calculator;
    EXPECT_EQ(base.OnAttach(fakeView(0x40), 77), 0u);
    EXPECT_EQ(calculator.GetTallyScope(), fakeView(0x40));
}

TEST(TallyScopeObjectTest, FrameworkStartsIdleAndCopiesCarryTheViewAndState) {
    Framework framework;
    EXPECT_EQ(framework.m_destroyState, chartkit::CTallyScopeFramework::kDestroyIdle);
    // The view and the state are both moved off their starting values, so a copy that failed to
    // carry them would show.
    framework.OnAttach2(fakeView(0x80), 1, true);
    framework.m_destroyState = chartkit::CTallyScopeFramework::kDestroyDeferred;

    Framework copy(framework);
    EXPECT_EQ(copy.GetTallyScope(), fakeView(0x80));
    EXPECT_EQ(copy.m_destroyState, chartkit::CTallyScopeFramework::kDestroyDeferred);

    // Constructed first and assigned on its own line, so this exercises operator= and not the copy
    // constructor used above.
    Framework assigned;
    assigned = framework;
    EXPECT_EQ(assigned.GetTallyScope(), fakeView(0x80));
    EXPECT_EQ(assigned.m_destroyState, chartkit::CTallyScopeFramework::kDestroyDeferred);
}

TEST(TallyScopeObjectTest, DeletingThroughTheBaseRunsTheDerivedDestructor) {
    bool deleted = false;
    chartkit::CTallyScopeObject* object = new Calculator(&deleted);
    // The flag turns true only if the base destructor is virtual and the call reaches ~Calculator.
    delete object;
    EXPECT_TRUE(deleted);
}

}  // namespace
