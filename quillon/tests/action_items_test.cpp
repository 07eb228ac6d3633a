// The project's actions against the real TOLLAN.EXE with the test action modules installed: the
// default names, numbering, module changes and the parameter, sheet results, renames, lookups,
// list rows, the action image and the Action table, the server gone during a sheet.
#include "action_fixture.h"
#include "recording_item_host.h"

#include "quillon/strings.h"

#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"
#include "planbase/sheet_lookups.h"

#include "tolapi/look_tables.h"
#include "tolapi/tollan_attachment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace std::chrono_literals;
using quillon::CActionListItem;
using quillon_test::ActionServerTest;
using quillon_test::kErrorText;
using quillon_test::kSheet1Text;
using quillon_test::kSheet2Text;
using quillon_test::pumpUntil;
using quillon_test::ScriptedActionUi;
using quillon_test::SheetAnswer;

// Reads the action rows straight from the project file, past the document, so a test can compare
// what was really saved. A table that cannot be opened gives an empty vector just like a table
// without rows, so a caller has to check the size before it looks at a row.
std::vector<planbase::CActionDB> actionTableOf(const std::string& path) {
    std::vector<planbase::CActionDB> rows;
    NpjTableHandle handle = nullptr;
    if (!CDBActionReadOpen(&handle, path.c_str())) return rows;
    while (!CDBActionIsEOFRead(handle)) {
        planbase::CActionDB row;
        CDBActionRecordRead(handle, &row);
        rows.push_back(row);
    }
    return rows;  // the read past the last row freed the handle
}

// An image built from `records` (name, parameter) with `count` in its head, cut to `keep` bytes.
std::vector<uint8_t> actionImage(const std::vector<std::pair<std::string, std::string>>& records, uint32_t count,
                                 size_t keep = SIZE_MAX) {
    // The head goes in first as zeros, because its two values are known only after the records
    // have been appended. The order matters: the total written at the end counts the head as well.
    std::vector<uint8_t> image(sizeof(tolapi::CProgramACTImage), 0);
    for (const auto& [name, parameter] : records) {
        // The size covers the fixed part and the parameter's characters without a closing zero, so
        // "alpha" makes a record of kActionFixedSize + 5 bytes and an empty parameter one of
        // exactly kActionFixedSize.
        const uint32_t size = tolapi::kActionFixedSize + static_cast<uint32_t>(parameter.size());
        std::vector<uint8_t> record(size, 0);
        std::memcpy(record.data(), &size, sizeof size);
        // The copy leaves out the terminator and relies on the zero-filled record to end the name.
        // A name must therefore be shorter than the Name field, which is not checked here.
        std::memcpy(record.data() + offsetof(tolapi::CAction, Name), name.data(), name.size());
        std::memcpy(record.data() + offsetof(tolapi::CAction, Parameter), parameter.data(), parameter.size());
        image.insert(image.end(), record.begin(), record.end());
    }
    // The total is taken from the complete image and the count is whatever the caller passed. Both
    // can disagree with the bytes that a test finally hands over, and the walk has to cope with
    // that.
    const uint32_t total = static_cast<uint32_t>(image.size());
    std::memcpy(image.data(), &total, 4);
    std::memcpy(image.data() + 4, &count, 4);
    if (keep < image.size()) image.resize(keep);
    return image;
}

