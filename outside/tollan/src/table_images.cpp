// Table images from a project file (planbase) and from the LadderTab tables of the install folder.
// A project file is checked to be a project before any table of it is opened.
#include "tollan/table_images.h"

#include "planbase/npj_images.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"
#include "tolapi/action_content.h"
#include "tolapi/controller_types.h"
#include "tolapi/environment.h"
#include "tolapi/published_tables.h"
#include "tolapi/system_log.h"

#include "laddertab/table_block.h"
#include "laddertab/table_file.h"

#include "automation/class_registry.h"
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace outside::tollan {

namespace fs = std::filesystem;
using tolapi::DWORD;

namespace {

// Closes the node chain and the two install chains of controller types and device limits. It goes
// in even when no record came before it, so such an image is never empty.
constexpr uint8_t kEndRecord[8] = {8, 0, 0, 0, 0, 0, 0, 0x80};

// May move the image's storage, so a pointer into the image taken earlier must not be used after a
// call.
void append(Image& image, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    image.insert(image.end(), bytes, bytes + size);
}

// A SQLite 3 file begins with these 16 bytes; anything else is no project file.
bool looksLikeProjectFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    // A file shorter than 16 bytes fails this read and counts as no project.
    if (!in.read(head, sizeof head)) return false;
    // The literal has 15 characters, so the 16th byte compared is its terminating zero, which the
    // file must hold too.
    return std::memcmp(head, "SQLite format 3", 16) == 0;
}

// Lays out a zero-filled header of kNodeChainOffset bytes, then the node records in the order
// given, then the end record. The header must be complete before the first append, because head
// points into storage that append may replace.
Image nodeImage(const std::string& path, const tolapi::CProjectCommon& common,
                const std::vector<tolapi::CNodeProperty>& nodes) {
    Image image(tolapi::kNodeChainOffset, 0);
    auto* head = reinterpret_cast<tolapi::CProgramNPJImage*>(image.data());
    // A path longer than the field is cut to fit and still ends in a zero.
    std::snprintf(head->ProjectPath, sizeof head->ProjectPath, "%s", path.c_str());
    head->Common = common;
    for (const tolapi::CNodeProperty& node : nodes) append(image, &node, sizeof node);
    append(image, kEndRecord, sizeof kEndRecord);
    return image;
}

}  // namespace

// Gives each project table a valid image without entries rather than an empty vector, since
// TablePublisher::publish refuses an image of no bytes.
ProjectImages emptyProjectImages() {
    ProjectImages images;
    tolapi::CProjectCommon common{};
    common.Size = sizeof common;
    images.nodes = nodeImage("", common, {});
    images.symbols.assign(4, 0);
    // The first word is the byte size of the whole action image with this header in it: two words
    // of 4 bytes make 8. loadProjectImages relies on the same word to know how much to copy.
    const DWORD actionHead[2] = {sizeof actionHead, 0};
    append(images.actions, actionHead, sizeof actionHead);
    return images;
}

