// The editor's help: topic numbers of the dialogs, the presenter gate, and the shipped help pages
// holding a topic for every Help button in both languages.
#include "quillon/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct HelpReset {
    ~HelpReset() {
        quillon::SetHelpFile("");
        quillon::SetHelpPresenter(nullptr);
    }
};

// The dialogs whose forms carry a Help button: the node, network and symbol dialogs, the node
// communication dialogs, the device backup and restore, the provider information.
constexpr uint32_t kDialogsWithHelp[] = {2006, 2007, 2035, 2063, 2071, 2072, 2092, 2101, 2110, 2121, 2122, 9000, 9002, 3200, 2041, 2042, 4000};

TEST(HelpTest, DialogTopicsAreTheLibrarysResourceNumbers) {
    EXPECT_EQ(quillon::DialogHelpContext(2007), 0x207D7u);
    EXPECT_EQ(quillon::DialogHelpContext(2006), 133078u);
    EXPECT_EQ(quillon::DialogHelpContext(2035), 133107u);
}

TEST(HelpTest, ShowsOnlyWithAFileAndAPresenter) {
    HelpReset reset;
    std::vector<std::pair<std::string, uint32_t>> shown;
    quillon::SetHelpPresenter([&](const std::string& file, uint32_t context) { shown.emplace_back(file, context); });
    EXPECT_FALSE(quillon::ShowDialogHelp(2007));  // no help file yet
    EXPECT_TRUE(shown.empty());

    quillon::SetHelpFile("/opt/corvane/QuillonE.hlp");
    EXPECT_TRUE(quillon::ShowDialogHelp(2007));
    EXPECT_TRUE(quillon::WinHelp(quillon::kHelpContents));
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, uint32_t>>{{"/opt/corvane/QuillonE.hlp", 0x207D7u},
                                                                    {"/opt/corvane/QuillonE.hlp", 0u}}));

    quillon::SetHelpPresenter(nullptr);
    EXPECT_FALSE(quillon::WinHelp(quillon::kHelpContents));
    EXPECT_EQ(shown.size(), 2u);
}

TEST(HelpTest, ShippedPagesHoldEveryDialogsTopic) {
    for (const char* name : {"QuillonE.hlp", "QuillonJ.hlp"}) {
        std::ifstream file(std::string(QUILLON_HELP_DIR) + "/" + name);
        ASSERT_TRUE(file.good()) << name;
        std::stringstream text;
        text << file.rdbuf();
        const std::string page = text.str();
        EXPECT_NE(page.find("<a name=\"0\">"), std::string::npos) << name;
        for (uint32_t dialog : kDialogsWithHelp) {
            const std::string anchor = "name=\"" + std::to_string(quillon::DialogHelpContext(dialog)) + "\"";
            EXPECT_NE(page.find(anchor), std::string::npos) << name << " has no topic for dialog " << dialog;
        }
    }
}

}  // namespace