TEST(ActionImageTest, OnlyRecordsWithinTheBlockAndTheCountAreRead) {
    const auto two = actionImage({{"A", "alpha"}, {"B", "beta"}}, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        std::vector<std::string> names;
    };
    // Each image breaks one thing. A count of 9 over two records still gives both, a count of 1
    // stops after A. Without its last 2 bytes, B still states its full size and so reaches past
    // the block, which drops B but keeps A. The first 8 bytes hold only the total and a count of
    // 2, with no record behind them.
    const Case cases[] = {
        {"whole", two, {"A", "B"}},
        {"a count beyond the records", actionImage({{"A", "alpha"}, {"B", "beta"}}, 9), {"A", "B"}},
        {"a count below the records", actionImage({{"A", "alpha"}, {"B", "beta"}}, 1), {"A"}},
        {"the second record cut", std::vector<uint8_t>(two.begin(), two.end() - 2), {"A"}},
        {"only the head", std::vector<uint8_t>(two.begin(), two.begin() + 8), {}},
        {"a record without parameter text", actionImage({{"A", ""}}, 1), {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        // The walk gets the vector's real length as the block size, not the total stored in the
        // head. In the cut images the two differ, and only the real length shows that B is
        // incomplete.
        quillon::ForEachActionRecord(reinterpret_cast<const tolapi::CProgramACTImage*>(c.image.data()), c.image.size(),
                                     [&](const tolapi::CAction& record) { names.emplace_back(record.Name); });
        EXPECT_EQ(names, c.names);
    }
    // The count stays 1 and the block is complete, so the record's own size is the only thing that
    // can stop the walk. That size sits at byte 8, right after the total and the count, and is
    // overwritten with 20, less than the fixed part.
    auto small = actionImage({{"A", ""}}, 1);
    const uint32_t tooSmall = 20;
    std::memcpy(small.data() + 8, &tooSmall, 4);
    int calls = 0;
    quillon::ForEachActionRecord(reinterpret_cast<const tolapi::CProgramACTImage*>(small.data()), small.size(),
                                 [&](const tolapi::CAction&) { ++calls; });
    EXPECT_EQ(calls, 0) << "a record smaller than its fixed part ends the walk";
}

// The offered name follows from the last action in the list: an empty list offers ACTION1, ACTION1
// leads to ACTION2 and PUMP to PUMP1. An empty name passed to registerAction accepts the name that
// the dialog offers.
TEST_F(ActionServerTest, TheFirstActionIsOfferedAsAction1ThenAction2) {
    EXPECT_EQ(actions().DefaultActionName(), "ACTION1");
    // In a sheet script the digit before the colon is the sheet's result and the rest is the
    // parameter it hands back. %n stands for the name the sheet was given, so "1:P-%n" becomes
    // "P-ACTION1".
    ASSERT_EQ(registerAction("", kSheet2Text, "1:P-%n"), 1);
    ASSERT_EQ(actionNames(), std::vector<std::string>{"ACTION1"});
    const auto& first = actions().Actions()[0]->m_record;
    EXPECT_EQ(first.Parameter, "P-ACTION1") << "ParameterSheet2 receives the dialog's name";
    EXPECT_EQ(first.AttachmentObject, "QTestSheet2.ActionContent");
    EXPECT_EQ(first.AttachmentNo, 1u);
    EXPECT_EQ(actions().Actions()[0]->DataKind(), 6);
    EXPECT_TRUE(m_doc.IsModified());

    ASSERT_EQ(registerAction("", kSheet1Text, "1:one"), 1);
    EXPECT_EQ(m_ui.offeredNames, (std::vector<std::string>{"ACTION1", "ACTION2"}));
    EXPECT_EQ(m_ui.captions, (std::vector<std::string>{"Register Action", "Register Action"}));
    EXPECT_EQ(actionNames(), (std::vector<std::string>{"ACTION1", "ACTION2"}));
    EXPECT_EQ(actions().Actions()[1]->DataKind(), 2) << "an announced kind of 13 is taken as 2";
    EXPECT_EQ(actions().DefaultActionName(), "ACTION3");
    // A name without digits is followed by itself and 1.
    ASSERT_EQ(registerAction("pump", kSheet1Text, "1:x"), 1);
    // The name was typed as "pump"; names are stored in upper case.
    EXPECT_EQ(actions().Actions()[2]->m_record.ActionName, "PUMP");
    EXPECT_EQ(actions().DefaultActionName(), "PUMP1");
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector when the test passes.
    EXPECT_TRUE(m_recorder.shown().empty()) << shownTexts().front();
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
}

// An action's number is 0xF000 plus its position in the list. Deleting A therefore moves B from
// 0xF001 to 0xF000 and C from 0xF002 to 0xF001, and whatever stored the old numbers would point at
// the wrong action.
TEST_F(ActionServerTest, DeletingTheFirstOfThreeRenumbersTheOthers) {
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(registerAction(name, kSheet1Text, "1:x"), 1);
    ASSERT_EQ(actions().OnRegister(), 0u) << "the dialog cancelled: nothing added";
    EXPECT_EQ(actions().Actions()[2]->m_record.ActionNo, 0xF002);
    EXPECT_EQ(actions().OnDelete(actions().Actions()[0].get()), 9u);
    ASSERT_EQ(actionNames(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(actions().Actions()[0]->m_record.ActionNo, 0xF000);
    EXPECT_EQ(actions().Actions()[1]->m_record.ActionNo, 0xF001);
    // The list node itself refuses deletion, while each action under it can be deleted.
    EXPECT_FALSE(actions().CanDelete());
    EXPECT_TRUE(actions().Actions()[0]->CanDelete());
}

// %p in the script is the parameter the sheet received when it opened. The brackets around it make
// an emptied text visible: "[first]" means the old parameter arrived, "[]" that it was cleared
// beforehand.
TEST_F(ActionServerTest, AnotherModuleEmptiesTheParameterBeforeItsSheetTheSameKeepsIt) {
    ASSERT_EQ(registerAction("MIXER", kSheet2Text, "1:first"), 1);
    quillon::CActionItem& mixer = *actions().Actions()[0];

    // The same module: its sheet sees the old text.
    {
        SheetAnswer answer("1:[%p]+same");
        // The empty name leaves the action's name as it is, so this edit differs from the
        // registration only in what the sheet returns.
        m_ui.steps.push_back(ScriptedActionUi::Accept("", kSheet2Text));
        ASSERT_EQ(mixer.OnEdit(), quillon::kItemChanged);
    }
    EXPECT_EQ(mixer.m_record.Parameter, "[first]+same");
    EXPECT_EQ(m_ui.captions.back(), "Edit Action");
    // Another module: the text is emptied before the sheet opens.
    {
        SheetAnswer answer("1:[%p]+other");
        m_ui.steps.push_back(ScriptedActionUi::Accept("", kSheet1Text));
        ASSERT_EQ(mixer.OnEdit(), quillon::kItemChanged);
    }
    EXPECT_EQ(mixer.m_record.Parameter, "[]+other");
    EXPECT_EQ(mixer.m_record.AttachmentObject, "QTestSheet1.ActionContent");
    // The module number moves together with the object name, from 1 for the second sheet to 2 for
    // the first. Module() is then looked at as well, because record and module have to agree after
    // the change.
    EXPECT_EQ(mixer.m_record.AttachmentNo, 2u);
    ASSERT_NE(mixer.Module(), nullptr);
    EXPECT_STREQ(mixer.Module()->Title, "Test Sheet One");
}

TEST_F(ActionServerTest, ASheetThatReturns2ChangesNothing) {
    ASSERT_EQ(registerAction("KEEP", kSheet2Text, "1:kept"), 1);
    // A copy, not a reference: the record is compared as a whole after the edit, so a change to
    // any compared field would show.
    const planbase::CActionDB before = actions().Actions()[0]->m_record;
    // The registration above has marked the document as modified. Clearing the flag here lets the
    // last checks prove that neither the refused edit nor the refused registration sets it again.
    m_doc.SetModifiedFlag(false);
    {
        SheetAnswer answer("2:ignored");
        // The dialog is accepted with a new name and another module before the sheet gives its 2.
        // Neither may reach the record, so the dialog's input must not be stored until the sheet
        // has agreed.
        m_ui.steps.push_back(ScriptedActionUi::Accept("RENAMED", kSheet1Text));
        EXPECT_EQ(actions().Actions()[0]->OnEdit(), 0u);
    }
    EXPECT_EQ(actions().Actions()[0]->m_record, before);
    EXPECT_EQ(registerAction("NEW", kSheet2Text, "2"), 0);
    EXPECT_EQ(actionNames(), std::vector<std::string>{"KEEP"});
    // The offered name still follows KEEP; the refused NEW leaves no trace in the numbering.
    EXPECT_EQ(actions().DefaultActionName(), "KEEP1");
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
}

// The first sheet fails, so the error text comes up, then the question about registering contents.
// After Yes the file chooser supplies the program, its registration is reported, and the action
// dialog opens a second time for another choice of module.
TEST_F(ActionServerTest, AnErrorResultShowsItsTextOffersTheRegistrationAndTheDialogAgain) {
    SheetAnswer answer("1:fine");
    m_ui.steps.push_back(ScriptedActionUi::Accept("BROKEN", kErrorText));
    // The second time the user picks a working module.
    m_ui.steps.push_back(ScriptedActionUi::Accept("", kSheet1Text));
    const std::filesystem::path program = platform::installDir() / "Content" / "regprog";
    // Overwriting lets the test run again in a folder where an earlier run left its copy.
    std::filesystem::copy_file(QUILLON_TEST_REGSERVER, program, std::filesystem::copy_options::overwrite_existing);
    m_ui.chosenFile = program.string();
    // The answers are used in the order of the boxes: OK for the error text, Yes for the
    // registration question. The third box only reports the result.
    m_recorder.answerWith({platform::IDOK, platform::IDYES});

    ASSERT_EQ(actions().RegisterOrEdit(nullptr), 1);
    const auto texts = shownTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Used Action('BROKEN') cannot started");
    EXPECT_EQ(texts[1],
              "'Test Error' contents may not be correctly registered. When registering contents, click on [Yes]. Please "
              "designate a contents file");
    EXPECT_EQ(texts[2], "'" + program.string() + " ' was successfully registered.");
    EXPECT_EQ(m_ui.fileDialogFolder, (platform::installDir() / "Content").string());
    EXPECT_EQ(m_ui.dialogs, 2) << "the dialog opens again after the registration";
    ASSERT_EQ(actionNames(), std::vector<std::string>{"BROKEN"});
    EXPECT_EQ(actions().Actions()[0]->m_record.AttachmentObject, "QTestSheet1.ActionContent");

    // No to the registration and Cancel in the dialog: nothing registered.
    m_recorder.answerWith({platform::IDOK, platform::IDNO});
    m_ui.steps.push_back(ScriptedActionUi::Accept("OTHER", kErrorText));
    EXPECT_EQ(actions().RegisterOrEdit(nullptr), 0);
    EXPECT_EQ(m_ui.fileDialogs, 1);
    EXPECT_EQ(actionNames(), std::vector<std::string>{"BROKEN"});
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
}

TEST_F(ActionServerTest, WhileBusyRegisterAndEditDoNothing) {
    // EnterBusyState returns the state it replaced, so kBusyIdle shows that nothing else held the
    // program busy before the test.
    ASSERT_EQ(m_app.EnterBusyState(quillon::kBusyActionSettings), quillon::kBusyIdle);
    m_ui.steps.push_back(ScriptedActionUi::Accept("X", kSheet1Text));
    EXPECT_EQ(actions().RegisterOrEdit(nullptr), 0);
    // The queued step stays unused: the busy check comes before the dialog is opened, not after
    // it.
    EXPECT_EQ(m_ui.dialogs, 0);
    ASSERT_EQ(shownTexts().size(), 1u);
    // rfind with position 0 matches only at the start of the text, so this compares the beginning
    // of the message and leaves its remainder open.
    EXPECT_EQ(shownTexts()[0].rfind("Unable to process while Action items are being set.", 0), 0u);
    m_app.LeaveBusyState();
}

// Two sheets each get an item with the consumers PUMP and OTHER. The rename has to reach both
// sheets, not just the first one with a match, and must leave OTHER alone.
TEST_F(ActionServerTest, RenamingAnActionRenamesTheConsumersThatNamedIt) {
    ASSERT_EQ(registerAction("PUMP", kSheet1Text, "1:x"), 1);
    auto& table = m_doc.ProviderTable();
    for (const char* name : {"SHEET1", "SHEET2"}) {
        planbase::CPvdSheet* sheet = table.NewPvdSheet();
        sheet->SheetName = name;
        planbase::CProvidResourceDB itemRow;
        planbase::CProvidResourceData* item = sheet->AddProvidResourceData(&itemRow);
        for (const char* consumer : {"PUMP", "OTHER"}) {
            planbase::CConsumerDB row;
            row.ConsumerDev = consumer;
            item->AddConsumerData(&row);
        }
    }
    // A change of case only is no rename.
    {
        SheetAnswer answer("1:y");
        // The typed "pump" equals the stored PUMP once it is in upper case. The edit still counts
        // as a change because the parameter goes from x to y.
        m_ui.steps.push_back(ScriptedActionUi::Accept("pump", kSheet1Text));
        ASSERT_EQ(actions().Actions()[0]->OnEdit(), quillon::kItemChanged);
    }
    {
        SheetAnswer answer("1:z");
        // The name is typed in lower case, but the record and the consumers must both receive
        // VALVE. If they were given different spellings, the provider rows would no longer match
        // the action's stored name.
        m_ui.steps.push_back(ScriptedActionUi::Accept("valve", kSheet1Text));
        ASSERT_EQ(actions().Actions()[0]->OnEdit(), quillon::kItemChanged);
    }
    EXPECT_EQ(actions().Actions()[0]->m_record.ActionName, "VALVE");
    for (const char* name : {"SHEET1", "SHEET2"}) {
        std::vector<std::string> consumers;
        for (auto* c = table.FindSS(name)->firstItem->firstConsumer; c != nullptr; c = c->next)
            consumers.push_back(c->ConsumerDev);
        EXPECT_EQ(consumers, (std::vector<std::string>{"VALVE", "OTHER"})) << name;
    }
}

TEST_F(ActionServerTest, ActionNamesResolveWithoutCaseToTheirNumberAndKind) {
    ASSERT_EQ(registerAction("", kSheet1Text, "1:a"), 1);  // ACTION1, kind 2
    ASSERT_EQ(registerAction("", kSheet2Text, "1:b"), 1);  // ACTION2, kind 6
    platform::WORD kind = 0;
    // The number is the return value and the data kind comes back through the second argument.
    // Actions are numbered from 0xF000, so 0 is free to mean that no action has this name.
    EXPECT_EQ(actions().ResolveActionName("action2", kind), 0xF001u);
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(actions().FindByName("Action1"), actions().Actions()[0].get());
    kind = 99;
    EXPECT_EQ(actions().ResolveActionName("ACTION9", kind), 0u);
    EXPECT_EQ(actions().FindByName("ACTION9"), nullptr);
    // The provider checks reach the same through the document's lookup.
    const planbase::DeviceLookup lookup = actions().ActionDeviceCheck();
    ASSERT_NE(lookup, nullptr);
    // Cleared so that the 2 expected below can only come from the lookup.
    kind = 0;
    EXPECT_EQ(lookup("Action1", kind), 0xF000u);
    EXPECT_EQ(kind, 2);
}

TEST_F(ActionServerTest, AProviderCommandLineNamingAnActionResolvesToItsDevice) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}, {"PC3", 0x0A010003, 255}});
    m_doc.SetModifiedFlag(false);
    ASSERT_TRUE(m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags));
    // Loading goes on while messages are pumped. The actions have to be registered after it has
    // ended, because a finished load replaces the action list with that of the project.
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    ASSERT_EQ(registerAction("", kSheet1Text, "1:a"), 1);
    ASSERT_EQ(registerAction("", "Test Writer (Write)", "1:b"), 1);  // ACTION2, kind 12

    // The actions are not in the server's table before a save: only the list's lookup knows them.
    const auto lookups = planbase::makeWyrCtrlSheetLookups(m_control->GetPitcher(), actions().ActionDeviceCheck());
    planbase::ParsedDevice parsed;
    ASSERT_EQ(lookups->parseDevice("PC3", "action2", 0, 0, 0, parsed), 0);
    EXPECT_TRUE(parsed.action);
    // The action is returned in the form of a device, with its number as the address: ACTION2 is
    // second in the list, so 0xF000 + 1. The application kind is the module's data kind.
    EXPECT_EQ(parsed.device.devCode, 0x4000);
    EXPECT_EQ(parsed.device.address, 0xF001);
    EXPECT_EQ(parsed.appKind, 12);
    // The counter-check: the same name without the list's lookup gives a result other than 0, so
    // the success above is due to that lookup alone.
    const auto without = planbase::makeWyrCtrlSheetLookups(m_control->GetPitcher(), nullptr);
    EXPECT_NE(without->parseDevice("PC3", "action2", 0, 0, 0, parsed), 0);
}

