// Code/text tables: the numeric codes of a closed vocabulary and their texts, both ways, and the
// language choice of the framework's built-in texts.
#pragma once

#include "chartkit/export.h"
#include "platform/language.h"
#include "platform/string_table.h"
#include "platform/win_types.h"

namespace chartkit {

using platform::DWORD;

// The string id of an entry that carries its text itself.
constexpr DWORD kCodeTextOwnText = 0xFFFFFFFFu;

// One entry; a table is a static array ended by an entry whose string id is 0.
struct SCodeText {
    DWORD stringId;  // kCodeTextOwnText, or the id of the text in a string table
    DWORD code;
    const char* text;  // null: filled from the string table by CCodeTextTable
};

// Where FillCombo puts a table's texts: a combo box of whatever window system shows it.
class ComboBoxTarget {
public:
    virtual ~ComboBoxTarget() = default;
    // Deletes the first item; returns the number of items left.
    virtual int DeleteFirstItem() = 0;
    virtual void AddString(const char* text) = 0;
};

class CORVANE_CHARTKIT_EXPORT CCodeTextTable {
public:
    // Fills, in place, the text of every entry that has none with its string from ChartKit's
    // table in the library's language (IsJapaneseUser). One array serves one table at a time.
    explicit CCodeTextTable(SCodeText* entries);
    // The same from another string table and language.
    CCodeTextTable(SCodeText* entries, const platform::StringTable& strings,
                   platform::Language language);
    ~CCodeTextTable();
    CCodeTextTable(const CCodeTextTable&) = delete;
    CCodeTextTable& operator=(const CCodeTextTable&) = delete;

    const SCodeText* GetEntries() const { return m_entries; }
    const char* GetTextBlockForTest() const { return m_textBlock; }

    bool FindCode(const char* text, DWORD* code) const { return FindCode(m_entries, text, code); }
    bool FindText(DWORD code, const char** text) const { return FindText(m_entries, code, text); }
    void FillCombo(ComboBoxTarget& combo) const { FillCombo(m_entries, combo); }

    // The lookups work on a bare entries array as well.
    // The first entry whose text equals `text` ignoring ASCII case gives its code and true.
    // Otherwise false, and a non-empty text gives its decimal value (0 when it does not begin
    // with a number) while an empty or null text leaves *code unchanged.
    static bool FindCode(const SCodeText* entries, const char* text, DWORD* code);
    // The first entry with `code` gives its text and true; otherwise the code's "%d" text in a
    // per-thread buffer valid until this thread's next such call, and false.
    static bool FindText(const SCodeText* entries, DWORD code, const char** text);
    // Empties the combo box, then adds every entry's text in table order.
    static void FillCombo(const SCodeText* entries, ComboBoxTarget& combo);

private:
    void fill(const platform::StringTable& strings, platform::Language language);

    char* m_textBlock = nullptr;
    SCodeText* m_entries;
};

// True when the user's language is Japanese (platform::currentLanguage, read at each call).
CORVANE_CHARTKIT_EXPORT bool IsJapaneseUser();

}  // namespace chartkit
