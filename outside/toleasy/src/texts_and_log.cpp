// Texts, log and folders: the message of any code (TolApi's catalogue, then the codes of CardKit
// that TolEasy's callers pass on), one line in the shared system log, the install folder.
#include "toleasy/toleasy.h"

#include "text_out.h"

#include "tolapi/environment.h"
#include "tolapi/error_texts.h"
#include "tolapi/system_log.h"

#include "platform/string_table.h"

#include <iterator>
#include <string>

namespace {

// CardKit's result codes (filing images, card and FEPROM transfers) with their texts.
constexpr platform::StringEntry kCardKitEntries[] = {
    {10, "DorERID socket open error.", "DorERID ソケットを開けません。"},
    {11, "Connection with target KX error.", "対象 KX との接続エラーです。"},
    {12, "Trigger file number error. (CF card: 1-8999, FEPROM 1-64)",
     "トリガのファイル番号エラーです。(CF カード: 1-8999、FEPROM 1-64)"},
    {13, "KX is failed to change to OFFLINE mord.", "KX をオフラインモードにできませんでした。"},
    {14, "Memory request cannot be made.", "メモリを確保できません。"},
    {15, "Unknown error", "不明なエラー"},
    {16, "Error occurred while reading the file.Or request filing data does not exist.",
     "ファイルの読み込み中にエラーが発生しました。または要求したファイリングデータがありません。"},
    {100, "File open error", "ファイルを開けません"},
    {101, "File read error", "ファイル読み込みエラー"},
};
constexpr platform::StringTable kCardKitTexts(kCardKitEntries, std::size(kCardKitEntries));

}  // namespace

extern "C" {

int32_t EasyLoadErrorMessage(int32_t code, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return kTolEasyIllegalParameter;
    std::string message;
    if (const char* cardKit = code >= 0 ? kCardKitTexts.find(static_cast<uint32_t>(code)) : nullptr)
        message = cardKit;
    else
        message = tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(code));
    return toleasy::copyText(message, text, size);
}

int32_t EasyOutputLog(uint8_t level, const char* tag, const char* text) {
    tolapi::OutputLog(level, tag != nullptr ? tag : "", text != nullptr ? text : "");
    return 0;
}

int32_t EasyGetCorvaneDir(char* folder, uint32_t size) {
    tolapi::CEnvironment environment;
    std::string dir = environment.GetCorvaneDir();
    if (dir.empty()) return 9344;  // "Tollan has not started yet.(Cannot access data)"
    if (dir.back() != '/') dir += '/';
    return toleasy::copyText(dir, folder, size);
}

}  // extern "C"