TEST_F(ActionServerTest, ListRowsColumnsMenusAndAModuleNoLongerInstalled) {
    ASSERT_EQ(registerAction("READ", "Test Reader (Read)", "1:r"), 1);
    ASSERT_EQ(registerAction("WRITE", "Test Writer (Write)", "1:w"), 1);
    planbase::CActionDB gone;
    gone.ActionName = "GONE";
    gone.AttachmentObject = "Removed.ActionContent";
    gone.Parameter = "old";
    // Appended directly, without dialog or sheet, and with module number 99, which is not
    // installed. That is how a row arises whose module is missing; its parameter is still listed.
    actions().Append(gone, actions().ModuleRecord(99));
    actions().Renumber();

    actions().FillList();
    // A reference to the frame's list, so the clicks and refills below are seen through it without
    // fetching it again.
    const quillon::CNpjListModel& list = m_frame.list;
    ASSERT_EQ(list.columns.size(), 5u);
    std::vector<std::string> titles;
    for (const auto& column : list.columns) titles.push_back(column.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Action", "Action Contents", "Data Type", "Attribute", "Parameter"}));
    ASSERT_EQ(list.rows.size(), 3u);
    // Kept in the order of the remembered column (the name).
    EXPECT_EQ(list.rows[0].texts,
              (std::vector<std::string>{"GONE", "This attachment which cope with it aren't being installed.", "", "", "old"}));
    // The module text chosen in the dialog, "Test Reader (Read)", appears here split in two: the
    // title under "Action Contents" and the access under "Attribute".
    EXPECT_EQ(list.rows[1].texts, (std::vector<std::string>{"READ", "Test Reader", "Bit", "Read", "r"}));
    EXPECT_EQ(list.rows[2].texts, (std::vector<std::string>{"WRITE", "Test Writer", "String", "Write", "w"}));
    for (const auto& row : list.rows) {
        EXPECT_NE(row.item, nullptr);
        EXPECT_EQ(row.image, 14);
    }

    // Sorted by "Attribute": the action without a module record after the others, either way.
    m_frame.list.OnColumnClick(3);
    std::vector<std::string> order;
    for (const auto& row : list.rows) order.push_back(row.texts[0]);
    // Either direction is accepted for the first click. What matters is that the second click
    // gives the exact reverse and that a refill keeps it.
    const bool gotAscending = order == std::vector<std::string>{"READ", "WRITE", "GONE"};
    const bool gotDescending = order == std::vector<std::string>{"GONE", "WRITE", "READ"};
    EXPECT_TRUE(gotAscending || gotDescending) << order[0] << order[1] << order[2];
    m_frame.list.OnColumnClick(3);
    std::vector<std::string> reversed;
    for (const auto& row : list.rows) reversed.push_back(row.texts[0]);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, order);

    // A refill keeps the sort.
    actions().FillList();
    std::vector<std::string> refilled;
    for (const auto& row : list.rows) refilled.push_back(row.texts[0]);
    // The list is still in the order of the second click, so the refilled rows are turned round
    // before they are compared with the order of the first.
    std::reverse(refilled.begin(), refilled.end());
    EXPECT_EQ(refilled, order);

    // A click on the empty list shows the menu without rows at the cursor.
    quillon_test::RecordingItemHost host;
    m_doc.SetHost(&host);
    EXPECT_EQ(actions().OnListClickEmpty(nullptr), 0);
    EXPECT_EQ(host.menus, std::vector<uint32_t>{2090u});
    // The host is a local object, so the document must let go of it before the test ends.
    m_doc.SetHost(nullptr);

    // Menus by selection.
    EXPECT_EQ(actions().GetTreeMenuId(), 2088u);
    // The list's menu depends on how many rows are selected: 2090 for none, 2089 for one and 2091
    // for two.
    EXPECT_EQ(m_frame.list.GetListMenuId(), 2090u);
    m_frame.list.rows[0].selected = true;
    EXPECT_EQ(m_frame.list.GetListMenuId(), 2089u);
    m_frame.list.rows[1].selected = true;
    EXPECT_EQ(m_frame.list.GetListMenuId(), 2091u);
}

