/*
 * Holds the wording of the engine's windows, menus, buttons and message boxes in English and
 * Japanese and hands it out by numeric id. The texts sit in one constant array, and a single table
 * built over that array at program start serves both accessors. A caller either takes the whole
 * table or asks for one text by id. The callers pass no language, so that choice rests with the
 * table.
 */
#include "dbengine_qt/status_texts.h"

#include <iterator>

namespace dbengine_qt {

namespace {

// Each row is id, English, Japanese. Both texts of a row need the same placeholders, such as the
// %s in kTextPollingAskDelete. "Detail" stands under three ids (window title, popup item, button),
// so a new wording for one leaves the other two as they are. The window tests compare English
// texts like "Stop" and "Polling..." literally.
const platform::StringEntry kEntries[] = {
    {kTextControllerTitle, "Data Sampling Status", "データ収集状況"},
    {kTextDetailTitle, "Detail", "詳細"},
    {kTextColumnName, "Database Name", "データベース名"},
    {kTextColumnAccessCount, "Access Count", "アクセス数"},
    {kTextColumnScanTime, "Scan Time", "スキャンタイム"},
    {kTextColumnOverrun, "Overrun Count", "オーバーラン回数"},
    {kTextColumnStatus, "Status", "状態"},
    {kTextColumnDirectory, "Directory", "フォルダ"},
    {kTextOpenFilter, "Tollan DataBase File (*.#DB)|*.#DB||All Files(*.*)|*.*||",
     "Tollan データベースファイル (*.#DB)|*.#DB||すべてのファイル(*.*)|*.*||"},
    {kTextStop, "Stop", "停止"},
    {kTextDeleting, "Deleting...", "削除中..."},
    {kTextPolling, "Polling...", "収集中..."},
    {kTextSampling, "Sampling...", "サンプリング中..."},
    {kTextGeneralTab, "General", "全般"},
    {kTextNotSaved, "Data save not performed.", "データは保存されていません。"},
    {kTextColumnHandle, "Handle", "ハンドル"},
    {kTextColumnWindowName, "Window Name", "ウィンドウ名"},
    {kTextNormal, "Normal", "正常"},
    {kTextAbnormal, "Abnormal", "異常"},
    {kTextHandleTab, "Window Handle", "ウィンドウハンドル"},
    {kTextMenuOpen, "Open Data Base File(&N)", "データベースファイルを開く(&N)"},
    {kTextMenuExit, "Exit(&X)", "終了(&X)"},
    {kTextMenuAlwaysTop, "Always Top", "常に手前に表示"},
    {kTextPopupStart, "Polling start", "収集開始"},
    {kTextPopupStop, "Polling stop", "収集停止"},
    {kTextPopupClose, "Close", "閉じる"},
    {kTextPopupDetail, "Detail", "詳細"},
    {kTextPopupProperty, "Property", "プロパティ"},
    {kTextNoSchedule, "No data sampling schedule.", "データ収集の予定はありません。"},
    {kTextWarningTitle, "Warning", "警告"},
    {kTextInUse,
     "The designated database is currently being used by another application and cannot be "
     "closed.",
     "指定されたデータベースは他のアプリケーションが使用中のため閉じられません。"},
    {kTextPollingAskDelete, "Database(%s) is polling. OK to delete database ?",
     "データベース(%s)は収集中です。データベースを閉じてもよろしいですか？"},
    {kTextViewLocked, "TallyScope has locked the database - polling cannot be started.",
     "TallyScope がデータベースをロックしているため収集を開始できません。"},
    {kTextButtonOpen, "OPEN DB", "DBを開く"},
    {kTextButtonClose, "CLOSE DB", "DBを閉じる"},
    {kTextButtonStart, "Polling Start", "収集開始"},
    {kTextButtonStop, "Polling Stop", "収集停止"},
    {kTextButtonDetail, "Detail", "詳細"},
    {kTextButtonProperty, "Property", "プロパティ"},
    {kTextButtonEdit, "Edit", "編集"},
    {kTextButtonHide, "CLOSE", "閉じる"},
    {kTextMenuFile, "File(&F)", "ファイル(&F)"},
    {kTextMenuOption, "Option(&O)", "オプション(&O)"},
    {kTextFirstTime, "First polling time", "最初の収集時刻"},
    {kTextLastTime, "Last polling time", "最後の収集時刻"},
    {kTextSampleCount, "Sample count", "収集件数"},
    {kTextScanTime, "Scan time (ms)", "スキャンタイム (ms)"},
    {kTextOverrunCount, "Overrun count", "オーバーラン回数"},
    {kTextNextSchedule, "Next sampling schedule", "次回収集予定"},
    {kTextSettingsFile, "Settings file", "設定ファイル"},
    {kTextHelpPane, "Show or hide the help", "ヘルプの表示／非表示"},
};

// The entry count is taken from the array, so a row added above is found without a second edit.
const platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Gives a reference to the one shared table, which lives as long as the program.
const platform::StringTable& statusTexts() {
    return kTable;
}

// Returns the text as stored: placeholders are still in it, and the caller puts in the database
// name.
std::string statusText(uint32_t id) {
    return kTable.text(id);
}

}  // namespace dbengine_qt
