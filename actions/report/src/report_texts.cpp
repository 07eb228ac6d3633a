// The string table of the report action: log messages (800 to 830, 900), codes shown to the user
// (1000 to 1036, 9000), the Action Report template's name (1200) and the message of a copy that
// kept another name (3000), in English and Japanese.
#include "report/error_model.h"

#include "platform/string_table.h"

#include <iterator>

namespace report {
namespace {

// Holds the report action's message texts and hands them out by number. An entry is a number, an
// English text and a Japanese text; kTable is built over the array and ReportText passes a number
// to it, so callers such as logCut and GetActionReportTemplateName hold a number and no wording.
// The numbers rise from 800 to 9000 without a repeat, and a new row should keep that, since a
// number is meant to name one row. A changed text needs both languages edited together. Row 3000
// carries (%1) and (%2) in both texts, so a translation must keep the two marks.
const platform::StringEntry kEntries[] = {
    {800, "Failed to add item to List View.", "リストビューへの項目の追加に失敗しました。"},
    {801, "Failed to re-display List View.", "リストビューの再表示に失敗しました。"},
    {802, "Failed to edit item in List View.", "リストビューの項目の編集に失敗しました。"},
    {803, "Failed to initialize List View.", "リストビューの初期化に失敗しました。"},
    {804, "Failed to insert Action Area.", "アクションエリアの挿入に失敗しました。"},
    {805, "Failed to save data in Excel. ", "Excelのデータ保存に失敗しました。"},
    {806, "Failed to start Excel.", "Excelの起動に失敗しました。"},
    {807, "Failed to create Excel Workbook.", "Excelブックの作成に失敗しました。"},
    {808, "Failed to open File dialog box.", "ファイルダイアログを開けませんでした。"},
    {809, "Failed to locate Action Area.", "アクションエリアが見つかりませんでした。"},
    {810, "Failed to access Workbook while building Action Area.",
     "アクションエリアの構築中にブックにアクセスできませんでした。"},
    {811, "Failed to access Worksheet while building Action Area.",
     "アクションエリアの構築中にシートにアクセスできませんでした。"},
    {812, "Failed to access figure or Action Area while building Action Area. ",
     "アクションエリアの構築中に図形またはアクションエリアにアクセスできませんでした。"},
    {813, "Failed to add item to Action Area.", "アクションエリアへの項目の追加に失敗しました。"},
    {814, "Failed to delete item from Action Area.", "アクションエリアの項目の削除に失敗しました。"},
    {815, "Failed to aquire item from Action Area.", "アクションエリアの項目の取得に失敗しました。"},
    {816, "Failed to acquire data from Action Area.", "アクションエリアのデータの取得に失敗しました。"},
    {817, "Failed to set data to Action Area.", "アクションエリアへのデータの設定に失敗しました。"},
    {818, "Failed to display properties from Action Area.",
     "アクションエリアのプロパティの表示に失敗しました。"},
    {819, "Failed to start Template's Edit dialog box.", "テンプレート編集画面の起動に失敗しました。"},
    {820, "Failed to start Action Settings dialog box.", "アクション設定画面の起動に失敗しました。"},
    {821,
     "This Action cannot be used in PCs running Quillon Ver.4.0 or earlier. To use this action, be "
     "sure to install Quillon Ver.4.1.",
     "このアクションはQuillon Ver.4.0以前のPCでは使用できません。Quillon Ver.4.1をインストールしてください。"},
    {822, "Failed to initialize Action.", "アクションの初期化に失敗しました。"},
    {823, "Failed to delete Provider Sheet.", "プロバイダシートの削除に失敗しました。"},
    {824, "Failed to write Data File.", "データファイルの書き込みに失敗しました。"},
    {825, "Failed to read Data File.", "データファイルの読み込みに失敗しました。"},
    {826, "Failed to display Help.", "ヘルプの表示に失敗しました。"},
    {827, "A character was specified that cannot be used in a file name.",
     "ファイル名に使用できない文字が指定されました。"},
    {828, "The Action Area was too small, so a portion of the data was cut off.",
     "アクションエリアが小さいため、データの一部が切り捨てられました。"},
    {829, "A character was specified that cannot be used in a folder name.",
     "フォルダ名に使用できない文字が指定されました。"},
    {830, "A character was specified that cannot be used in a Templatebook name.",
     "テンプレートブック名に使用できない文字が指定されました。"},
    {900, "Excel is running in User Mode. Please change to Design Mode.",
     "Excelがユーザーモードで動作しています。デザインモードに切り替えてください。"},
    {1000, "Template book name is not designated. Please designate this name.",
     "テンプレートブック名が指定されていません。指定してください。"},
    {1001, "Output file is not designated. Please designate this file.",
     "出力ファイルが指定されていません。指定してください。"},
    {1002, "Failed to insert Action Area. Is Action Area Control registered in Registry?",
     "アクションエリアの挿入に失敗しました。アクションエリアコントロールは登録されていますか?"},
    {1003, "Failed to detect Action Area.", "アクションエリアを検出できませんでした。"},
    {1004, "Failed to Edit Lst View.", "リストビューの編集に失敗しました。"},
    {1005, "Failed to update List View.", "リストビューの更新に失敗しました。"},
    {1006, "Unable to start EXCEL. Please check if EXCEL is installed correctly.",
     "EXCELを起動できません。EXCELが正しくインストールされているか確認してください。"},
    {1007, "Unable to open file dialog box. Is Common Dialog Control installed on this PC?",
     "ファイルダイアログを開けません。コモンダイアログコントロールはインストールされていますか?"},
    {1008, "Error occurred during saving of Excel data.", "Excelデータの保存中にエラーが発生しました。"},
    {1009, "Error occurred during Action Area.", "アクションエリアの処理中にエラーが発生しました。"},
    {1010, "Failed to aquire data from Action Area.", "アクションエリアからデータを取得できませんでした。"},
    {1011, "Failed to enter data settings to Action Area.",
     "アクションエリアにデータ設定を入力できませんでした。"},
    {1012, "Excel is running in User Mode. Please change to Design Mode.",
     "Excelがユーザーモードで動作しています。デザインモードに切り替えてください。"},
    {1013, "Failed to display Action Area Properties.",
     "アクションエリアのプロパティを表示できませんでした。"},
    {1014,
     "Failed to start Template's Edit dialog box. Check to see if the LayoutForge.exe file is "
     "located in the correct folder.",
     "テンプレート編集画面を起動できませんでした。LayoutForge.exeが正しいフォルダにあるか確認してください。"},
    {1015,
     "Failed to start Action Settings dialog box. Check to see if the TolPrPnl.dll file is located "
     "in the correct folder.",
     "アクション設定画面を起動できませんでした。TolPrPnl.dllが正しいフォルダにあるか確認してください。"},
    {1016,
     "This feature has been requested to be performed in a PC running Quillon Ver.4.0 or earlier. "
     "To use this action, be sure to install Quillon Ver.4.1.",
     "この機能はQuillon Ver.4.0以前のPCで実行されようとしました。Quillon Ver.4.1をインストールしてください。"},
    {1017, "Failed to initialize Action.", "アクションの初期化に失敗しました。"},
    {1018, "Failed to delete Provider sheet.", "プロバイダシートの削除に失敗しました。"},
    {1019, "Failed to write data file.", "データファイルの書き込みに失敗しました。"},
    {1020, "Failed to read data file.", "データファイルの読み込みに失敗しました。"},
    {1021, "KX unit has returned an error code.", "KXユニットがエラーコードを返しました。"},
    {1022, "Failed to display Help.", "ヘルプの表示に失敗しました。"},
    {1023, "Data (string) is included that cannot be used for the File Name.",
     "ファイル名に使用できない文字列が含まれています。"},
    {1024, "Failed to create Excel Workbook.", "Excelブックの作成に失敗しました。"},
    {1025, "File, Folder or Drive name is incorrect.", "ファイル名、フォルダ名またはドライブ名が正しくありません。"},
    {1026, "The Output File Name is too long.", "出力ファイル名が長すぎます。"},
    {1027, "Data (string) is included that cannot be used for the Folder Name.",
     "フォルダ名に使用できない文字列が含まれています。"},
    {1028, "Data (string) is included that cannot be used for the Template Book Name.",
     "テンプレートブック名に使用できない文字列が含まれています。"},
    {1029,
     "Template Book Name is not designated. Please designate this name using the full file path.",
     "テンプレートブック名が指定されていません。フルパスで指定してください。"},
    {1030,
     "Output Folder Name is not designated. Please designate this name using the full file path.",
     "出力フォルダ名が指定されていません。フルパスで指定してください。"},
    {1031, "Output File Name is not designated. Please designate this name.",
     "出力ファイル名が指定されていません。指定してください。"},
    {1032, "The Template Book Name is incorrect or does not include the full file path.",
     "テンプレートブック名が正しくないか、フルパスではありません。"},
    {1033, "The Output Folder Name is incorrect or does not include the full file path.",
     "出力フォルダ名が正しくないか、フルパスではありません。"},
    {1034, "The Output File Name is incorrect.", "出力ファイル名が正しくありません。"},
    {1035, "The Template Book Name is too long.", "テンプレートブック名が長すぎます。"},
    {1036, "The Output Folder Name is too long.", "出力フォルダ名が長すぎます。"},
    {1200, "Action Report ENG", "Action Report JPN"},
    {3000,
     "Since a sheet with the same name may already exist, (%1) sheet cannot be added and was given "
     "the name (%2).",
     "同じ名前のシートが既に存在する可能性があるため、(%1)シートを追加できず、(%2)という名前を付けました。"},
    {9000, "Failed to create Excel Workbook.", "Excelブックの作成に失敗しました。"},
};

// The count comes from the array through std::size, so a row added above enters the table without
// a number to adjust here; std::size would refuse to compile if kEntries became a plain pointer.
// kEntries has to stay declared before kTable, because objects at namespace scope in one source
// file are initialised in the order of their definitions, and the table is built from the rows.
// Both have static storage and both are const, so the rows do not change between lookups.
const platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The call passes a number and no language, so which of a row's two texts comes back is settled
// inside the table and not by the caller. ReportText(1200), for example, asks for the row with
// "Action Report ENG" and "Action Report JPN", so the template's name depends on that choice. The
// text is returned by value, and a caller may fill in or cut its own string without touching the
// table. Nothing is put in place of marks such as (%1) here; the caller has to do that, for
// instance with ReplaceFirst.
std::string ReportText(uint32_t id) { return kTable.text(id); }

// Gives a reference to the same table that ReportText reads, so a test sees the rows in use and
// not a copy. The reference is const, which means a test can look texts up but not change what
// later calls get. kTable has static storage, so the reference may be kept while the program runs.
// Initialisers of namespace-scope objects in other source files should not rely on this function
// or on ReportText, because the language does not fix the order of initialisation between source
// files.
const platform::StringTable& reportStringTableForTest() { return kTable; }

}  // namespace report