// Fills the images only for an empty path or after every table was read; otherwise code and
// message tell why, and the images stay as they were built. The attachments image must exist
// before the call, because the actions take their module numbers from it.
ProjectLoad loadProjectImages(const std::string& path, const Image& attachments) {
    ProjectLoad load;
    // No path: the server drops its project (the editor's New) and holds the empty tables.
    if (path.empty()) {
        load.images = emptyProjectImages();
        return load;
    }
    // A file that is not there or cannot be read is a matter of access, not of its content.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A folder passes this test, as it exists and is not a regular file, and is then turned down
    // below as no project file.
    if (!fs::exists(status) ||
        (fs::is_regular_file(status) && !std::ifstream(path, std::ios::binary))) {
        load.code = kLoadFileAccess;
        load.message = "cannot read the project file: " + path;
        return load;
    }
    // The signature is tested first, so CDBVersionRead never gets a file that lacks it. The
    // constant is cast because the result is a signed int, where it reads as -2147483647.
    if (!looksLikeProjectFile(path) ||
        CDBVersionRead(path.c_str()) == static_cast<int>(0x80000001u)) {
        load.code = kLoadNotProjectFile;
        load.message = "not a network project file: " + path;
        return load;
    }
    int commonSize = 0;
    // This block, the symbols and the actions are held through plain pointers until the three
    // Delete calls at the end. A return added in between would leak them.
    tolapi::CProjectCommon* common = CDBCookingProjectCommon(path.c_str(), &commonSize);
    std::vector<tolapi::CNodeProperty> nodes;
    bool nodesRead = false;
    NpjTableHandle handle = nullptr;
    if (CDBNodePropertyReadOpen(&handle, path.c_str())) {
        nodesRead = true;
        while (!CDBNodePropertyIsEOFRead(handle)) {
            planbase::CNodePropertyDB row;
            if (!CDBNodePropertyRecordRead(handle, &row)) {
                CDBNodePropertyClose(handle);
                // One unreadable row fails the whole load; the nodes gathered so far are dropped,
                // so no project is published with part of its nodes.
                nodesRead = false;
                break;
            }
            tolapi::CNodeProperty record{};
            CDBNodePropertyDBToBin(&row, &record, 0);
            nodes.push_back(record);
        }
    }
    void* symbols = CDBCookingSymbol(path.c_str());
    void* actions = CDBCookingAction(path.c_str());
    // All four reads must succeed before any image is filled, so a caller never gets the nodes of
    // a project without its symbols or actions.
    if (common == nullptr || !nodesRead || symbols == nullptr || actions == nullptr) {
        load.code = kLoadFailed;
        load.message = "the tables of " + path + " could not be read";
    } else {
        load.images.nodes = nodeImage(path, *common, nodes);
        DWORD count = 0;
        std::memcpy(&count, symbols, 4);
        // The symbol block starts with a count of records, so its length is worked out: 3 symbols
        // take 4 + 3 * sizeof(CSymbol) bytes. The action block differs, as its first word is
        // already the length in bytes.
        append(load.images.symbols, symbols, 4 + size_t{count} * sizeof(tolapi::CSymbol));
        DWORD total = 0;
        std::memcpy(&total, actions, 4);
        append(load.images.actions, actions, total);
        // The module number of each action: its ProgID's place in the installed modules.
        const auto* att = reinterpret_cast<const tolapi::CProgramATTImage*>(attachments.data());
        // Actions vary in length, so the walk steps from one to the next by each record's own
        // Size. The numbers are written in place and the image does not grow, which keeps the
        // action pointer valid.
        size_t offset = sizeof(tolapi::CProgramACTImage);
        while (offset + tolapi::kActionFixedSize <= load.images.actions.size()) {
            auto* action = reinterpret_cast<tolapi::CAction*>(load.images.actions.data() + offset);
            // A Size below the fixed part could keep the walk on the same spot, and one beyond the
            // remaining bytes would lead out of the image. The walk stops there and the actions
            // after it keep the number they came with.
            if (action->Size < tolapi::kActionFixedSize ||
                action->Size > load.images.actions.size() - offset)
                break;
            // Fewer than 4 bytes cannot even hold the module count, so GetObjectNo is not asked
            // and the number is 0.
            action->AttachmentNo =
                attachments.size() >= 4
                    ? att->GetObjectNo(action->AttachmentObject, attachments.size())
                    : 0;
            offset += action->Size;
        }
    }
    CDBCookingProjectCommonDelete(common);
    CDBCookingSymbolDelete(symbols);
    CDBCookingActionDelete(actions);
    return load;
}

