// The editor's string table: every text it shows, in English and Japanese, by id. Ids the editor
// lacks are looked up in TolApi's table by the message boxes (quillon/message_boxes.h).
#pragma once

#include "quillon/export.h"

#include "platform/string_table.h"

#include <cstdint>

namespace quillon {

inline constexpr uint32_t kStringOleInitFailed = 2001;
inline constexpr uint32_t kStringSocketInitFailed = 3100;
inline constexpr uint32_t kStringFileCreateFailed = 11447;    // "%s": the file's path
inline constexpr uint32_t kStringNetworkEntryNode = 11448;
inline constexpr uint32_t kStringProviderInformation = 11449;
inline constexpr uint32_t kStringProjectId = 11467;
inline constexpr uint32_t kStringUdpPortNumber = 11468;
inline constexpr uint32_t kStringIllegalFile = 11500;         // "%s": the dropped file's path
inline constexpr uint32_t kStringSystemError = 15200;
inline constexpr uint32_t kStringActionList = 15223;
inline constexpr uint32_t kStringCopiedToClipboard = 61452;
inline constexpr uint32_t kStringEditorRunning = 61457;
inline constexpr uint32_t kStringPackSizeCorrect = 61453;     // "%d": the download size
inline constexpr uint32_t kStringPackTooLarge = 61481;        // "%d %d": the size and the limit
inline constexpr uint32_t kStringFileAccessFailed = 61482;
inline constexpr uint32_t kStringStartFolderChanged = 61486;  // install folder, program folder twice
inline constexpr uint32_t kStringLoadingProject = 61483;
inline constexpr uint32_t kStringSavedProjectLoading = 61484;
inline constexpr uint32_t kStringHelpFile = 61493;
inline constexpr uint32_t kStringOtherClientLoaded = 61494;
inline constexpr uint32_t kStringBusyWithActions = 62113;
inline constexpr uint32_t kStringNotAdministrator = 9370;        // TolApi's text
inline constexpr uint32_t kStringLaterVersionFile = 42130;       // "%s": the file's path
inline constexpr uint32_t kStringEarlierVersionFile = 42131;     // "%s": the file's path
inline constexpr uint32_t kStringOverwriteLaterVersion = 42132;  // "%s": the file's path
inline constexpr uint32_t kStringSetupPortwick = 40510;
inline constexpr uint32_t kStringAskToSave = 61442;              // "%s": the document's title
inline constexpr uint32_t kStringSaveIncorrectProviders = 61464;
inline constexpr uint32_t kStringServerTerminated = 61485;
inline constexpr uint32_t kStringUntitled = 61443;
inline constexpr uint32_t kStringIdleMessage = 57345;  // the status bar's message pane
inline constexpr uint32_t kStringNoSuchSheet = 62110;

// Actions and their modules.
inline constexpr uint32_t kStringColumnAction = 15224;
inline constexpr uint32_t kStringColumnActionContents = 15225;
inline constexpr uint32_t kStringColumnParameter = 15226;
inline constexpr uint32_t kStringColumnAttribute = 15227;
inline constexpr uint32_t kStringActionNameField = 15228;
inline constexpr uint32_t kStringColumnDataType = 11475;
inline constexpr uint32_t kStringFirstDataKind = 11486;       // 11486 "Bit" .. 11497 "String": kinds 1..12
inline constexpr uint32_t kStringConfirmDelete = 11807;      // "%s": the names being deleted
inline constexpr uint32_t kStringChooseActionContents = 61496;
inline constexpr uint32_t kStringContentsNotRegistered = 61501;  // "%s": the module's title
inline constexpr uint32_t kStringModuleRegistered = 61502;       // "%s": the file's path
inline constexpr uint32_t kStringEditActionCaption = 61510;
inline constexpr uint32_t kStringRegisterActionCaption = 61511;
inline constexpr uint32_t kStringActionSetupDeleted = 62111;
inline constexpr uint32_t kStringAttributeRead = 15240;       // "Read" (ids of ours)
inline constexpr uint32_t kStringAttributeWrite = 15241;
inline constexpr uint32_t kStringAttributeReadWrite = 15242;
inline constexpr uint32_t kStringModuleTextRead = 15243;      // "%s (Read)"
inline constexpr uint32_t kStringModuleTextWrite = 15244;
inline constexpr uint32_t kStringModuleTextReadWrite = 15245;
inline constexpr uint32_t kStringActionDialogTitle = 15246;   // "New Action Registration"
inline constexpr uint32_t kStringActionDialogPrompt = 15247;
inline constexpr uint32_t kStringActionDialogNote = 15248;
inline constexpr uint32_t kStringActionRegistrationButton = 15249;
inline constexpr uint32_t kStringParameterButton = 15250;
inline constexpr uint32_t kStringCancelButton = 15251;
// The module file dialog's filters: ".so" libraries and programs without an extension (the
// dialog narrows "*" to those), then every file.
inline constexpr uint32_t kStringModuleFileFilter = 15252;
inline constexpr uint32_t kStringAllFilesFilter = 15253;

// The version the About box shows: the project-file version this editor writes.
inline constexpr const char* kQuillonVersionText = "4.10.0";

CORVANE_QUILLON_EXPORT const platform::StringTable& quillonStrings();

}  // namespace quillon
