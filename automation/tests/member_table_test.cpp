// Objects declared with MemberTable: name resolution, kinds, named and optional arguments, raised
// errors and exceptions turned into errors.
#include "automation/member_table.h"
#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

namespace automation {
namespace {

// Checks that a MemberTable resolves names, binds arguments and reports errors, using Counter as
// the object under test. A call made by name finds its entry in the table, and the handler there
// reads its arguments from a Call and leaves its answer in the result. Counter's only state is its
// total, which starts at 0, and each test makes its own object, so the expected totals depend only
// on the calls within that test. The bad calls come from a table and must leave that total
// untouched.
class Counter : public DispatchObject<Counter> {
public:
    // Built once, on first use, and shared by all Counter objects. A leading "?" marks a parameter
    // as optional. Ids follow the order of declaration from 1, so a member put in front of Add or
    // Total would break the ids expected below.
    static const MemberTable<Counter>& memberTable() {
        static const auto table =
            MemberTable<Counter>("Test.Counter")
                .method("Add", {"amount", "?times"}, &Counter::add)
                .property(
                    "Total",
                    [](Counter& self, Call& call) {
                        call.result() = Variant(self.m_total);
                        return S_OK;
                    },
                    [](Counter& self, Call& call) { return call.putValue().toI4(&self.m_total); })
                .get("Name",
                     [](Counter&, Call& call) {
                         call.result() = Variant("counter");
                         return S_OK;
                     })
                .method(
                    "Fail", {},
                    [](Counter&, Call& call) { return call.raise("Counter", "went wrong", 9427); })
                .method(
                    "Throw", {},
                    [](Counter&, Call&) -> HRESULT { throw std::runtime_error("thrown inside"); })
                .method("Fill", {"data", "count"}, &Counter::fill)
                .method("Sum", {"a", "b", "c", "d", "e", "f", "g", "h", "?i", "?j"},
                        [](Counter&, Call& call) {
                            int32_t sum = 0;
                            for (size_t i = 0; i < call.count(); ++i) {
                                int32_t v = 0;
                                // Missing arguments and ones that do not convert to a number are
                                // left out of the sum instead of failing the call.
                                if (!call.isMissing(i) && SUCCEEDED(call.i4(i, &v))) sum += v;
                            }
                            call.result() = Variant(sum);
                            return S_OK;
                        });
        return table;
    }

    // Both arguments are converted before the total changes, so a call that fails to convert
    // leaves it as it was. Without `times` the amount is added once.
    HRESULT add(Call& call) {
        int32_t amount = 0, times = 1;
        if (HRESULT hr = call.i4(0, &amount); FAILED(hr)) return hr;
        if (!call.isMissing(1)) {
            if (HRESULT hr = call.i4(1, &times); FAILED(hr)) return hr;
        }
        m_total += amount * times;
        call.result() = Variant(m_total);
        return S_OK;
    }

    // The count is read before anything is written, so a count that does not convert leaves the
    // caller's variable alone. A count of 3 gives the elements 0, 10 and 20.
    HRESULT fill(Call& call) {
        int16_t count = 0;
        if (HRESULT hr = call.i2(1, &count); FAILED(hr)) return hr;
        SafeArray array;
        if (HRESULT hr =
                SafeArray::create(VarType::I2, {{0, static_cast<uint32_t>(count)}}, &array);
            FAILED(hr))
            return hr;
        for (int16_t i = 0; i < count; ++i) *array.at(i) = Variant(static_cast<int16_t>(i * 10));
        // Argument 0 was passed by reference, so assigning to it here replaces the caller's
        // variable.
        call.value(0) = Variant(std::move(array));
        return S_OK;
    }

