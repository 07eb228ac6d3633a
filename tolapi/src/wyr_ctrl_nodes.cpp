// CWyrCtrl: the node table (lookups by IP or name, adding, changing and deleting nodes, growing
// the table by republishing it) and the node lists that dialogs fill.
#include "tolapi/wyr_ctrl.h"

#include "tolapi/mbcs.h"
#include "tolapi/node_address.h"
#include "wyr_ctrl_tables.h"

#include "automation/safe_array.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace tolapi {

using wyr_tables::fieldText;
using wyr_tables::NodeChain;

namespace {
// Keeps nodes as a chain of records closed by an end marker, read and changed in place in the
// attached block. Lookups walk the chain from its start and give back pointers into it; additions
// write over the end marker and set a new one, and deletions pull the tail forward.
// AdjustmentNodeProperty ties these together and moves a node's symbols along when its IP changes.
// Each change is counted with NoteTableChange. The list functions copy the names out first, so
// most of their work is done after detaching. Device limit tables are added in the same chain
// manner to a block of their own.
constexpr int kNodeNameRegistered = 9352;
constexpr int kNodeNotRegistered = 9353;
constexpr int kNumberNotRegistered = 9371;
constexpr int kIllegalParameter = 9406;
// Spare bytes asked for beyond the need when a table grows, so that the next additions can fit
// without growing it again.
constexpr DWORD kNodeGrowth = 10680;
constexpr DWORD kDevLimitGrowth = 36520;

// Clears the whole output before copying and offers one byte less than its size, which leaves room
// for the closing zero. With the default the caller's buffer must hold 32 bytes.
void copyName(char* out, const char* field, size_t fieldSize, size_t outSize = 32) {
    const std::string text = fieldText(field, fieldSize);
    std::memset(out, 0, outSize);
    MbsCopyN(out, text.c_str(), static_cast<int>(outSize) - 1);
}
}  // namespace

namespace wyr_tables {
bool sameName(const char* field, size_t size, const char* name) {
    if (name == nullptr) return false;
    return MbsICmp(fieldText(field, size).c_str(), name) == 0;
}
}  // namespace wyr_tables

// Matches on either key, and the first record in chain order wins: if record 1 has the name and
// record 2 the IP, record 1 is returned. A null name leaves only the IP to compare.
CNodeProperty* CWyrCtrl::FindNodeProperty(DWORD ip, const CName* name) {
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    if (chain.size < kNodeChainOffset) return nullptr;
    const std::string wanted = name ? fieldText(name->text, sizeof(name->text)) : std::string();
    CNodeProperty* found = nullptr;
    chain.walk([&](CNodeProperty* node) {
        if (node->IPAdr == ip ||
            (name != nullptr && wyr_tables::sameName(node->NodeName, 32, wanted.c_str()))) {
            found = node;
            return false;
        }
        return true;
    });
    return found;
}

CNodeProperty* CWyrCtrl::FindNodeProperty(DWORD ip) {
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    CNodeProperty* found = nullptr;
    chain.walk([&](CNodeProperty* node) {
        if (node->IPAdr != ip) return true;
        found = node;
        return false;
    });
    return found;
}

// The pointer found lies in the table itself, so the caller stays attached for as long as it uses
// the record.
CNodeProperty* CWyrCtrl::FindNodeProperty(const char* name) {
    if (name == nullptr) return nullptr;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    CNodeProperty* found = nullptr;
    chain.walk([&](CNodeProperty* node) {
        if (!wyr_tables::sameName(node->NodeName, 32, name)) return true;
        found = node;
        return false;
    });
    return found;
}

CNodeProperty* CWyrCtrl::FindNodeProperty(const CName* name) {
    if (name == nullptr) return nullptr;
    return FindNodeProperty(fieldText(name->text, sizeof(name->text)).c_str());
}

// Either output may be null, and neither is written unless the node is found.
int CWyrCtrl::GetIPAdr(const char* node, DWORD* ip, DWORD* plcType) {
    if (node == nullptr || node[0] == '\0') return kIllegalParameter;
    DWORD address = 0;
    // The first character alone decides: text starting with a digit is parsed as an address and
    // not tried as a name, so "3rd" can only succeed if wd_ToIPAdr accepts it.
    const bool byAddress = std::isdigit(static_cast<unsigned char>(node[0])) != 0;
    if (byAddress && wd_ToIPAdr(node, &address, kIpAllowSerialNode) != 0) return kNodeNotRegistered;
    if (int code = AttachNodeProperty()) return code;
    const CNodeProperty* found = byAddress ? FindNodeProperty(address) : FindNodeProperty(node);
    int result = kNodeNotRegistered;
    if (found != nullptr) {
        if (ip) *ip = found->IPAdr;
        if (plcType) *plcType = found->PLCType;
        result = 0;
    }
    DetachNodeProperty();
    return result;
}

