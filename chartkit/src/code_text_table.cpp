// Code/text tables: texts filled from the string table into one owned block, lookups both ways.
#include "chartkit/code_text_table.h"

#include "chartkit/strings.h"
#include "text_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace chartkit {
// Fills missing texts in a caller's code/text array and translates between codes and texts. The
// constructors run fill, which copies the texts into one malloc block and points the entries into
// it. The destructor frees that block, so entries filled this way must not be read once the table
// is gone. The static lookups and FillCombo need no table object and walk an array up to the entry
// whose stringId is 0.
bool IsJapaneseUser() {
    // Read at each call: the texts made after a switch of the user's language follow it.
    return platform::currentLanguage() == platform::Language::Japanese;
}

CCodeTextTable::CCodeTextTable(SCodeText* entries) : m_entries(entries) {
    fill(chartkitStrings(),
         IsJapaneseUser() ? platform::Language::Japanese : platform::Language::English);
}

CCodeTextTable::CCodeTextTable(SCodeText* entries, const platform::StringTable& strings,
                               platform::Language language)
    : m_entries(entries) {
    fill(strings, language);
}

CCodeTextTable::~CCodeTextTable() {
    std::free(m_textBlock);
}

void CCodeTextTable::fill(const platform::StringTable& strings, platform::Language language) {
    if (m_entries == nullptr) return;
    // A missing string is an empty text, so every entry ends up with one.
    auto resource = [&](DWORD id) {
        const char* found = strings.find(id, language);
        return found != nullptr ? found : "";
    };
    // Two passes: sizes first, then copies. Missing texts of 3 and 5 characters need 4 + 6 = 10
    // bytes; both passes skip entries that already have a text.
    size_t total = 0;
    for (const SCodeText* e = m_entries; e->stringId != 0; ++e) {
        if (e->text == nullptr) total += std::strlen(resource(e->stringId)) + 1;
    }
    if (total == 0) return;
    m_textBlock = static_cast<char*>(std::malloc(total));
    if (m_textBlock == nullptr) return;  // the entries keep no text; lookups skip them
    char* next = m_textBlock;
    for (SCodeText* e = m_entries; e->stringId != 0; ++e) {
        if (e->text != nullptr) continue;
        const char* text = resource(e->stringId);
        size_t size = std::strlen(text) + 1;
        std::memcpy(next, text, size);
        e->text = next;
        next += size;
    }
}

bool CCodeTextTable::FindCode(const SCodeText* entries, const char* text, DWORD* code) {
    if (text == nullptr) return false;
    for (const SCodeText* e = entries; e != nullptr && e->stringId != 0; ++e) {
        if (e->text != nullptr && text_rules::equalsIgnoringCase(e->text, text)) {
            *code = e->code;
            return true;
        }
    }
    // Without a match the text is read as a decimal number, so *code can change although the
    // result is false. An empty text leaves it alone.
    if (*text != '\0') *code = text_rules::decimalValue(text, 0);
    return false;
}

bool CCodeTextTable::FindText(const SCodeText* entries, DWORD code, const char** text) {
    for (const SCodeText* e = entries; e != nullptr && e->stringId != 0; ++e) {
        if (e->code == code && e->text != nullptr) {
            *text = e->text;
            return true;
        }
    }
    // Each thread has its own buffer, and its next failed lookup overwrites the number returned
    // here.
    thread_local char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(code));
    *text = buffer;
    return false;
}

void CCodeTextTable::FillCombo(const SCodeText* entries, ComboBoxTarget& combo) {
    while (combo.DeleteFirstItem() > 0) {
    }
    for (const SCodeText* e = entries; e != nullptr && e->stringId != 0; ++e) {
        // An entry without text still adds an empty item, so there is one item per entry.
        combo.AddString(e->text != nullptr ? e->text : "");
    }
}

}  // namespace chartkit
