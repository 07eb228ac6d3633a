// Views made through the test view program's factories: call orders of the wizard and of a view
// file, start blocks, the view file's head group and defaults, the destroy protocol, and every
// way a creation can fail, each leaving nothing behind.
#include "view_fixture.h"

#include "chartkit/permancence_stream.h"
#include "chartkit/system_error_codes.h"
#include "chartkit/tallyscope_object.h"
#include "chartkit/text_permancence.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using namespace tallyscope;
using chartkit::CTallyScopeFramework;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Drives views through their whole life with the public start, save, load and destroy functions.
// The test view program notes each callback in a shared control block, whose switches also make
// chosen steps fail, refuse or report busy. A typical test sets the switches, clears the call
// list, makes one call and compares the list, the return code and the view record. Views must be
// destroyed before a test ends, because the fixture's TearDown expects no live objects.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end. If nothing
// matches, the text stays as it was, without an error.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

class ViewLifecycleTest : public tallyscope_test::ViewFixture {};

TEST_F(ViewLifecycleTest, WizardStartBindsTsfFactoriesAndCallsInOrder) {
    const auto head = installedHead();
    const std::string block = startBlock(8, 8);
    STallyScope* view = nullptr;
    ASSERT_EQ(ts_WizardStart(&view, &head, 4321, block.data()), 0u);
    ASSERT_NE(view, nullptr);
    // All three objects exist before the first attach. The source is attached and runs its wizard
    // before the calculator and the framework are attached, and SetModify comes last, for a new
    // view. With no ClassName in the head, the factories with the tsf_ prefix are used.
    EXPECT_THAT(m_control->calls,
                ElementsAre("tsf_:F.create", "tsf_:S.create", "tsf_:C.create", "tsf_:S.OnAttach",
                            "tsf_:S.OnInputWizard", "tsf_:C.OnAttach", "tsf_:F.OnAttach2(new)",
                            "tsf_:F.SetModify"));
    EXPECT_EQ(std::memcmp(&view->head, &head, sizeof head), 0);
    EXPECT_EQ(view->parent, 4321u);
    // A view from the wizard has no file until it is saved.
    EXPECT_STREQ(view->path, "");
    EXPECT_EQ(view->source->GetTallyScope(), view);
    EXPECT_EQ(view->calculator->GetTallyScope(), view);
    EXPECT_EQ(view->framework->GetTallyScope(), view);
    EXPECT_EQ(ts_GetTallyScopeFromKey(view->key), view);

    m_control->calls.clear();
    // Copied first, because the record is gone once the destroy succeeds.
    const DWORD key = view->key;
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
    // First the questions to calculator, source and framework, then the check for a running major
    // function, and just after both the notices, again in the order calculator, source, framework.
    // Nothing is told of its end before all have agreed.
    EXPECT_THAT(m_control->calls,
                ElementsAre("tsf_:C.OnIsDestroyTallyScope", "tsf_:S.OnIsDestroyTallyScope",
                            "tsf_:F.OnIsDestroyTallyScope", "tsf_:F.IsMajorFunctionStarted",
                            "tsf_:F.OnDestroyTallyScopeReady", "tsf_:C.OnDestroyTallyScope",
                            "tsf_:S.OnDestroyTallyScope", "tsf_:F.OnDestroyTallyScope"));
    EXPECT_EQ(ts_GetTallyScopeFromKey(key), nullptr);

    STallyScope* next = wizardView();
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->key, key) << "keys are never given again";
    EXPECT_EQ(ts_DestroyTallyScope(next), kDestroyDone);
}