// When name is given it must have room for 32 bytes, since copyName clears that many.
int CWyrCtrl::GetNodeName(DWORD ip, char* name, DWORD* plcType) {
    if (int code = AttachNodeProperty()) return code;
    const CNodeProperty* found = FindNodeProperty(ip);
    int result = kNodeNotRegistered;
    if (found != nullptr) {
        if (name) copyName(name, found->NodeName, sizeof(found->NodeName));
        if (plcType) *plcType = found->PLCType;
        result = 0;
    }
    DetachNodeProperty();
    return result;
}

int CWyrCtrl::IPAdrToNodeName(DWORD ip, char* out) {
    if (out == nullptr) return kIllegalParameter;
    // Any failure of the lookup, a failed attach included, falls back to the address as text, so
    // the caller has something to display.
    if (GetNodeName(ip, out, nullptr) != 0) wd_ToIPStr(ip, out, 32);
    return 0;
}

// Appends without looking for an equal IP or name; AdjustmentNodeProperty makes that check before
// it calls here.
int CWyrCtrl::AddNodeProperty(const CNodeProperty* record) {
    if (record == nullptr) return kIllegalParameter;
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    size_t endOffset = kNodeChainOffset;
    if (chain.size < kNodeChainOffset) {
        DetachNodeProperty();
        return kIllegalParameter;
    }
    chain.walk([](CNodeProperty*) { return true; }, &endOffset);
    // The new record starts where the end marker stands now, so the space needed is the used part,
    // the record and a fresh marker.
    const size_t needed = endOffset + sizeof(CChainRecordHead) + kNodePropertyFullSize;
    if (chain.size < needed) {
        if (int code = growTable(m_lookNpj.get(), static_cast<DWORD>(needed + kNodeGrowth))) {
            DetachNodeProperty();
            return code;
        }
        // The block may have moved when it grew, so its address and size are read again. endOffset
        // is counted from the start of the area and stays usable.
        chain.area = area(m_lookNpj.get(), chain.size);
    }
    CNodeProperty copy = *record;
    // Size and EndFlag are set here whatever the caller passed, because the walk depends on them
    // to find the next record and the end.
    copy.Size = kNodePropertyFullSize;
    copy.EndFlag = 0;
    std::memcpy(chain.area + endOffset, &copy, sizeof(copy));
    const CChainRecordHead end{sizeof(CChainRecordHead), kChainEndFlag};
    std::memcpy(chain.area + endOffset + sizeof(copy), &end, sizeof(end));
    m_master.NoteTableChange();
    DetachNodeProperty();
    return 0;
}

// Decides by who holds the new IP and the new name now. With A at IP 1 and B at IP 2, changing A
// to IP 3 finds the name on A itself, overwrites it and moves its symbols from 1 to 3. Changing A
// to IP 2 finds B by IP and A by name, and is refused. Without an old record, a free IP and name
// lead to an addition.
int CWyrCtrl::AdjustmentNodeProperty(const CNodeProperty* newRecord,
                                     const CNodeProperty* oldRecord) {
    if (newRecord == nullptr) return kIllegalParameter;
    if (int code = AttachNodeProperty()) return code;
    CNodeProperty* old = oldRecord ? FindNodeProperty(oldRecord->IPAdr) : nullptr;
    CNodeProperty* byIp = FindNodeProperty(newRecord->IPAdr);
    const std::string newName = fieldText(newRecord->NodeName, sizeof(newRecord->NodeName));
    CNodeProperty* byName = FindNodeProperty(newName.c_str());
    const DWORD oldIp = oldRecord ? oldRecord->IPAdr : 0;

    auto overwrite = [&](CNodeProperty* target) {
        CNodeProperty copy = *newRecord;
        copy.Size = kNodePropertyFullSize;
        copy.EndFlag = 0;
        std::memcpy(target, &copy, sizeof(copy));
        // Counted at the write itself: a later step that fails leaves the record changed.
        m_master.NoteTableChange();
    };
    int result = 0;
    if (byIp == nullptr && byName == nullptr) {
        if (old != nullptr) {
            overwrite(old);
            // The symbols refer to their node by IP, so they must follow it to the new address.
            result = AdjustmentSymbolIPAdr(newRecord->IPAdr, oldIp);
        } else {
            // This can move the table, so old, byIp and byName must not be used after it.
            result = AddNodeProperty(newRecord);
        }
    } else if (byIp == nullptr) {
        if (byName == old) {
            overwrite(old);
            result = AdjustmentSymbolIPAdr(newRecord->IPAdr, oldIp);
        } else {
            result = kNodeNameRegistered;
        }
    } else if (byName == nullptr) {
        if (byIp == old) {
            // The IP still belongs to the edited record and only the name is new, so the symbols
            // need no change.
            overwrite(old);
        } else {
            // The same error number serves for an IP that another node holds.
            result = kNodeNameRegistered;
        }
    } else if (byIp == byName && (old == nullptr || old == byIp)) {
        overwrite(byIp);
    } else {
        // Both IP and name belong to other nodes than the one edited: taking them would
        // overwrite a second node.
        result = kNodeNameRegistered;
    }
    DetachNodeProperty();
    return result;
}

