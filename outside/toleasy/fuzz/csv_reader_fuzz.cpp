// Fuzz target of TolEasy's CSV reader: any text is split into fields by the packed-text reader
// and by GetCSVWord alike, within the caller's buffers, and the fields packed again read back the
// same, also when the row call reads them at once. Seeds: node CSV lines and packed parameter texts.
#include "toleasy/toleasy.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "csv reader: %s\n", what);
    std::abort();
}

std::vector<std::string> readAll(const std::string& text) {
    std::vector<std::string> fields;
    const uint32_t reader = CSVToStart(text.c_str());
    if (reader == 0) broken("no reader");
    while (IsCSVEnd(reader) == 0) {
        char field[64];
        const int32_t code = CSVToStr(reader, field, sizeof field);
        if (code != 0 && code != kTolEasyTextTooLong) broken("a field before the end failed");
        if (std::strlen(field) >= sizeof field) broken("field past its buffer");
        fields.emplace_back(field);
        if (fields.size() > text.size() + 1) broken("more fields than the text can hold");
    }
    int16_t number = 0;
    if (CSVToShort(reader, &number) == 0) broken("a number past the end");
    CSVToEnd(reader);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Texts cross as NUL-terminated: the reader sees the input up to its first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    const std::vector<std::string> fields = readAll(text);

    // The row call gives the same fields, up to the first cut one, then the one past the end.
    {
        const uint32_t count = static_cast<uint32_t>(fields.size() + 1);
        std::string texts(text.size(), '\0');
        std::vector<uint32_t> ends(count);
        uint32_t given = 0;
        const int32_t code = CSVToStrs(text.c_str(), count, 64, texts.data(),
                                       static_cast<uint32_t>(texts.size()), ends.data(), &given);
        if (code != kTolEasyNotRegistered && code != kTolEasyTextTooLong) broken("the row call's code");
        if (given == 0 || given > count) broken("the row call's field count");
        for (uint32_t i = 0; i < given; ++i) {
            const uint32_t begin = i == 0 ? 0 : ends[i - 1];
            if (begin > ends[i] || ends[i] > texts.size()) broken("the row call's field ends");
            const std::string field = texts.substr(begin, ends[i] - begin);
            if (i < fields.size() ? field != fields[i] : !field.empty())
                broken("the row call disagrees");
        }
        if (code == kTolEasyNotRegistered && given != count) broken("the row call stopped early");
        if (code == kTolEasyTextTooLong && fields[given - 1].size() < 60) broken("a cut without need");
    }

    const char* cursor = text.c_str();
    size_t words = 0;
    char word[64];
    while (cursor != nullptr) {
        const int32_t code = GetCSVWord(&cursor, word, sizeof word);
        if (code != 0 && code != kTolEasyTextTooLong) break;
        if (text.empty() ? word[0] != '\0' : words >= fields.size() || fields[words] != word)
            broken("GetCSVWord disagrees");
        ++words;
    }
    // An empty line is one empty field to GetCSVWord and no field to the packed-text reader.
    if (words != (text.empty() ? 1 : fields.size()))
        broken("GetCSVWord found another number of fields");

    // Fields cut to 63 bytes are whole characters and pack back to themselves.
    const uint32_t builder = ToCSVStart();
    for (const std::string& f : fields) StrToCSV(builder, f.c_str());
    uint32_t needed = 0;
    ToCSVEnd(builder, nullptr, 0, &needed);
    std::string packed(needed, '\0');
    if (ToCSVEnd(builder, packed.data(), needed, nullptr) != 0) broken("packing failed");
    packed.resize(needed - 1);
    if (readAll(packed) != fields) broken("packed fields read back otherwise");
    return 0;
}