TEST_F(ViewLifecycleTest, AClassNameSelectsItsOwnFactories) {
    STallyScope* view = wizardView("Alt");
    ASSERT_NE(view, nullptr);
    // The order was checked above, so here it is enough that the three Alt factories ran; the loop
    // below then shows that no call fell back to the tsf_ ones.
    EXPECT_THAT(m_control->calls,
                ::testing::IsSupersetOf({"Alt:F.create", "Alt:S.create", "Alt:C.create"}));
    for (const std::string& call : m_control->calls) EXPECT_THAT(call, Not(HasSubstr("tsf_")));
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

TEST_F(ViewLifecycleTest, StartBlocksAreCutTo68BytesWithTheLengthCopied) {
    const auto head = installedHead();
    // A length of 100 is stored as 68, and bytes 4 to 67 are copied. With 12, bytes 4 to 11 are
    // copied and the rest stay 0. With 0 the whole block stays 0. The source block is 100 bytes in
    // each case, so no length reaches past its end.
    const struct {
        uint32_t length;
        uint32_t stored;
    } cases[] = {{100, 68}, {12, 12}, {68, 68}, {0, 0}};
    for (const auto& c : cases) {
        const std::string block = startBlock(c.length, 100);
        STallyScope* view = nullptr;
        ASSERT_EQ(ts_WizardStart(&view, &head, 0, block.data()), 0u);
        uint32_t stored = 0;
        // The length word is the first four bytes of a byte array, so it is copied out rather than
        // read through a cast pointer.
        std::memcpy(&stored, view->startBlock, sizeof stored);
        EXPECT_EQ(stored, c.stored) << c.length;
        for (size_t i = 4; i < kStartBlockSize; ++i) {
            // Byte i of the source holds i - 3, which is not 0 anywhere from 4 to 67, so a byte
            // left out or copied too many is noticed.
            const char expected = i < c.stored ? block[i] : '\0';
            EXPECT_EQ(static_cast<char>(view->startBlock[i]), expected) << c.length << " at " << i;
        }
        EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
    }
}

TEST_F(ViewLifecycleTest, AFailingFactoryOrStepLeavesNoViewAndNoObjects) {
    const auto head = installedHead();
    // Each case names the switch that makes one step fail and the call that must be the last step
    // of the creation. The cases follow the order of a normal start, from the first factory to the
    // framework's attach.
    const struct {
        const char* what;
        void (*arrange)(testview::Control&);
        const char* lastCall;
    } cases[] = {
        {"framework factory", [](testview::Control& c) { c.failFactory = 1; }, "tsf_:F.create"},
        {"source factory", [](testview::Control& c) { c.failFactory = 2; }, "tsf_:S.create"},
        {"calculator factory", [](testview::Control& c) { c.failFactory = 3; }, "tsf_:C.create"},
        {"source attach", [](testview::Control& c) { c.sourceAttachResult = testview::kFailure; },
         "tsf_:S.OnAttach"},
        {"wizard cancelled", [](testview::Control& c) { c.wizardResult = testview::kFailure; },
         "tsf_:S.OnInputWizard"},
        {"calculator attach",
         [](testview::Control& c) { c.calculatorAttachResult = testview::kFailure; },
         "tsf_:C.OnAttach"},
        {"framework attach",
         [](testview::Control& c) { c.frameworkAttachResult = testview::kFailure; },
         "tsf_:F.OnAttach2(new)"},
    };
    for (bool refusing : {false, true}) {
        for (const auto& c : cases) {
            *m_control = testview::Control{};
            c.arrange(*m_control);
            // A creation that fails goes at once, even when its objects would refuse or are busy.
            m_control->refuseCalculator = refusing;
            // On an open view these two switches would make a destroy refused or deferred. The
            // clean-up after a failed creation must not heed them, or half-made objects would stay
            // alive.
            m_control->majorFunction = refusing;
            // A pointer that is not null, so the check below proves that a failed start clears the
            // caller's variable.
            STallyScope* view = reinterpret_cast<STallyScope*>(0x1);
            EXPECT_EQ(ts_WizardStart(&view, &head, 0, nullptr), testview::kFailure) << c.what;
            EXPECT_EQ(view, nullptr) << c.what;
            EXPECT_EQ(m_control->liveObjects, 0) << c.what << (refusing ? " (refusing)" : "");
            const auto& calls = m_control->calls;
            const auto last = std::find(calls.begin(), calls.end(), std::string(c.lastCall));
            ASSERT_NE(last, calls.end()) << c.what;
            // Calls of the clean-up may follow the failed step, so the rest of the list need not
            // be empty; it just must not hold another attach or SetModify.
            for (auto after = last + 1; after != calls.end(); ++after) {
                EXPECT_THAT(*after, Not(HasSubstr("Attach")))
                    << c.what << ": nothing runs after it";
                EXPECT_THAT(*after, Not(HasSubstr("SetModify"))) << c.what;
            }
        }
    }
}

TEST_F(ViewLifecycleTest, AMissingFactoryIs9561AndNothingStays) {
    // The source factory has already run when the missing one is found, so there are objects to
    // take back; TearDown checks that none is left.
    const auto head = installedHead("NoCalc");
    STallyScope* view = nullptr;
    EXPECT_EQ(ts_WizardStart(&view, &head, 0, nullptr), kErrorFactoryMissing);
    EXPECT_EQ(view, nullptr);
    EXPECT_THAT(m_control->calls, ::testing::Contains("NoCalc:S.create"));
}

// The name in the head is matched against the installed programs before anything is loaded.
// "../install/TestView.so" leads from the host folder to the very file that is installed and is
// still refused, because the name decides and not the file it reaches.
TEST_F(ViewLifecycleTest, OnlyAnInstalledPlainLibraryNameIsLoaded) {
    for (const char* name :
         {"Other.so", "../install/TestView.so", "/tmp/TestView.so", "", ".", "sub\\TestView.so"}) {
        auto head = installedHead();
        // strncpy fills the rest of the copied range with zeros, so nothing of the old name
        // remains: the empty name really gives an empty field.
        std::strncpy(head.DLLName, name, sizeof head.DLLName - 1);
        STallyScope* view = nullptr;
        EXPECT_EQ(ts_WizardStart(&view, &head, 0, nullptr), kErrorProgramNotLoaded) << name;
        EXPECT_EQ(view, nullptr);
        EXPECT_TRUE(m_control->calls.empty()) << name << ": no factory of any library ran";
    }
}

TEST_F(ViewLifecycleTest, SavedViewLoadsWithTheFileOrderAndNoWizard) {
    auto head = installedHead();
    head.MajorNo = 1;  // the program file has none: 0, which is no default and would be written
    head.MinorNo = 3;
    STallyScope* saved = nullptr;
    ASSERT_EQ(ts_WizardStart(&saved, &head, 0, nullptr), 0u);
    // The test view's objects save this number; it is set back to 0 before loading, so the 5 found
    // afterwards can only have come from the file.
    m_control->savedValue = 5;
    const std::filesystem::path file = home() / "trend.#TS";
    m_control->calls.clear();
    ASSERT_EQ(ts_Permanence(saved, file.c_str(), 1), 0u);
    EXPECT_STREQ(saved->path, file.c_str());
    // The framework is called twice, before and after the source and the calculator. Loading must
    // use the same order, since the objects read back in turn what they wrote.
    EXPECT_THAT(m_control->calls, ElementsAre("tsf_:F.OnPermancence", "tsf_:S.OnPermancence",
                                              "tsf_:C.OnPermancence", "tsf_:F.OnPermancence1"));
    const std::string tooLong = (home() / std::string(300, 'v')).string();
    EXPECT_EQ(ts_Permanence(saved, tooLong.c_str(), 1), chartkit::kErrorFileOpen)
        << "a path longer than the record holds is refused, not cut";
    // The refused save leaves the path of the last good save in the record.
    EXPECT_STREQ(saved->path, file.c_str());
    EXPECT_EQ(ts_DestroyTallyScope(saved), kDestroyDone);

    const std::string text = readText(file);
    EXPECT_THAT(text, HasSubstr("Tollan_TallyScope"));
    EXPECT_THAT(text, HasSubstr("<TallyScopeProgramHead>"));
    EXPECT_THAT(text, HasSubstr("<ProgramName>TestView.so</ProgramName>"));
    // The tag carries a blank after its name, in the closing tag too; a match without it would
    // fail.
    EXPECT_THAT(text, HasSubstr("<MinorNo >3</MinorNo >"));
    EXPECT_THAT(text, HasSubstr("<ProgramTitle>Plain</ProgramTitle>"));
    // MajorNo, GroupNo and SortNo are all 1 in this head, and the class name and group title are
    // empty. None of them is written, and the comparison of the whole heads after loading shows
    // that they come back with the same values.
    for (const char* absent : {"MajorNo", "GroupNo", "SortNo", "ClassName", "GroupTitle"}) {
        EXPECT_THAT(text, Not(HasSubstr(absent))) << "a default is not written";
    }

    m_control->calls.clear();
    m_control->savedValue = 0;
    STallyScope* loaded = nullptr;
    ASSERT_EQ(ts_LoadStart(&loaded, file.c_str(), 77), 0u);
    // The objects read their data before any of them is attached, so an attach can rely on the
    // loaded state. No wizard runs and SetModify is not called: a view just loaded has no changes
    // to save.
    EXPECT_THAT(
        m_control->calls,
        ElementsAre("tsf_:F.create", "tsf_:S.create", "tsf_:C.create", "tsf_:F.OnPermancence",
                    "tsf_:S.OnPermancence", "tsf_:C.OnPermancence", "tsf_:F.OnPermancence1",
                    "tsf_:S.OnAttach", "tsf_:C.OnAttach", "tsf_:F.OnAttach2(file)"));
    EXPECT_EQ(m_control->loadedValue, 5u);
    EXPECT_EQ(std::memcmp(&loaded->head, &head, sizeof head), 0);
    EXPECT_STREQ(loaded->path, file.c_str());
    EXPECT_EQ(loaded->parent, 77u);
    uint32_t length = 0;
    std::memcpy(&length, loaded->startBlock, sizeof length);
    // The caller of a load passes no start block, yet the record's length word holds the full
    // size.
    EXPECT_EQ(length, kStartBlockSize);
    EXPECT_EQ(ts_DestroyTallyScope(loaded), kDestroyDone);
}

TEST_F(ViewLifecycleTest, MissingMajorAndMinorLoadAsOneAndZero) {
    auto head = installedHead();
    // 7 and 9 are not defaults, so both elements are written and can then be cut out of the text.
    head.MajorNo = 7;
    head.MinorNo = 9;
    STallyScope* saved = nullptr;
    ASSERT_EQ(ts_WizardStart(&saved, &head, 0, nullptr), 0u);
    const std::filesystem::path file = home() / "numbers.#TS";
    ASSERT_EQ(ts_Permanence(saved, file.c_str(), 1), 0u);
    EXPECT_EQ(ts_DestroyTallyScope(saved), kDestroyDone);

    std::string text = readText(file);
    // Makes sure that the element is there in exactly this form; otherwise the replacement below
    // would do nothing and the test would load an unchanged file.
    ASSERT_THAT(text, HasSubstr("<MajorNo>7</MajorNo>"));
    replaceAll(text, "<MajorNo>7</MajorNo>", "");
    replaceAll(text, "<MinorNo >9</MinorNo >", "");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    STallyScope* loaded = nullptr;
    ASSERT_EQ(ts_LoadStart(&loaded, file.c_str(), 0), 0u);
    // 1 shows that a missing major number gets its own default and is neither left at 0 nor taken
    // from the installed program file.
    EXPECT_EQ(loaded->head.MajorNo, 1);
    EXPECT_EQ(loaded->head.MinorNo, 0);
    EXPECT_EQ(ts_DestroyTallyScope(loaded), kDestroyDone);
}

TEST_F(ViewLifecycleTest, AViewFileOfAnotherKindOrAForeignLibraryGivesNoView) {
    const std::filesystem::path other = home() / "other.#TS";
    {
        // The inner block ends the archive and then the stream, in reverse order of their
        // declaration, before the load opens the same file. The archive holds a pointer to the
        // stream, so the stream must be declared first.
        chartkit::CPermancenceFile stream(true);
        ASSERT_EQ(stream.Open(other.c_str()), 0u);
        chartkit::CTextPermancence archive(&stream);
        ASSERT_EQ(archive.FileSign("Tollan_DataBase"), 0u);
    }
    STallyScope* view = reinterpret_cast<STallyScope*>(0x1);
    // The file opens and has a valid sign, but of another kind, so the error is the signature's;
    // the absent file below gives the open error instead.
    EXPECT_EQ(ts_LoadStart(&view, other.c_str(), 0), chartkit::kErrorSignature);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(ts_LoadStart(&view, (home() / "absent.#TS").c_str(), 0), chartkit::kErrorFileOpen);
    EXPECT_EQ(view, nullptr);

    STallyScope* saved = wizardView();
    const std::filesystem::path file = home() / "view.#TS";
    ASSERT_EQ(ts_Permanence(saved, file.c_str(), 1), 0u);
    EXPECT_EQ(ts_DestroyTallyScope(saved), kDestroyDone);
    // Each round edits this copy, not the result of the round before, in which the searched name
    // would no longer occur.
    const std::string original = readText(file);
    for (const std::string name : {"/tmp/TestView.so", "../install/TestView.so", "Other.so"}) {
        std::string text = original;
        replaceAll(text, "<ProgramName>TestView.so</ProgramName>",
                   "<ProgramName>" + name + "</ProgramName>");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        m_control->calls.clear();
        EXPECT_EQ(ts_LoadStart(&view, file.c_str(), 0), kErrorProgramNotLoaded) << name;
        EXPECT_EQ(view, nullptr);
        // A library name read from a view file is held to the same rule as one in a wizard's head:
        // it is refused before any factory runs.
        EXPECT_TRUE(m_control->calls.empty()) << name;
    }
}

TEST_F(ViewLifecycleTest, ARefusalStopsTheQuestionsAndLeavesTheViewIdle) {
    // The number of calls shows where the questions stop. The calculator is asked first, so its
    // refusal leaves 1 call, the source's leaves 2 and the framework's 3. The check for a running
    // major function is not reached in any of them.
    const struct {
        const char* what;
        bool testview::Control::*refuse;
        size_t asked;
    } cases[] = {{"calculator", &testview::Control::refuseCalculator, 1},
                 {"source", &testview::Control::refuseSource, 2},
                 {"framework", &testview::Control::refuseFramework, 3}};
    for (const auto& c : cases) {
        STallyScope* view = wizardView();
        ASSERT_NE(view, nullptr);
        m_control->*c.refuse = true;
        m_control->calls.clear();
        EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyRefused) << c.what;
        EXPECT_EQ(m_control->calls.size(), c.asked) << c.what;
        // The state must go back to idle, because a destroy that finds the asking or agreed state
        // is refused; the view could then not be closed later.
        EXPECT_EQ(view->framework->m_destroyState, CTallyScopeFramework::kDestroyIdle) << c.what;
        EXPECT_EQ(ts_GetTallyScopeFromKey(view->key), view) << c.what;
        m_control->*c.refuse = false;
        EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone) << c.what;
    }
}

