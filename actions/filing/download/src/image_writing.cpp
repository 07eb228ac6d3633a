// The CardKit side both image builders share (see image_builder.h): the headers, the decoded
// blocks of one file, and the texts of CardKit's codes.
#include "actions/filing_download/image_builder.h"

#include "actions/filing_download/download_texts.h"

#include <algorithm>
#include <cstdio>

namespace actions::filing_download {

int32_t CImageBuilder::writeHeaders(int32_t handle) {
    // Without DLE headers an empty record stands for the first one.
    const DLEHDR none{};
    return m_context->cardKit->CardKitGrafHdrWrite(handle, m_graph, m_esc,
                                                   m_dles.empty() ? &none : m_dles.data(), m_folder,
                                                   static_cast<int32_t>(m_dles.size()));
}

int32_t CImageBuilder::writeBlocks(CRangeSet& range, const FILEHDR& file, int32_t first,
                                   int32_t last, int32_t r0, int32_t handle, bool& decodeFailed) {
    CardKitApi& kit = *m_context->cardKit;
    const int32_t n = itemCount(file);
    const bool longItems = (file.mode & kModeLongItems) != 0;
    // The halves go back the way the upload showed them: whenever bit 6 is set, with or without
    // bit 7, so that every uploaded file comes back unchanged.
    const bool swapped = (file.Device_code & kDeviceCodeSwappedHalves) != 0;
    for (int32_t b = first; b <= last; ++b) {
        int32_t code = 0;
        if (longItems) {
            if (ReadBlock32(range, b, n, file.mode, r0) != kDecodeOk) {
                decodeFailed = true;
                return 0;
            }
            if (swapped) {
                for (int32_t& value : m_longs) {
                    const auto bits = static_cast<uint32_t>(value);
                    value = static_cast<int32_t>((bits << 16) | (bits >> 16));
                }
            }
            code = kit.CardKitlBlockDataWrite(handle, m_blockName, m_longs.data(), n);
        } else {
            if (ReadBlock16(range, b, n, file.mode, r0) != kDecodeOk) {
                decodeFailed = true;
                return 0;
            }
            code = kit.CardKitiBlockDataWrite(handle, m_blockName, m_words.data(), n);
        }
        if (code != 0) return code;
    }
    return 0;
}

std::string CImageBuilder::codeText(int32_t code, const std::string& image) const {
    const platform::StringTable& texts = downloadTexts();
    switch (code) {
        case filing::kCodeMemoryRequest: return "CardKit.dll/" + texts.text(kTextMemoryRequest);
        case filing::kCodeUnknown: return "CardKit.dll/" + texts.text(kTextUnknownError);
        case filing::kCodeFileOpen: return image + texts.text(kTextFileOpenError);
        case filing::kCodeFileRead: return image + texts.text(kTextFileReadError);
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
            return std::string(" UNKNOW ERROR No = (0x") + hex + ")";
        }
    }
}

}  // namespace actions::filing_download
