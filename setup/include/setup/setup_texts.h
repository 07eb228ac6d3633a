// The installer's texts: one set, as the program has always shown them (partly English, partly
// Japanese). printf formats for platform::formatText.
#pragma once

namespace setup {

inline constexpr char kMsgNoWindowsFolder[] =
    "Install Windows System in the destination than it is'nt installed";
inline constexpr char kMsgCannotOpenScript[] = "Can't Open %s file.";
// Says that there are too many replacement words and asks for %d or fewer, so the number given has
// to be the table's limit, SetupMacroTable::kMaxMacros.
inline constexpr char kMsgTooManyMacros[] = "置換語句が多すぎます %d以下にして下さい";
inline constexpr char kMsgMissingQuote[] = "%sの%d行目に\"が有りません";
inline constexpr char kMsgMissingTab[] = "%sの%d行目にTABが有りません";
inline constexpr char kMsgEmptyLabel[] = "%sの%d行目に:があるのにラベルが有りません";
inline constexpr char kMsgLabelNotFound[] = "Setup script Error. Nothing (%s) label";
inline constexpr char kMsgNoCopyTarget[] = "%sの%d行目にコピー先の指定が有りません";
inline constexpr char kMsgCopyFailed[] = "It failed in the copy form %s to %s";
inline constexpr char kMsgNoFolderName[] = "%sの%d行目にディレクトリー名が有りません";
inline constexpr char kMsgMakeDirFailed[] = "The '%s' directroy can not be make";
inline constexpr char kMsgDiskPrompt[] = "Cheng at '%s'";
inline constexpr char kMsgSetupStopped[] = "Making a setup was stopped.";
inline constexpr char kMsgGotoWithoutLabel[] = "GOTO にラベルが有りません";
inline constexpr char kMsgRegistryWriteError[] = "Registry write error : (%s , %s)";
inline constexpr char kMsgScriptError[] = "Setup script Error (%s)";
inline constexpr char kMsgRegistrationFailed[] = " '%s' registration can't be done";
inline constexpr char kMsgSetupCompleted[] = "Setup completed.";
inline constexpr char kMsgFolderInputError[] = "Folder input error";

// The text filter's messages.
inline constexpr char kMsgCannotCreate[] = "Can't Create %s file";
inline constexpr char kMsgCannotOpen[] = "Can't open %s file";
inline constexpr char kMsgCommentSyntax[] = "%s:(%d) /* */ Syntax Error";

// Defaults of the script's settings.
inline constexpr char kDefaultFolder[] = "C:\\";
// CSetupApp spells this value out again for m_caption1 and m_caption2, and the next one for
// m_windowTitle; a change here alone does not reach those members.
inline constexpr char kDefaultCaption[] = "Setup Directory";
inline constexpr char kDefaultWindowTitle[] = "Setup";
inline constexpr char kScriptName[] = "Setup.Inf";

// The dialogs' own texts.
inline constexpr char kVersionCaption[] = "Version Setup.exe";
inline constexpr char kVersionText[] = "Setup Version 9";
// Goes through QString::fromStdString, so the literal has to be UTF-8; "&A" makes A the entry's
// mnemonic key.
inline constexpr char kVersionMenuEntry[] = "ﾊﾞｰｼﾞｮﾝ情報(Setup) (&A)...";
inline constexpr char kBrowseButton[] = "....";

}  // namespace setup