// Removes at most one record, the first that matches by IP or by name. The node's entries in the
// symbol table are not touched.
void CWyrCtrl::DeleteNodeProperty(DWORD ip, const CName* name) {
    if (AttachNodeProperty() != 0) return;
    if (CNodeProperty* found = FindNodeProperty(ip, name)) DeleteNodePropertyDirect(found);
    DetachNodeProperty();
}

void CWyrCtrl::DeleteNodePropertyDirect(CNodeProperty* record) {
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    if (record == nullptr || chain.area == nullptr) return;
    auto* at = reinterpret_cast<BYTE*>(record);
    // The record must lie within the chain of the current area; a pointer from elsewhere is
    // ignored.
    if (at < chain.area + kNodeChainOffset || at >= chain.area + chain.size) return;
    size_t endOffset = 0;
    chain.walk([](CNodeProperty*) { return true; }, &endOffset);
    const size_t offset = static_cast<size_t>(at - chain.area);
    const size_t tail = endOffset + sizeof(CChainRecordHead);
    if (offset >= endOffset || tail > chain.size) return;
    // Moves all that follows the record, end marker included, down over it. With a record of 100
    // bytes at 300 and the marker at 700, the 300 bytes from 400 on and the marker move to 300,
    // and the chain then ends at 600.
    std::memmove(at, at + record->Size, tail - offset - record->Size);
    m_master.NoteTableChange();
}

// Returns 0 when the table cannot be read, which looks the same as no flags set; GetPortNo gives
// the same flags with an error code.
DWORD CWyrCtrl::GetProjectFlags() {
    if (AttachNodeProperty() != 0) return 0;
    size_t size = 0;
    const BYTE* data = area(m_lookNpj.get(), size);
    DWORD flags = 0;
    if (data != nullptr && size >= kNodeChainOffset)
        flags = reinterpret_cast<const CProgramNPJImage*>(data)->Common.ProjectFlags;
    DetachNodeProperty();
    return flags;
}

int CWyrCtrl::GetPortNo(WORD* port, DWORD* flags) {
    if (int code = AttachNodeProperty()) return code;
    size_t size = 0;
    const BYTE* data = area(m_lookNpj.get(), size);
    // Stays the result when the area is too small to hold the common part; the outputs are then
    // left as they were.
    int result = kIllegalParameter;
    if (data != nullptr && size >= kNodeChainOffset) {
        const auto* image = reinterpret_cast<const CProgramNPJImage*>(data);
        if (port) *port = static_cast<WORD>(image->Common.PortNo);
        if (flags) *flags = image->Common.ProjectFlags;
        result = 0;
    }
    DetachNodeProperty();
    return result;
}

namespace {
// The node names of the table, in order.
std::vector<std::string> nodeNames(const NodeChain& chain) {
    std::vector<std::string> names;
    chain.walk([&](CNodeProperty* node) {
        names.push_back(fieldText(node->NodeName, sizeof(node->NodeName)));
        return true;
    });
    return names;
}
}  // namespace

int CWyrCtrl::FindALLNodesProperty(CComboBox& box) {
    box.ResetContent();
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    for (const std::string& name : nodeNames(chain)) box.AddString(name);
    DetachNodeProperty();
    return 0;
}

