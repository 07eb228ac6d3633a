import re
root='/work/wt/i26-editor/'
def edit(p, old, new, count=1):
    s=open(root+p).read()
    assert old in s, (p, old[:60])
    s=s.replace(old,new,count)
    open(root+p,'w').write(s)

# node item: slots 0, 16, 19
edit('quillon/include/quillon/node_item.h','''    uint32_t OnSaveCapture() override;''','''    uint32_t OnSaveCapture() override;
    // 0, 16 and 19: symbol files for this node (quillon/symbol_files.h); 0 imports by extension
    // (2: not a symbol file), 16 asks for the file, 19 exports within a selection.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension) override;
    uint32_t OnImportSymbol() override;
    uint32_t OnExportSymbol(int selectedCount, int index) override;''')
edit('quillon/src/node_item.cpp','#include "quillon/remote_logon.h"','#include "quillon/remote_logon.h"\n#include "quillon/symbol_files.h"')
edit('quillon/src/node_item.cpp','uint32_t CNodeItem::OnRemoteLogon(int selectedCount, int index) {','''uint32_t CNodeItem::ImportSymbolFile(const std::string& path, const std::string&) {
    CNodeListItem* list = List();
    return list != nullptr ? ImportSymbols(path, ImportTargetOf(*list, this)) : kItemFileNotTaken;
}

uint32_t CNodeItem::OnImportSymbol() {
    CNodeListItem* list = List();
    return list != nullptr ? ImportSymbolDialog(*list, this) : 0;
}

uint32_t CNodeItem::OnExportSymbol(int selectedCount, int index) {
    CNodeListItem* list = List();
    return list != nullptr ? ExportNodeSymbols(*list, *this, selectedCount, index) : 0;
}

uint32_t CNodeItem::OnRemoteLogon(int selectedCount, int index) {''')
# node list: global symbols and every node
edit('quillon/include/quillon/node_list_item.h','''    uint32_t OnRegister() override;''','''    uint32_t OnRegister() override;
    // 0 and 16: symbol files as global symbols; 19: every node's symbols into one file.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension) override;
    uint32_t OnImportSymbol() override;
    uint32_t OnExportSymbol(int selectedCount, int index) override;''')
edit('quillon/src/node_list_item.cpp','uint32_t CNodeListItem::RegisterDrawingProject(const std::string& path) {','''uint32_t CNodeListItem::ImportSymbolFile(const std::string& path, const std::string&) {
    return ImportSymbols(path, ImportTargetOf(*this, nullptr));
}

uint32_t CNodeListItem::OnImportSymbol() {
    return ImportSymbolDialog(*this, nullptr);
}

uint32_t CNodeListItem::OnExportSymbol(int, int) {
    const int count = static_cast<int>(m_nodes.size());
    int index = 1;
    for (CNodeItem& node : m_nodes)
        if (ExportNodeSymbols(*this, node, count, index++) & 4) break;
    return 0;
}

uint32_t CNodeListItem::RegisterDrawingProject(const std::string& path) {''')
edit('quillon/src/node_list_item.cpp','#include "quillon/node_list_item.h"','#include "quillon/node_list_item.h"\n#include "quillon/symbol_files.h"')
# dropped symbol files no item takes: global symbols
edit('quillon/src/quillon_doc.cpp','''            if (CNpjItemHost* host = Host()) host->UpdateAllViews();
    });
}''','''            if (CNpjItemHost* host = Host()) host->UpdateAllViews();
    });
    // Dropped symbol files that no item took are read as global symbols.
    for (DroppedFileKind kind : {DroppedFileKind::LbeSymbols, DroppedFileKind::LinquoSymbols}) {
        app.SetDroppedFileHandler(kind, [this](const std::string& path) {
            if (auto* nodes = dynamic_cast<CNodeListItem*>(m_nodeList.get()))
                ImportSymbols(path, ImportTargetOf(*nodes, nullptr));
        });
    }
}''')
edit('quillon/src/quillon_doc.cpp','''    m_app.SetDroppedFileHandler(DroppedFileKind::DrawingProject, nullptr);''','''    m_app.SetDroppedFileHandler(DroppedFileKind::DrawingProject, nullptr);
    m_app.SetDroppedFileHandler(DroppedFileKind::LbeSymbols, nullptr);
    m_app.SetDroppedFileHandler(DroppedFileKind::LinquoSymbols, nullptr);''')
edit('quillon/src/quillon_doc.cpp','#include "quillon/node_list_item.h"','#include "quillon/node_list_item.h"\n#include "quillon/symbol_files.h"')