TEST_F(ActionServerTest, SavedActionsAreLoadedByTheServerAndReadBackFromItsImage) {
    ASSERT_EQ(registerAction("PRINTER", kSheet2Text, "1:first page"), 1);
    ASSERT_EQ(registerAction("LOGGER", "Test Writer (Write)", "1:every ten seconds"), 1);
    const std::string path = (testFolder() / "actions.npj").string();
    ASSERT_TRUE(m_doc.SaveProjectFile(path, false));
    // The file is checked by itself first. If the load below gives wrong actions, this tells a bad
    // save from a bad read of the server's image.
    const auto rows = actionTableOf(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ActionName, "PRINTER");
    EXPECT_EQ(rows[1].ActionNo, 0xF001);
    EXPECT_EQ(rows[1].Parameter, "every ten seconds");

    // The server loads the file; the document reads the actions from the server's image.
    m_doc.SetModifiedFlag(false);
    ASSERT_TRUE(m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags));
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    ASSERT_EQ(actionNames(), (std::vector<std::string>{"PRINTER", "LOGGER"}));
    const auto& logger = *actions().Actions()[1];
    EXPECT_EQ(logger.m_record.ActionNo, 0xF001);
    EXPECT_EQ(logger.m_record.Parameter, "every ten seconds");
    EXPECT_EQ(logger.m_record.AttachmentObject, "QTestWriter.ActionContent");
    EXPECT_EQ(logger.m_record.AttachmentNo, 5u) << "the server numbers the module";
    EXPECT_EQ(logger.DataKind(), 12) << "the server gives the module's data kind";
    EXPECT_EQ(actions().Actions()[0]->DataKind(), 6);
    platform::WORD kind = 0;
    EXPECT_EQ(actions().ResolveActionName("printer", kind), 0xF000u);
    EXPECT_EQ(kind, 6);
    ASSERT_NE(logger.Module(), nullptr);
    EXPECT_EQ(logger.Module()->Access, 2u);
    EXPECT_EQ(actions().DefaultActionName(), "LOGGER1");
    // The document has to give up the server's image once it has taken over the records; a count
    // above 0 would mean that a reader still holds it.
    EXPECT_EQ(m_control->ActionImageUsers(), 0u);

    // A project without actions keeps "ACTION1".
    const std::string empty = (testFolder() / "empty.npj").string();
    quillon_test::writeProject(empty, {{"PRESS1", 0x0A010001, 16}});
    // Loading a project replaces the list: PRINTER and LOGGER are gone, and the offered name
    // starts again at ACTION1.
    ASSERT_TRUE(m_doc.LoadThroughServer(empty, quillon::kStringLoadingProject, quillon::kEditorLoadFlags));
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    EXPECT_TRUE(actions().Actions().empty());
    EXPECT_EQ(actions().DefaultActionName(), "ACTION1");
}