int CWyrCtrl::GetAllNodesNo(WORD* count) {
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    if (count) *count = static_cast<WORD>(nodeNames(chain).size());
    DetachNodeProperty();
    return 0;
}

// The index counts from 0 in table order. The name is emptied first, so after an error it reads as
// an empty string.
int CWyrCtrl::GetSpecifiedNodeProperty(WORD index, char* name) {
    if (name) name[0] = '\0';
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    const auto names = nodeNames(chain);
    DetachNodeProperty();
    if (index >= names.size()) return kNumberNotRegistered;
    if (name) MbsCopyN(name, names[index].c_str(), 31);
    return 0;
}

int CWyrCtrl::GetAllNodesPropertyToStr(char names[][32], WORD max, WORD* count) {
    // All rows are cleared up front, so those past the last node read as empty, and so does the
    // whole array if the attach fails.
    if (names != nullptr)
        for (WORD i = 0; i < max; ++i) std::memset(names[i], 0, 32);
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    const auto all = nodeNames(chain);
    DetachNodeProperty();
    // The count given back is the number of rows written, not of nodes in the table: 5 nodes with
    // max 3 give 3, and a null array gives 0.
    WORD n = 0;
    for (; n < max && n < all.size() && names != nullptr; ++n)
        MbsCopyN(names[n], all[n].c_str(), 31);
    if (count) *count = n;
    return 0;
}

int CWyrCtrl::GetAllNodesPropertyToVariant(automation::Variant* out) {
    if (out == nullptr) return kIllegalParameter;
    if (int code = AttachNodeProperty()) return code;
    NodeChain chain;
    chain.area = area(m_lookNpj.get(), chain.size);
    const auto all = nodeNames(chain);
    DetachNodeProperty();
    automation::SafeArray array;
    // One dimension with lower bound 0 and one text per node. The caller's variant is assigned
    // only once the array is complete.
    if (automation::FAILED(automation::SafeArray::create(
            automation::VarType::Text, {{0, static_cast<uint32_t>(all.size())}}, &array)))
        return kIllegalParameter;
    for (size_t i = 0; i < all.size(); ++i)
        *array.at(static_cast<int32_t>(i)) = automation::Variant(all[i]);
    *out = automation::Variant(std::move(array));
    return 0;
}

int CWyrCtrl::AddDevLimitTbl(const CDevLimitTbl* table) {
    // Size must be exactly the head plus one CDevLimit for each bit and word entry: BitCount 2 and
    // WordCount 3 need five. The 64-bit sum matters, as in 32 bits 0xFFFFFFFF plus 1 would wrap to
    // 0 and let a far too small table through.
    if (table == nullptr || table->Size < sizeof(CDevLimitTbl) ||
        table->Size !=
            sizeof(CDevLimitTbl) +
                sizeof(CDevLimit) * (static_cast<uint64_t>(table->BitCount) + table->WordCount))
        return kIllegalParameter;
    if (int code = AttachDevLimitTbl()) return code;
    size_t size = 0;
    BYTE* data = area(m_lookDev.get(), size);
    // Ends up just past the last record. An empty table leaves it at 0, so the first record goes
    // to the very start of the area.
    size_t endOffset = 0;
    ForEachChainRecord(data, size, sizeof(CChainRecordHead),
                       [&](const BYTE* record, DWORD recordSize) {
                           endOffset = static_cast<size_t>(record - data) + recordSize;
                           return true;
                       });
    const size_t needed = endOffset + sizeof(CChainRecordHead) + table->Size;
    if (size < needed) {
        if (int code = growTable(m_lookDev.get(), static_cast<DWORD>(needed + kDevLimitGrowth))) {
            DetachDevLimitTbl();
            return code;
        }
        data = area(m_lookDev.get(), size);
    }
    std::memcpy(data + endOffset, table, table->Size);
    // The caller's table is const, so the flag is cleared in the copy; left set, it could end the
    // chain at this record.
    reinterpret_cast<CDevLimitTbl*>(data + endOffset)->EndFlag = 0;
    const CChainRecordHead end{sizeof(CChainRecordHead), kChainEndFlag};
    std::memcpy(data + endOffset + table->Size, &end, sizeof(end));
    m_master.NoteTableChange();
    DetachDevLimitTbl();
    return 0;
}

}  // namespace tolapi