// Builds the install tables in one pass over the folder. A table file that cannot be read is
// logged and left out, and the others still go in.
InstallImages makeInstallImages(const std::string& ladderTabFolder) {
    InstallImages images;
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields no entries instead of an
    // exception, and the chains then hold just their end records.
    for (const auto& entry : fs::directory_iterator(ladderTabFolder, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (ext == ".TBL" && entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the records the same order on every run over
    // the same files.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        outside::laddertab::ControllerTable table;
        std::string error;
        if (!outside::laddertab::readTableFile(file, table, error)) {
            tolapi::OutputLog(1, "TOLLAN: controller-type table skipped: ", error.c_str());
            continue;
        }
        const std::vector<uint8_t> block = outside::laddertab::makeTableBlock(table);
        Image record(tolapi::kPlcRecordBlockOffset, 0);
        // The size counts the header as well as the block, so adding it to a record's start gives
        // the start of the next one.
        const DWORD size = static_cast<DWORD>(record.size() + block.size());
        std::memcpy(record.data(), &size, 4);
        std::snprintf(reinterpret_cast<char*>(record.data() + tolapi::kPlcRecordPathOffset),
                      tolapi::kPlcRecordPathSize, "%s", file.string().c_str());
        append(record, block.data(), block.size());
        append(images.controllerTypes, record.data(), record.size());

        tolapi::CLadderTab ladderTab;
        ladderTab.Init(file.string().c_str(), block.data(), block.size());
        tolapi::CDevLimitTbl* limits = ladderTab.CreateDevLimitTbl();
        // A type may have no limit table and then adds nothing here, so devLimits can hold fewer
        // records than controllerTypes and the two cannot be matched by position.
        if (limits != nullptr) {
            append(images.devLimits, limits, limits->Size);
            tolapi::CLadderTab::DeleteDevLImitTbl(limits);
        }
        // Reached once for each controller record added, so types[i] belongs to the i-th record of
        // controllerTypes.
        images.types.push_back(table.type);
    }
    append(images.controllerTypes, kEndRecord, sizeof kEndRecord);
    append(images.devLimits, kEndRecord, sizeof kEndRecord);
    images.attachments = makeAttachmentImage(tolapi::CEnvironment().GetAttachmentDir());
    return images;
}

namespace {

// Compares whole path components after resolving links and dots. For the folder /a/b, the file
// /a/b/c.dll gives c.dll and passes, while /a/bc/c.dll gives ../bc/c.dll and fails, though a plain
// prefix test would accept it. The folder itself gives "." and does not count.
bool liesUnder(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    const fs::path relative = f.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool endsWithNoCase(const std::string& text, const std::string& end) {
    // Without this test the start position for a text shorter than the ending would lie before the
    // text.
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 127 may have, hence
        // the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

// Works in two passes: the first picks the classes with the right suffix that are in-process
// servers under contentFolder, the second writes their count and one fixed-size record each.
// Record order is the order of the registry enumeration.
Image makeAttachmentImage(const std::string& contentFolder) {
    struct Module {
        std::string progId;
        std::string clsid;
    };
    std::vector<Module> modules;
    std::string name;
    for (DWORD i = 0; platform::RegEnumKeyEx(platform::HKEY_CLASSES_ROOT, i, &name) ==
                      platform::ERROR_SUCCESS;
         ++i) {
        if (!endsWithNoCase(name, tolapi::action_content::kProgIdSuffix)) continue;
        automation::ClassEntry entry;
        if (automation::FAILED(automation::lookupClass(name, &entry)) ||
            entry.kind != automation::ServerKind::InProcess ||
            !liesUnder(entry.path, contentFolder))
            continue;
        // Equal length is refused too, as the field also needs its terminating zero. A cut ProgID
        // would name a different class, whereas a title that is too long is merely shortened
        // below.
        if (name.size() >= sizeof(tolapi::CAttachment::ProgID)) continue;
        modules.push_back({name, entry.clsid});
    }
    Image image(4, 0);
    const DWORD count = static_cast<DWORD>(modules.size());
    std::memcpy(image.data(), &count, 4);
    namespace ac = tolapi::action_content;
    for (const Module& module : modules) {
        const std::string& progId = module.progId;
        // Title and access as the module's registration gives them, else its ProgID and both.
        const std::string classKey = "CLSID\\" + module.clsid;
        const std::string title =
            platform::regReadString(platform::HKEY_CLASSES_ROOT, classKey, ac::kTitleValue).value_or(progId);
        const DWORD access =
            platform::regReadDword(platform::HKEY_CLASSES_ROOT, classKey, ac::kAccessValue).value_or(ac::kDefaultAccess);
        tolapi::CAttachment record{};
        // value_or covers a missing title only; one that is registered but blank is replaced by
        // the ProgID here.
        std::snprintf(record.Title, sizeof record.Title, "%s", title.empty() ? progId.c_str() : title.c_str());
        record.Access = access;
        for (auto& id : record.DispIds) id = static_cast<DWORD>(-1);
        std::snprintf(record.ProgID, sizeof record.ProgID, "%s", progId.c_str());
        append(image, &record, sizeof record);
    }
    return image;
}

}  // namespace outside::tollan