TEST_F(ActionServerTest, TheWriteFailsWhenTheActionTableCannotBeOpened) {
    ASSERT_EQ(registerAction("A", kSheet1Text, "1:x"), 1);
    // The folder "missing" does not exist in the test folder, so the table cannot be opened there,
    // and the failure must come back as false.
    EXPECT_FALSE(actions().WriteActionTable((testFolder() / "missing" / "x.npj").string()));
}

TEST_F(ActionServerTest, ModuleObjectsAreMadeOnlyForInstalledModules) {
    std::unique_ptr<tolapi::ITollanAttachment> driver;
    planbase::CActionDB record;
    // Number 0 stands for no module: the call reports it as not registered and leaves the pointer
    // empty. With 2, the number of the first test sheet, an object is made.
    record.AttachmentNo = 0;
    EXPECT_EQ(actions().CreateModuleObject(record, driver), quillon::kActionNotRegistered);
    EXPECT_EQ(driver, nullptr);
    record.AttachmentNo = 2;
    EXPECT_EQ(actions().CreateModuleObject(record, driver), 0);
    EXPECT_NE(driver, nullptr);
}

// A suite of its own: its server is stopped during a sheet.
class ServerGoneActionTest : public ActionServerTest {};

TEST_F(ServerGoneActionTest, TheServerGoneDuringTheSheetEndsTheProgramWith62111) {
    SheetAnswer answer("1:late");
    // This step plays the user by hand instead of using Accept, because the server has to go after
    // OnOK has run the sheet and before the dialog returns. RegisterOrEdit then sees an accepted
    // dialog but no server.
    m_ui.steps.push_back([this](quillon::CActionDialog& dialog) {
        dialog.m_strModuleText = kSheet1Text;
        if (!dialog.OnOK()) return quillon::kDialogCancel;
        // The server goes before the sheet returns (the sheet answers at once here).
        killServer(9);
        // Waits until the control itself has noticed the loss, for up to 10 seconds. Returning
        // earlier could let the registration go through as if the server were still there.
        pumpUntil([this] { return !m_control->CheckServerAlive(); }, 10s);
        return quillon::kDialogOk;
    });
    EXPECT_EQ(actions().RegisterOrEdit(nullptr), 0);
    EXPECT_EQ(m_recorder.exitCodes(), std::vector<int>{0});
    const auto texts = shownTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "In order to exit Quillon now, the current Action setup will be deleted.");
    // The sheet had already answered with "late", yet the action must not be added.
    EXPECT_TRUE(actions().Actions().empty());
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
}

}  // namespace
