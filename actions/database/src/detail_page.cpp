// The details page's model (see detail_page.h).
#include "actions/database/detail_page.h"

#include "actions/database/db_texts.h"

namespace actions::database {
namespace {

// Moves the connection settings between a parameter record and the page's text fields, and checks
// them on the way back. Loading turns numbers into text; confirming runs its checks first and
// touches the record after they pass, so a returned message means the record is unchanged. The
// check boxes and their field names take part for the write kind alone.
constexpr size_t kMaxDigits = 10;
constexpr int64_t kMaxConnectionTime = 2147483647;
constexpr int64_t kMaxRetryCount = 32;
constexpr int64_t kMaxDisconnectTime = 1440;

// Digits "0" to "9" only, at most ten of them.
bool digitsOnly(const std::string& text) {
    // An empty text passes this function, so the caller must reject it separately.
    if (text.size() > kMaxDigits) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t valueOf(const std::string& digits) {
    int64_t value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

void DetailPage::LoadDetailForm(const DbActionParameter& record) {
    if (m_kind == Kind::Write) {
        Check1 = record.WriteNodeName != 0;
        Check2 = record.WriteTime != 0;
        Text1 = record.NodeNameField;
        Text2 = record.TimeField;
    }
    Text3 = std::to_string(record.ServerConnectionTime);
    Text4 = std::to_string(record.RetryCount);
    TextDisconnectTime = std::to_string(record.DisconnectTime);
}

std::string DetailPage::OK_Click(DbActionParameter& record) const {
    if (m_kind == Kind::Write) {
        if (Check1 && Text1.empty()) return m_texts(kTextNodeFieldMissing);
        if (Check2 && Text2.empty()) return m_texts(kTextTimeFieldMissing);
    }
    const std::pair<const std::string*, uint32_t> fields[] = {
        {&Text3, kTextConnectionTimeRange}, {&Text4, kTextRetryCountRange}, {&TextDisconnectTime, kTextDisconnectTimeRange}};
    // Empty fields are looked for in all three before any digits are checked, so an empty last
    // field is reported ahead of a bad character in the first.
    for (const auto& [text, message] : fields)
        if (text->empty()) return m_texts(message);
    for (const auto& [text, message] : fields)
        if (!digitsOnly(*text)) return m_texts(message);
    const int64_t connectionTime = valueOf(Text3);
    const int64_t retryCount = valueOf(Text4);
    const int64_t disconnectTime = valueOf(TextDisconnectTime);
    // "2147483648" has ten digits and passes digitsOnly, but is refused here, which keeps the
    // 32-bit casts below from overflowing.
    if (connectionTime == 0 || connectionTime > kMaxConnectionTime) return m_texts(kTextConnectionTimeRange);
    if (retryCount > kMaxRetryCount) return m_texts(kTextRetryCountRange);
    if (disconnectTime == 0 || disconnectTime > kMaxDisconnectTime) return m_texts(kTextDisconnectTimeRange);
    if (m_kind == Kind::Write) {
        // Stored as exactly kCheckOn, because the direct write compares with that value, while
        // loading accepts any non-zero number.
        record.WriteNodeName = Check1 ? kCheckOn : 0;
        record.WriteTime = Check2 ? kCheckOn : 0;
        record.NodeNameField = Text1;
        record.TimeField = Text2;
    }
    record.ServerConnectionTime = static_cast<int32_t>(connectionTime);
    record.RetryCount = static_cast<int32_t>(retryCount);
    record.DisconnectTime = static_cast<int32_t>(disconnectTime);
    return {};
}

}  // namespace actions::database