    // Public so that the bad-call test can read it directly, without going through the property it
    // may be testing.
    int32_t m_total = 0;
};

TEST(MemberTable, ResolvesNamesWithoutCaseAndMissingOnesToMinusOne) {
    DispatchPtr object = makeObject<Counter>();
    EXPECT_EQ(object->GetIDOfName("add"), 1);
    EXPECT_EQ(object->GetIDOfName("TOTAL"), 2);
    EXPECT_EQ(object->GetIDOfName("Subtract"), DISPID_UNKNOWN);
    // The id lookup reports a missing name as DISPID_UNKNOWN, while a call by that name turns it
    // into DISP_E_UNKNOWNNAME.
    EXPECT_EQ(callMethod(object.get(), "Subtract", {}), DISP_E_UNKNOWNNAME);
}

// The total carries over from call to call: 5, then 5 + 2 * 3 = 11, then 11 + 1 * 4 = 15, then 15
// + 1 = 16. The text "2" is converted to a number on the way.
TEST(MemberTable, PassesPositionalNamedAndOptionalArguments) {
    DispatchPtr object = makeObject<Counter>();
    Variant result;
    EXPECT_EQ(callMethod(object.get(), "Add", {Variant(int16_t{5})}, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{5}));
    EXPECT_EQ(callMethod(object.get(), "Add", {Variant("2"), Variant(int32_t{3})}, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{11}));
    // The first list holds positional arguments and the second named ones. Here `amount` is filled
    // by position and `times` by name, in another case than declared.
    DispParams named{{Variant(1)}, {{"TIMES", Variant(4)}}};
    EXPECT_EQ(invokeByName(object.get(), "Add", DISPATCH_METHOD, named, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{15}));
    DispParams onlyNamed{{}, {{"amount", Variant(1)}}};
    EXPECT_EQ(invokeByName(object.get(), "add", DISPATCH_METHOD, onlyNamed, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{16}));
}

struct BadCall {
    const char* name;
    const char* member;
    uint16_t kind;
    DispParams params;
    HRESULT expected;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }
};

// Each row runs as a test of its own with a fresh Counter, so one failing row does not hide the
// others.
class MemberTableBadCalls : public ::testing::TestWithParam<BadCall> {};

TEST_P(MemberTableBadCalls, ReturnsTheCodeAndLeavesTheObjectAlone) {
    DispatchPtr object = makeObject<Counter>();
    DispParams params = GetParam().params;
    EXPECT_EQ(invokeByName(object.get(), GetParam().member, GetParam().kind, params, nullptr),
              GetParam().expected);
    // The cast holds because makeObject<Counter> made this object. A total of 0 shows that the
    // refused call changed nothing.
    EXPECT_EQ(static_cast<Counter*>(object.get())->m_total, 0);
}

// An argument passed as Variant::missing() counts as not given. Naming a parameter already filled
// by position gives the same code as an unknown name. A put on Name finds the member but no
// setter, hence DISP_E_MEMBERNOTFOUND and not an unknown name.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberTableBadCalls,
    ::testing::Values(
        BadCall{"RequiredMissing", "Add", DISPATCH_METHOD, {}, DISP_E_PARAMNOTOPTIONAL},
        BadCall{"RequiredPassedAsMissing",
                "Add",
                DISPATCH_METHOD,
                {{Variant::missing()}, {}},
                DISP_E_PARAMNOTOPTIONAL},
        BadCall{"TooMany",
                "Add",
                DISPATCH_METHOD,
                {{Variant(1), Variant(1), Variant(1)}, {}},
                DISP_E_BADPARAMCOUNT},
        BadCall{"UnknownNamed",
                "Add",
                DISPATCH_METHOD,
                {{Variant(1)}, {{"nope", Variant(1)}}},
                DISP_E_PARAMNOTFOUND},
        BadCall{"NamedTwice",
                "Add",
                DISPATCH_METHOD,
                {{Variant(1)}, {{"amount", Variant(1)}}},
                DISP_E_PARAMNOTFOUND},
        BadCall{"WrongType", "Add", DISPATCH_METHOD, {{Variant("x")}, {}}, DISP_E_TYPEMISMATCH},
        BadCall{"PutOnGetOnly",
                "Name",
                DISPATCH_PROPERTYPUT,
                {{Variant("x")}, {}},
                DISP_E_MEMBERNOTFOUND},
        BadCall{"PutWithoutValue", "Total", DISPATCH_PROPERTYPUT, {}, DISP_E_PARAMNOTOPTIONAL}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MemberTable, MembersWithManyParametersTakeNamedOnesToo) {
    DispatchPtr object = makeObject<Counter>();
    // The eight positional values add up to 36 and "J" brings the sum to 136. The ninth parameter
    // is skipped, so the handler must see it as missing even though a later one is present.
    DispParams params{{Variant(1), Variant(2), Variant(3), Variant(4), Variant(5), Variant(6),
                       Variant(7), Variant(8)},
                      {{"J", Variant(100)}}};
    Variant result;
    EXPECT_EQ(invokeByName(object.get(), "Sum", DISPATCH_METHOD, params, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{136}));
}

// The setter converts the text "12" with toI4, so the value reads back as a number.
TEST(MemberTable, PropertiesReadAndWrite) {
    DispatchPtr object = makeObject<Counter>();
    Variant result;
    EXPECT_EQ(putProperty(object.get(), "Total", Variant("12")), S_OK);
    EXPECT_EQ(getProperty(object.get(), "total", &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{12}));
}

// A raised error keeps the source and code its handler chose. A thrown exception has neither, so
// the source is the table's name, the code is E_FAIL and the description is the exception's text.
TEST(MemberTable, RaisedErrorsAndExceptionsArriveAsErrorInfo) {
    DispatchPtr object = makeObject<Counter>();
    ErrorInfo error;
    EXPECT_EQ(callMethod(object.get(), "Fail", {}, nullptr, &error), DISP_E_EXCEPTION);
    EXPECT_EQ(error.source, "Counter");
    EXPECT_EQ(error.description, "went wrong");
    EXPECT_EQ(error.code, 9427);
    // Cleared so that the second set of checks cannot pass on values left by the first call.
    error = {};
    EXPECT_EQ(callMethod(object.get(), "Throw", {}, nullptr, &error), DISP_E_EXCEPTION);
    EXPECT_EQ(error.source, "Test.Counter");
    EXPECT_EQ(error.description, "thrown inside");
    EXPECT_EQ(error.code, E_FAIL);
}

TEST(MemberTable, ArrayFilledThroughAReferenceReachesTheCaller) {
    DispatchPtr object = makeObject<Counter>();
    Variant data;
    EXPECT_EQ(callMethod(object.get(), "Fill", {Variant::byRef(data), Variant(int16_t{3})}), S_OK);
    ASSERT_TRUE(data.isArray());
    EXPECT_EQ(data.asArray()->elementType(), VarType::I2);
    EXPECT_EQ(*data.asArray()->at(2), Variant(int16_t{20}));
}

TEST(MemberTable, LastReleaseDeletesTheObject) {
    // Static because a local class cannot use automatic variables of the enclosing function.
    static int alive = 0;
    struct Tracked : DispatchObject<Tracked> {
        Tracked() { ++alive; }
        ~Tracked() override { --alive; }
        static const MemberTable<Tracked>& memberTable() {
            static const MemberTable<Tracked> table("Tracked");
            return table;
        }
    };
    {
        // Two pointers share one object. Resetting `a` must leave it alive for `b`, and the end of
        // the block releases the last reference, so the count is back at 0 only after the brace.
        DispatchPtr a = makeObject<Tracked>();
        DispatchPtr b = a;
        a.reset();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace automation
