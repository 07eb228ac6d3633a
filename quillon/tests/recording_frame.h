// The frame as the document sees it, for tests: records what it was asked (save dialog, tree
// rebuilds and entries, list changes, monitors destroyed).
#pragma once

#include "quillon/quillon_doc.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillon_test {

// Stands in for the editor's frame so that document code can run in a test without windows.
// Questions such as the save path are answered from public fields which the test fills beforehand,
// and requests are counted or stored there for it to check afterwards. The tree is a flat list of
// records matched by item pointer, so inserting, changing and deleting an entry all work on
// treeEntries.
class RecordingFrame : public quillon::CDocumentFrame {
public:
    bool IsSaveEnabled() const override { return saveEnabled; }
    void SetSaveEnabled(bool enabled) override { saveEnabled = enabled; }
    bool ChooseSavePath(std::string& path, bool) override {
        ++dialogs;
        // An empty chosenPath plays the user's Cancel: the dialog still counts, and path keeps its
        // old value.
        if (chosenPath.empty()) return false;
        path = chosenPath;
        return true;
    }
    void RebuildTree() override { ++treeBuilds; }
    quillon::CNpjListModel& List() override { return list; }
    void ListChanged() override { ++listChanges; }
    quillon::CNpjTreeItem* SelectedTreeItem() override { return selected; }
    void DestroyMonitorWindow(platform::HWND window) override { destroyed.push_back(window); }
    void InsertTreeItem(quillon::CNpjTreeItem* parent, quillon::CNpjTreeItem* item, const std::string& text,
                        int image) override {
        treeEntries.push_back({parent, item, text, image});
        // The size is taken after the push, so the first entry gets handle 1 and not 0, the value
        // a deleted item is left with.
        item->m_hTreeItem = treeEntries.size();
    }
    void SetTreeItem(quillon::CNpjTreeItem* item, const std::string& text, int image) override {
        // An item without an entry changes nothing; no record is added for it.
        for (TreeRecord& entry : treeEntries)
            if (entry.item == item) {
                entry.text = text;
                entry.image = image;
            }
    }
    void DeleteTreeItem(quillon::CNpjTreeItem* item) override {
        std::erase_if(treeEntries, [item](const TreeRecord& entry) { return entry.item == item; });
        item->m_hTreeItem = 0;
    }
    void SelectTreeItem(quillon::CNpjTreeItem* item) override { selected = item; }

    bool saveEnabled = true;
    std::string chosenPath;
    int dialogs = 0;
    int treeBuilds = 0;
    int listChanges = 0;
    quillon::CNpjListModel list;
    quillon::CNpjTreeItem* selected = nullptr;
    std::vector<platform::HWND> destroyed;
    struct TreeRecord {
        quillon::CNpjTreeItem* parent;
        quillon::CNpjTreeItem* item;
        std::string text;
        int image;
    };
    std::vector<TreeRecord> treeEntries;  // entries added while the tree stands
};

}  // namespace quillon_test
