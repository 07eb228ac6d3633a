// The filing download settings' packed text (see download_parameter.h).
#include "actions/filing_download/download_parameter.h"

namespace actions::filing_download {

// Converts the settings record to and from one packed text, with both directions using the same
// order of six fields; an empty text leaves the record as it was.
void ParseParameter(TolEasyApi& easy, const std::string& text, FilingDownloadParameter& record) {
    if (text.empty()) return;
    const uint32_t reader = easy.CSVToStart(text);
    easy.CSVToShort(reader, record.target);
    easy.CSVToStr(reader, record.drive);
    easy.CSVToStr(reader, record.folder);
    easy.CSVToStr(reader, record.fileName);
    easy.CSVToShort(reader, record.sourceKind);
    easy.CSVToShort(reader, record.online);
    easy.CSVToEnd(reader);
}

std::string MakeParameter(TolEasyApi& easy, const FilingDownloadParameter& record) {
    const uint32_t builder = easy.ToCSVStart();
    // Written as text but read back with CSVToShort. A field added or moved here has to change in
    // ParseParameter too, or the values after it land in the wrong members.
    easy.StrToCSV(builder, std::to_string(record.target));
    easy.StrToCSV(builder, record.drive);
    easy.StrToCSV(builder, record.folder);
    easy.StrToCSV(builder, record.fileName);
    easy.ShortToCSV(builder, record.sourceKind);
    easy.ShortToCSV(builder, record.online);
    std::string text;
    easy.ToCSVEnd(builder, text);
    return text;
}

}  // namespace actions::filing_download
