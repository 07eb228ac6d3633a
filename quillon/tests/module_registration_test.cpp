// Registering module files: a library through its export, a program through "/regserver" (its
// exit code examined), a file that registers neither way, a cancelled file dialog.
#include "action_fixture.h"

#include "quillon/module_registration.h"

#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using quillon::ModuleRegistration;
using quillon_test::ActionServerTest;

// Copies each module into the Content folder, lets the test's dialog choose it and registers it
// through RegisterModuleFile. The result, the single message box and a registry entry together
// show what happened: the entry, named after the file, holds the folder a program ran in and is
// absent for a library. The second test covers the ways out before any registration, an empty
// choice and a null control.
TEST_F(ActionServerTest, ModuleFilesRegisterAsLibraryOrAsProgram) {
    const fs::path content = platform::installDir() / "Content";
    struct Case {
        const char* what;
        const char* source;
        const char* file;
        ModuleRegistration expected;
        bool ranAsProgram;
    };
    const Case cases[] = {
        {"a library with the export", QUILLON_TEST_ACTIONS, "Again.so", ModuleRegistration::Registered, false},
        {"a program with /regserver", QUILLON_TEST_REGSERVER, "goodprog", ModuleRegistration::Registered, true},
        {"a program that fails", QUILLON_TEST_REGSERVER_FAILING, "badprog", ModuleRegistration::Failed, true},
        {"a library without the export", QUILLON_TEST_PLAIN_LIBRARY, "Plain.so", ModuleRegistration::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = content / c.file;
        // Overwriting lets the copy succeed over a file left from before. Attributes are copied
        // too, so a program stays executable.
        fs::copy_file(c.source, file, fs::copy_options::overwrite_existing);
        m_ui.chosenFile = file.string();
        // The recorder keeps the boxes of earlier cases, so the growth by one is checked: 2 before
        // the third case, 3 after it.
        const size_t shown = m_recorder.shown().size();
        EXPECT_EQ(quillon::RegisterModuleFile(m_control.get(), &m_ui), c.expected);
        ASSERT_EQ(m_recorder.shown().size(), shown + 1);
        const std::string expectedText = c.expected == ModuleRegistration::Registered
                                             ? "'" + file.string() + " ' was successfully registered."
                                             : "Failed to Action(" + file.string() + ") regitration";
        EXPECT_EQ(m_recorder.shown().back().text, expectedText);
        const auto ranIn = platform::regReadString(platform::HKEY_CLASSES_ROOT, "QTestProgram", c.file);
        // A failing program has run as well: badprog expects an entry although its result is
        // Failed.
        if (c.ranAsProgram) {
            ASSERT_TRUE(ranIn.has_value()) << "the program ran with /regserver";
            EXPECT_EQ(*ranIn, content.string()) << "in its own folder";
        } else {
            EXPECT_FALSE(ranIn.has_value());
        }
    }
    EXPECT_EQ(m_ui.fileDialogFolder, content.string());
}

TEST_F(ActionServerTest, ACancelledFileDialogRegistersNothing) {
    m_ui.chosenFile.clear();
    EXPECT_EQ(quillon::RegisterModuleFile(m_control.get(), &m_ui), ModuleRegistration::Cancelled);
    EXPECT_EQ(m_ui.fileDialogs, 1);
    EXPECT_TRUE(m_recorder.shown().empty());
    // The choice is still empty, so NoRight instead of Cancelled shows that the null control is
    // decided first.
    EXPECT_EQ(quillon::RegisterModuleFile(nullptr, &m_ui), ModuleRegistration::NoRight);
}

}  // namespace
