// Fuzz entry for what the installer reads from outside: script lines (keywords and fields), the
// text-copy filter over a copied file, and the version record of an ELF file.
#include "setup/macro_table.h"
#include "setup/script_fields.h"
#include "setup/script_keywords.h"
#include "setup/text_filter.h"
#include "setup/version_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    setup::SetupMacroTable macros;
    macros.define("$$SETUPDIR$$", "/opt/app");
    std::string output, error;
    setup::filterText(input, "fuzz", static_cast<int>(size % 2), macros, output, error);

    const setup::KeywordLine line = setup::lookupKeyword(input);
    setup::ScriptFields fields(line.arguments);
    std::string field;
    for (int i = 0; i < 8 && fields.next(field, (i % 2) == 0); ++i) fields.takeOperator();

    setup::parseVersionRecord(std::vector<char>(input.begin(), input.end()));
    setup::compareVersionTexts(input, "1.2.3.4");
    return 0;
}
