// Dropped files: the item under the cursor first, the list's owner next, the application last.
#include "quillon/drop_routing.h"

#include "quillon/npj_tree_item.h"
#include "quillon/quillon_app.h"

#include "language_guard.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillon::DropOutcome;
using quillon::DropPlace;

// Takes files of one extension and records every offer.
class TakingItem : public quillon::CNpjTreeItem {
public:
    // The offer log belongs to the caller and must outlive the item. Sharing one log between items
    // is what makes the order of offers visible.
    TakingItem(const char* name, const char* takes, std::vector<std::string>* offers)
        : m_name(name), m_takes(takes), m_offers(offers) {}
    // Logs the offer before answering, so refusals are seen too. The comparison is exact, so the
    // router has to pass the extension in upper case without its dot: s.Lbe arrives as LBE. The
    // not-taken answer is what lets routing go on to the next candidate.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& extension) override {
        m_offers->push_back(m_name + ":" + extension);
        return extension == m_takes ? quillon::kItemChanged : quillon::kItemFileNotTaken;
    }

private:
    std::string m_name;
    std::string m_takes;
    std::vector<std::string>* m_offers;
};

TEST(DropRoutingTest, TableOfPlacesAndAnswers) {
    quillon_test::LanguageGuard english("en");
    platform::MessageBoxRecorder recorder;
    std::vector<std::string> offers;
    TakingItem node("node", "LQS", &offers);
    TakingItem folder("folder", "LBE", &offers);
    // The outcome and the opened paths are checked apart, because reaching the application does
    // not mean a document opens: the .lbe and .lqs rows that end there expect no opened path,
    // while the .npj rows expect one.
    struct Case {
        DropPlace place;
        quillon::CNpjTreeItem* item;
        quillon::CNpjTreeItem* owner;
        const char* file;
        DropOutcome outcome;
        std::vector<std::string> offers;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {DropPlace::Tree, &node, nullptr, "/p/s.lqs", DropOutcome::TakenByItem, {"node:LQS"}, {}},
        {DropPlace::Tree, &node, nullptr, "/p/x.npj", DropOutcome::ToApplication, {"node:NPJ"}, {"/p/x.npj"}},
        {DropPlace::Tree, nullptr, nullptr, "/p/x.npj", DropOutcome::ToApplication, {}, {"/p/x.npj"}},
        // The tree never asks the list's owner.
        {DropPlace::Tree, &node, &folder, "/p/s.lbe", DropOutcome::ToApplication, {"node:LBE"}, {}},
        {DropPlace::List, &node, &folder, "/p/s.lbe", DropOutcome::TakenByOwner, {"node:LBE", "folder:LBE"}, {}},
        {DropPlace::List, nullptr, &folder, "/p/s.Lbe", DropOutcome::TakenByOwner, {"folder:LBE"}, {}},
        {DropPlace::List, &node, &folder, "/p/s.lqs", DropOutcome::TakenByItem, {"node:LQS"}, {}},
        {DropPlace::List, &node, &folder, "/p/y.npj", DropOutcome::ToApplication, {"node:NPJ", "folder:NPJ"}, {"/p/y.npj"}},
        // Outside both panes nothing is offered to any item.
        {DropPlace::None, &node, &folder, "/p/s.lqs", DropOutcome::ToApplication, {}, {}},
    };
    for (const auto& c : cases) {
        // Emptied in place, since both items hold the address of this vector.
        offers.clear();
        // A new application for each row keeps the handler, which refers to this row's list, from
        // outliving it into the next row.
        quillon::CQuillonApp app;
        std::vector<std::string> opened;
        app.SetDocumentOpenHandler([&](const std::string& path) { opened.push_back(path); });
        EXPECT_EQ(quillon::RouteDroppedFile({c.place, c.item, c.owner}, c.file, app), c.outcome) << c.file;
        // Comparing whole vectors checks the order as well: for y.npj in the list, the node must
        // be asked before the folder.
        EXPECT_EQ(offers, c.offers) << c.file;
        EXPECT_EQ(opened, c.opened) << c.file;
    }
}

}  // namespace