TEST_F(ViewLifecycleTest, ABusyViewIsDeferredAndThenDestroyedWithoutAskingAgain) {
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    // All objects agree here, but a major function is running, so the destroy is put off. The
    // deferred state keeps the agreement for the next call.
    m_control->majorFunction = true;
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyBusy);
    EXPECT_EQ(view->framework->m_destroyState, CTallyScopeFramework::kDestroyDeferred);

    m_control->calls.clear();
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyBusy) << "still busy";
    // Of the whole protocol just the busy check is repeated while the state is deferred.
    EXPECT_THAT(m_control->calls, ElementsAre("tsf_:F.IsMajorFunctionStarted"));

    m_control->majorFunction = false;
    m_control->calls.clear();
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
    // The three questions are absent: the sequence goes on from the busy check, where it had been
    // put off.
    EXPECT_THAT(m_control->calls,
                ElementsAre("tsf_:F.IsMajorFunctionStarted", "tsf_:F.OnDestroyTallyScopeReady",
                            "tsf_:C.OnDestroyTallyScope", "tsf_:S.OnDestroyTallyScope",
                            "tsf_:F.OnDestroyTallyScope"));
}

TEST_F(ViewLifecycleTest, ADestroyUnderWayOrAStrangePointerIsRefused) {
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    for (DWORD state :
         {CTallyScopeFramework::kDestroyAsking, CTallyScopeFramework::kDestroyAgreed}) {
        // Set by hand to stand for a destroy that is still running, as when a callback asks for
        // the same view to be destroyed again.
        view->framework->m_destroyState = state;
        m_control->calls.clear();
        EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyRefused);
        EXPECT_TRUE(m_control->calls.empty()) << "the objects are not asked again";
    }
    // Without this the last destroy would be refused too, and the view's objects would still be
    // alive in TearDown.
    view->framework->m_destroyState = CTallyScopeFramework::kDestroyIdle;

    // A cleared record that was not made by a start function, so it is not in the table of open
    // views.
    STallyScope stranger{};
    EXPECT_EQ(ts_DestroyTallyScope(&stranger), kDestroyRefused);
    EXPECT_EQ(ts_DestroyTallyScope(nullptr), kDestroyRefused);
    EXPECT_EQ(ts_Permanence(&stranger, (home() / "x.#TS").c_str(), 1), kErrorProgramNotLoaded);
    // The table passes over 0 when it gives out keys, so 0 finds nothing. The key 1000 higher has
    // not been given out yet.
    EXPECT_EQ(ts_GetTallyScopeFromKey(0), nullptr);
    EXPECT_EQ(ts_GetTallyScopeFromKey(view->key + 1000), nullptr);
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

}  // namespace
