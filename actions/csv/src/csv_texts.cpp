// The CSV action's texts by id.
#include "actions/csv/csv_texts.h"

#include "actions/common/action_helpers.h"

namespace actions::csv {
namespace {

// Each row holds an id, the English text and the Japanese text. Ids 81 to 88 name the kinds of
// data and are written as plain numbers; the others use constants. Some texts are joined to more
// text by their users: the device designation error is followed directly by the library's message,
// and the text for a name that is too long is logged behind the path and " : ". The control code
// text also covers characters forbidden in file names, and a node name that fails the same check.
constexpr platform::StringEntry kEntries[] = {
    {81, "Logging data", "ロギングデータ"},
    {82, "Trend data", "トレンドデータ"},
    {83, "Sampling data", "サンプリングデータ"},
    {84, "Alarm history data", "アラーム履歴データ"},
    {85, "Alarm log data", "アラームログデータ"},
    {86, "Alarm block 1", "アラームブロック1"},
    {87, "Alarm block 2", "アラームブロック2"},
    {88, "Alarm block 3", "アラームブロック3"},
    {kTextItemNamesUsed, "Item names are used", "項目名を使用する"},
    {kTextItemNamesNotUsed, "Item names are not used", "項目名を使用しない"},
    {kTextXlsOnly, "It is effective only when you've checked \"XLS form\".",
     "\"XLS形式\"をチェックした場合のみ有効です。"},
    {kTextSettingParameters, "Setting Parameters", "パラメータ設定"},
    {kTextSelectPattern, "Select a Data Write Pattern", "データ書込みパターンを選択してください"},
    {kTextUseAllCells, "Use all cells", "全てのセルを使用"},
    {kTextUseSheet, "Use Excel sheet", "Excelシートを使用"},
    {kTextUseRange, "Use designated range", "指定範囲を使用"},
    {kTextPickRange,
     "After selecting Excel data's range click on \"OK\". Keep the current sheet open.",
     "Excelでデータの範囲を選択してから\"OK\"をクリックしてください。シートは開いたままにしてください。"},
    {kTextCellError, "The cell specification contains an error.", "セルの指定に誤りがあります。"},
    {kTextShowSheet, "Call up Excel display", "Excelを表示する"},
    {kTextHideSheet, "No  Excel display", "Excelを表示しない"},
    {kTextStampUsed, "Time stamp is used", "タイムスタンプを使用する"},
    {kTextStampNotUsed, "Time stamp is not used", "タイムスタンプを使用しない"},
    {kTextStampTwoCells, "When a time stamp is present, specify at least two cells.",
     "タイムスタンプを使用する場合は2セル以上を指定してください。"},
    {kTextHelp, "Help(&H)", "ヘルプ(&H)"},
    {kTextReturn, "Return", "戻る"},
    {kTextBookOpenSkipped, "Since a book is already open, this processing is finished",
     "ブックが既に開かれているため、この処理を終了します"},
    {kTextBookOpenTemporary, "Since a book is already open, a new book is temporarily created.",
     "ブックが既に開かれているため、一時的に新しいブックを作成します。"},
    {kTextMoreThanOneSheet, "This data requires more than one sheet.",
     "このデータは1シートに収まりません。"},
    {kTextParameterSet, "Parameter set", "パラメータを設定してください"},
    {kTextNoSpreadsheet, "Microsoft Excel is not installed on this machine.",
     "このマシンにはMicrosoft Excelがインストールされていません。"},
    {kTextNoData, "There is no data to support.", "対象となるデータがありません。"},
    {kTextAddressNotFound, "It failed in the IP address change", "IPアドレスの変換に失敗しました"},
    {kTextCardFileNotRead, "The file in the CF card of KX couldn't be read.",
     "KXのCFカードのファイルを読み込めませんでした。"},
    {kTextNoCardFile, "There was no file specified in the CF card.",
     "CFカードに指定されたファイルがありませんでした。"},
    {kTextConnectionFailed, "Connection has failed.", "接続に失敗しました。"},
    {kTextFolderNameIncorrect, "Folder or Drive name is incorrect.",
     "フォルダ名またはドライブ名が正しくありません。"},
    {kTextNoClosingBracket, "No \"]\" in the Filename designation's %DEV.",
     "ファイル名指定の%DEVに\"]\"がありません。"},
    {kTextDeviceDesignationError,
     "Error occurred with Filename's device value designation. Error details:",
     "ファイル名のデバイス値指定でエラーが発生しました。エラー内容:"},
    {kTextDeviceValueControlCode,
     "Filename Device designation's device value includes a control code. ",
     "ファイル名デバイス指定のデバイス値に制御コードが含まれています。 "},
    {kTextFileNameTooLongPage, "Filename is too long. Please shorten it.",
     "ファイル名が長すぎます。短くしてください。"},
    {kTextFileNameError, "The file name is error.", "ファイル名が正しくありません。"},
    {kTextFileNameTooLong, "The file name is too long.", "ファイル名が長すぎます。"},
};

// The length comes from the array itself, so a new row needs no second edit. Being constexpr, the
// table is ready before dynamic initialisation starts and can be used from other static objects.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Gives access to the one shared table. It has static lifetime, so callers may keep the reference.
// Both languages are in each row and no language is chosen here; callers just ask for a text by
// its id.
const platform::StringTable& csvTexts() {
    return kTable;
}

}  // namespace actions::csv
