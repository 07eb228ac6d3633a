// The texts of FastChart in English and Japanese.
#include "fastchart/strings.h"

#include <iterator>

namespace fastchart {
namespace {

// Pairs text ids with their English and Japanese wording in one constant array, wraps the array as
// a string table and hands out either the whole table or one text. Code that shows a message by id
// passes the table on, as ReadSnapViewerConfig does, while the control panel takes finished
// strings through FastChartText. Where a text holds %d or %s, both wordings hold the same
// placeholders in the same order, and a changed translation has to keep that because one argument
// list must fit both.
constexpr platform::StringEntry kEntries[] = {
    {kMessageCannotStart,
     "%d : %s cannot be started.This program is possibly not registered in the registry, or may "
     "not be correctly installed.\nPlease re-install it.",
     "%d : %s を起動できません。レジストリに登録されていないか、正しくインストールされていない可能性が"
     "あります。\n再インストールしてください。"},
    {kTextAsynchronous, "ASynchronous", "非同期"},
    {kTextSynchronousEach, "Synchronous for Each", "完全同期"},
    {kTextSynchronous, "Synchronous", "同期"},
    {kTextSynchronousViewer, "Synchronous for KX-Viewer", "KX ビューア同期"},
    {kMessageStartRecording, "Failed of Start Recoading", "記録を開始できませんでした。"},
    {kMessageReadyRecording, "Failed of Ready to Recording.", "記録の準備に失敗しました。"},
    {kMessageNoDataFolder, "Cannnot Find Folder of Data, or Data Configurate File.",
     "データのフォルダ、またはデータ構成ファイルが見つかりません。"},
    {kTextViewControl, "View Control", "表示コントロール"},
    {kQuestionSaveBeforeRefresh,
     "Prior to uploading the screen data again, you must save the View data.",
     "画面データを再度アップロードする前に、ビューのデータを保存する必要があります。"},
    {kMessageIniReadFailed, "Failed to Read INI file.", "INI ファイルを読み込めませんでした。"},
    {kMessageNoFunction, "This function is not available in the panel-screen display.",
     "この機能は画面表示では使用できません。"},
    {kMessageNoAnswer, "%d : The viewer gave no usable window after %d attempts.",
     "%d : %d 回試みましたが、ビューアのウィンドウを取得できませんでした。"},
    {kMessageCompilerFailed, "KXViewerCompiler.exe cannot be started.",
     "KXViewerCompiler.exe を起動できません。"},
    {kMessageCompilerTimedOut,
     "KXViewerCompiler.exe did not finish within %d seconds and was stopped. The screen data "
     "was not updated.",
     "KXViewerCompiler.exe が %d 秒以内に終了しなかったため停止しました。画面データは更新されて"
     "いません。"},
    {kDlgControlPanel, "Display Control", "表示コントロール"},
    {kCtlAsync, "Async", "非同期"},
    {kCtlNext, "Next", "次へ"},
    {kCtlPrevious, "Previous", "前へ"},
    {kCtlRecord, "Record", "記録"},
    {kCtlSet, "Set", "設定"},
    {kCtlFullSync, "Full Sync", "完全同期"},
    {kCtlViewerSync, "KX Sync", "KX 同期"},
    {kCtlScreenLabel, "Screen No", "画面番号"},
    {kCtlTableLabel, "String Table", "文字列テーブル"},
    {kCtlRefresh, "Refresh", "更新"},
    {kBoxDisplayMode, "Display Mode", "表示モード"},
    {kBoxRefreshRecord, "Refresh Record", "記録の更新"},
    {kBoxRefreshScreen, "Refresh Screen Data", "画面データの更新"},
    {kBoxSyncMode, "Synchronous Mode", "同期モード"},
    {kBoxStringTable, "String Table Mode", "文字列テーブルモード"},
    {kTextTableSynchronous, "Synchronous", "同期"},
};

// The count is taken from the array itself, so a row added above is included without a second
// number to update.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The table has static storage, so the returned reference stays valid after the call and callers
// need not copy it.
const platform::StringTable& fastchartStrings() {
    return kTable;
}

// The language and the result for an id without a row are decided inside the table's text call,
// not here.
std::string FastChartText(UINT id) {
    return kTable.text(id);
}

}  // namespace fastchart
