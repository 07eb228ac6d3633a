// TolEasy ("TolEasy.DLL"): the data server's simple-access library. Plain functions with C linkage
// (callers link or bind them by name) over TolApi's requests to TOLLAN.EXE: device reads and
// writes by node and device text, the server's tables, texts and the log, packed texts and CSV
// words, the view-control lock, memory-card requests, and time bars on sampling databases.
//
// Conventions of every function here:
//  - The result is 0 for success, else a `SystemErrorCode` whose text EasyLoadErrorMessage gives,
//    unless the comment says otherwise.
//  - Texts are UTF-8 and NUL-terminated. A function that fills a caller's text buffer takes the
//    buffer's size in bytes right after it; the text is cut (never inside a character) to fit
//    with its terminator, and the result is then kTolEasyTextTooLong. Value buffers hold `count`
//    values of the function's width (bits: (count + 15) / 16 words, bit k in bit k mod 16 of word
//    k / 16).
//  - A server handle is the 32-bit key CreateTollanHandle gives: a pitcher made on the calling
//    thread, used only on that thread. The functions without a handle use TolEasy's own client
//    handle (made by EasyInit or the first call that needs it) and its own pitcher per thread.
//  - A time bar is a 32-bit key too (EasyCreateTimeBar); 0 never names one.
//  - VARIANTs are automation's `Variant`; combo boxes are tolapi's `CComboBox`.
#pragma once

#include "tolapi/combo_box_items.h"
#include "tolapi/device_access_record.h"
#include "tolapi/published_tables.h"
#include "toleasy/export.h"

#include "automation/variant.h"
#include "platform/win_types.h"

#include <cstdint>

#define TOLEASY_API CORVANE_TOLEASY_EXPORT

// Result codes of TolEasy's own (the others are TolApi's and the server's).
inline constexpr int32_t kTolEasyIllegalHandle = 9401;     // unknown server handle or reader
inline constexpr int32_t kTolEasyIllegalParameter = 9406;  // a null or out-of-range argument
inline constexpr int32_t kTolEasyVariantError = 9417;      // a VARIANT of the wrong shape
inline constexpr int32_t kTolEasyTypeMismatch = 9405;      // a value that does not fit the kind
inline constexpr int32_t kTolEasyTextTooLong = 9565;       // a text cut to the caller's buffer
inline constexpr int32_t kTolEasyNodeNotRegistered = 9353;
inline constexpr int32_t kTolEasyNotRegistered = 9371;  // no entry at that index
inline constexpr int32_t kTolEasyNotConnected = 9347;   // the server is not running
// IsCSVEnd's answer when no field is left.
inline constexpr int32_t kCsvEnd = -1;
// Controller type reported for every PC node by EasyGetIPAdr.
inline constexpr int32_t kPcNodeType = 255;
// Wait types of a server handle (its ThrowBall mode): 0 queued, 1 .. 4 waited for.
inline constexpr int32_t kWaitQueued = 0;
inline constexpr int32_t kWaitPolling = 4;

extern "C" {

// ---- Start, end and server handles -------------------------------------------------------------

// Makes TolEasy's client handle (the server is started when none runs): 0, 9400 when called twice
// without EasyTerm, else the code of the connection.
TOLEASY_API int32_t EasyInit(void);
// Ends the client handle and every server handle and time bar of the process. Returns 0.
TOLEASY_API int32_t EasyTerm(void);
// A server handle made on the calling thread; 0 when none can be made.
TOLEASY_API uint32_t CreateTollanHandle(void);
// Releases a server handle (on the thread that made it): 0 or kTolEasyIllegalHandle.
TOLEASY_API int32_t DeleteTollanHandle(uint32_t handle);
// The handle's wait type (0 to 4), -1 for an unknown handle.
TOLEASY_API int32_t EasyGetWaitTypeM(uint32_t handle);
// Sets the wait type (0 to 4) of later requests of the handle.
TOLEASY_API int32_t EasySetWaitTypeM(uint32_t handle, int32_t type);

// ---- Texts, log, folders ---------------------------------------------------------------------

// The text of a code of TolApi's catalogue, of TolEasy or of CardKit, in the user's language.
// A code without a text gives "System Error Code = <hex>h " and the result 0 all the same.
TOLEASY_API int32_t EasyLoadErrorMessage(int32_t code, char* text, uint32_t size);
// One line in the shared system log: `tag` then `text`, at `level` (4 error, 8 start, 16 end,
// 32 notice, 64 information, 2 warning). Returns 0.
TOLEASY_API int32_t EasyOutputLog(uint8_t level, const char* tag, const char* text);
// The install folder ending in "/".
TOLEASY_API int32_t EasyGetCorvaneDir(char* folder, uint32_t size);

// ---- Nodes and the server's tables -----------------------------------------------------------

// A node by name or dotted address: its dotted address and its controller type's low byte (255
// for every PC type). 9353 when no node of the loaded project has that name or address.
// `nodeType` may be null.
TOLEASY_API int32_t EasyGetIPAdr(const char* node, char* address, uint32_t size, int32_t* nodeType);
// The same through a server handle; `nodeValue` is the node's full controller type.
TOLEASY_API int32_t EasyGetIPAdrM(uint32_t handle, const char* node, char* address, uint32_t size,
                                  int32_t* nodeValue);
// The PC's own address: the first PC address the server publishes. 9353 when it publishes none.
TOLEASY_API int32_t EasyGetMyIPAdr(char* address, uint32_t size);
// The loaded project's UDP port for direct node access, and its project flags. Either may be null.
TOLEASY_API int32_t EasyGetPortNo(int32_t* port, int32_t* flags);
// The data kind (1 to 12) of a device or symbol text of a node; 1 is a bit device.
TOLEASY_API int32_t EasyGetAppKind(const char* node, const char* device, uint16_t* kind);
TOLEASY_API int32_t EasyGetAppKindM(uint32_t handle, const char* node, const char* device,
                                    uint16_t* kind);
// The name of the device `offset` units of `kind` after `start` (offset 0: `start` itself, as
// the node's controller type writes it): 0 when that device exists, else the code.
TOLEASY_API int32_t AddDevName(const char* node, const char* start, char* name, uint32_t size,
                               int32_t offset, uint16_t kind);
// TolApi's device address dialog for `node` starting at `device`: 0 accepted (`name` filled),
// 1 cancelled, else a code. With `offerKind` 1 the dialog also offers the data kind, starting at
// `kind`, and returns the chosen one in `kindOut` (which may be null otherwise).
TOLEASY_API int32_t DevNameInputDlg(const char* node, const char* device, char* name, uint32_t size,
                                    uint16_t kind, uint16_t* kindOut, int32_t offerKind,
                                    int32_t reserved);
// The symbol of `node` whose device is `device`: 0 and its name, else 9408.
TOLEASY_API int32_t DevNameToSymbol(const char* node, const char* device, uint16_t kind,
                                    char* symbol, uint32_t size);
// Non-zero when `device` is a symbol of the node's (or the global) symbol table.
TOLEASY_API int32_t EasyIsS1Symbol(const char* node, const char* device);
// Non-zero when `count` devices of `kind` may be accessed through the symbol `device` (`read` 1 a
// read, 0 a restore, which is a write); `maximum` (may be null) receives the largest count.
TOLEASY_API int32_t EasyS1AccessCountCheck(const char* node, const char* device, uint16_t kind,
                                           uint16_t count, int32_t read, uint16_t* maximum);
// Combo fillers: the box is emptied and filled in the server table's order.
TOLEASY_API int32_t GetAllNodesNameToCmb(tolapi::CComboBox* box);
// The symbols of a node (9353 for an unknown node, the box then empty).
TOLEASY_API int32_t GetAllSymbolsNameToCmb(const char* node, tolapi::CComboBox* box);
// The provider-sheet names the editor keeps in "TLEasyCommonImage".
TOLEASY_API int32_t GetAllSheetsNameToCmb(tolapi::CComboBox* box);
TOLEASY_API int32_t GetAllSymbolsCount(const char* node, uint16_t* count);
// The index-th symbol of the node (name at byte 8 of the record); 9371 beyond the last.
TOLEASY_API int32_t GetSpecifiedSymbolInformation(const char* node, uint16_t index,
                                                  tolapi::CSymbol* record);
// The index-th node of the server's node table: name, address and controller type (the last two
// may be null); 9371 beyond the last.
TOLEASY_API int32_t GetSpecifiedNodeName(uint16_t index, char* name, uint32_t size, uint32_t* ip,
                                         int32_t* type);
TOLEASY_API int32_t GetAllSheetsCount(uint16_t* count);
TOLEASY_API int32_t GetSpecifiedSheetName(uint16_t index, char* name, uint32_t size);

// ---- Device access by node and device text ---------------------------------------------------

// The editor's forms through the client handle: with the default cache life time, and the `D`
// forms direct from the node. Bits: see the conventions above.
TOLEASY_API int32_t ReadDeviceBit(const char* node, const char* device, uint16_t* values,
                                  uint16_t count);
TOLEASY_API int32_t ReadDevice16(const char* node, const char* device, uint16_t* values,
                                 uint16_t count);
TOLEASY_API int32_t ReadDevice32(const char* node, const char* device, uint32_t* values,
                                 uint16_t count);
TOLEASY_API int32_t ReadDeviceDouble(const char* node, const char* device, double* values,
                                     uint16_t count);
TOLEASY_API int32_t ReadDeviceBitD(const char* node, const char* device, uint16_t* values,
                                   uint16_t count);
TOLEASY_API int32_t ReadDevice16D(const char* node, const char* device, uint16_t* values,
                                  uint16_t count);
TOLEASY_API int32_t ReadDevice32D(const char* node, const char* device, uint32_t* values,
                                  uint16_t count);
TOLEASY_API int32_t ReadDeviceDoubleD(const char* node, const char* device, double* values,
                                      uint16_t count);
TOLEASY_API int32_t WriteDeviceBit(const char* node, const char* device, const uint16_t* values,
                                   uint16_t count);
TOLEASY_API int32_t WriteDevice16(const char* node, const char* device, const uint16_t* values,
                                  uint16_t count);
TOLEASY_API int32_t WriteDevice32(const char* node, const char* device, const uint32_t* values,
                                  uint16_t count);
// `count` values of data kind `kind` (1 to 12, 513) in their binary form (EasySizeofBinData).
TOLEASY_API int32_t WriteDevice(const char* node, const char* device, const void* values,
                                uint16_t count, uint16_t kind);

// The handle forms, direct from the node. ReadDeviceVariantDM gives a one-dimensional array
// indexed from 0 (kind 12: one text); kind 513 reads bits into 16-bit integers 0 or 1.
TOLEASY_API int32_t ReadDeviceVariantDM(uint32_t handle, const char* node, const char* device,
                                        automation::Variant* values, uint16_t count, uint16_t kind);
// `value` a scalar or an array (its first `count` elements); kind 12 a text, `count` its room in
// bytes as the callers give it (2 × characters + 1).
TOLEASY_API int32_t WriteDeviceVariantM(uint32_t handle, const char* node, const char* device,
                                        const automation::Variant* value, uint16_t count,
                                        uint16_t kind);
// A text of `length` bytes to a device; an action named on the PC's node is written as the
// action's device.
TOLEASY_API int32_t WriteDeviceStrDM(uint32_t handle, const char* node, const char* device,
                                     const char* text, uint32_t length);
TOLEASY_API int32_t ReadDeviceBitDM(uint32_t handle, const char* node, const char* device,
                                    uint16_t* values, uint16_t count);
TOLEASY_API int32_t ReadDevice16DM(uint32_t handle, const char* node, const char* device,
                                   int16_t* values, uint16_t count);
TOLEASY_API int32_t ReadDeviceBCD16DM(uint32_t handle, const char* node, const char* device,
                                      int16_t* values, uint16_t count);
TOLEASY_API int32_t ReadDevice32DM(uint32_t handle, const char* node, const char* device,
                                   int32_t* values, uint16_t count);
TOLEASY_API int32_t ReadDeviceBCD32DM(uint32_t handle, const char* node, const char* device,
                                      int32_t* values, uint16_t count);
TOLEASY_API int32_t ReadDeviceFloatDM(uint32_t handle, const char* node, const char* device,
                                      float* values, uint16_t count);
TOLEASY_API int32_t ReadDeviceDoubleDM(uint32_t handle, const char* node, const char* device,
                                       double* values, uint16_t count);
// A text of at most `length` bytes (the device's words as bytes, cut at the first NUL) into
// `text` of `size` bytes.
TOLEASY_API int32_t ReadDeviceStrDM(uint32_t handle, const char* node, const char* device,
                                    char* text, uint32_t size, uint16_t length);
// `count` values of `kind` in binary form (EasySizeofBinData(kind, count) bytes).
TOLEASY_API int32_t ReadDeviceDM(uint32_t handle, const char* node, const char* device,
                                 void* buffer, uint16_t count, uint16_t kind);
TOLEASY_API int32_t WriteDeviceM(uint32_t handle, const char* node, const char* device,
                                 const void* buffer, uint16_t count, uint16_t kind);

// ---- Compound reads and device specifications ------------------------------------------------

// Prepares a read of `spec` with `count` linked records on the handle.
TOLEASY_API int32_t EasyCreateCompoundDeviceM(uint32_t handle,
                                              const tolapi::CDevSpecification* spec,
                                              uint32_t count);
// Record i: its specification and its byte offset in the read's buffer.
TOLEASY_API int32_t EasySetCompoundDeviceM(uint32_t handle, uint32_t index,
                                           const tolapi::CDevSpecification* spec, uint32_t offset);
// Starts the read into `buffer` (EasyGetDataSize of the main specification): with `wait` 4 it has
// ended when this returns, with 0 it runs until EasyIsFinishM says so. 0 when it runs or ran.
TOLEASY_API int32_t EasyReadCompoundDeviceM(uint32_t handle, void* buffer, int32_t wait);
// 0 while the read runs; non-zero once it has ended, with its result in `status`.
TOLEASY_API int32_t EasyIsFinishM(uint32_t handle, uint32_t* status);
// The result of record i of the ended read (the read's own when the whole read failed).
TOLEASY_API uint32_t EasyGetReadCompoundDeviceResultM(uint32_t handle, uint32_t index);
// A specification for `count` devices of `kind` from `device` (+ `offset` units) on `node`.
TOLEASY_API int32_t EasyStrToDevSpec(const char* node, const char* device, uint16_t kind,
                                     int32_t offset, uint16_t count,
                                     tolapi::CDevSpecification* spec, int32_t reserved);
// Makes a specification direct (no cache life time, no sampling).
TOLEASY_API int32_t EasyChangeDevSpecDirect(tolapi::CDevSpecification* spec);
// The node's name and the device text of a specification.
TOLEASY_API int32_t DevSpecToDeviceName(const tolapi::CDevSpecification* spec, char* node,
                                        uint32_t nodeSize, char* device, uint32_t deviceSize);
// The data kind and count of a specification's kind pack and count (count cut to `limit`).
TOLEASY_API int32_t KindPackToAppKind(const tolapi::CDevSpecification* spec, uint16_t* kind,
                                      uint32_t* count, uint32_t limit);
// Bytes the data of a specification take, covering every record linked to it.
TOLEASY_API uint32_t EasyGetDataSize(const tolapi::CDevSpecification* spec);
// Order of two devices: -2 or 2 when node or kind pack differ (by node, then kind pack), else -1,
// 0 or 1 by first address.
TOLEASY_API int32_t EasyDevCmp(const tolapi::CDevSpecification* a,
                               const tolapi::CDevSpecification* b);
// Non-zero when `record` can be read within `group` (same node and kind pack, within one
// request's limit); the group then covers it and `offset` receives the record's byte offset (for
// bit units: its bit offset) in the group's data.
TOLEASY_API int32_t EasyCanLink(tolapi::CDevSpecification* group,
                                const tolapi::CDevSpecification* record, uint32_t* offset);

// ---- Value texts -----------------------------------------------------------------------------

TOLEASY_API uint32_t EasySizeofBinData(uint16_t kind, uint16_t count);
// Converts a text of `count` values ("," between them) into `buffer` of `size` bytes: the number
// of values stored (kind 12: bytes); `status` 0 or 9461.
TOLEASY_API int32_t EasyStrToBinData(const char* text, uint16_t kind, uint16_t count, void* buffer,
                                     uint32_t size, int32_t* status);
TOLEASY_API int32_t EasyBinToStrData(const void* buffer, uint16_t kind, uint16_t count, char* text,
                                     uint32_t size);
// The byte count a constant text takes as kind 12 ("#New Book" → 9).
TOLEASY_API uint16_t GetConstStringLenght(const char* text);
// Device address text of (device code, address) for the node value (the controller type) and
// kind; non-zero when converted.
TOLEASY_API int32_t EasyDevAdrToStrM(uint32_t handle, char* text, uint32_t size,
                                     const tolapi::DEVADRSTR* address, int32_t nodeValue,
                                     uint16_t kind);
// The inverse: non-zero when converted.
TOLEASY_API int32_t EasyStrToDevAdrM(uint32_t handle, const char* text, tolapi::DEVADRSTR* address,
                                     int32_t nodeValue, uint16_t kind);

// ---- Packed texts and CSV words --------------------------------------------------------------

// One CSV dialect: fields joined by ",", a field holding ",", a double quote, CR or LF (or
// beginning with a blank) is quoted and its quotes doubled. Plain comma-separated lines parse.
TOLEASY_API uint32_t ToCSVStart(void);
TOLEASY_API int32_t StrToCSV(uint32_t builder, const char* text);
TOLEASY_API int32_t ShortToCSV(uint32_t builder, int16_t value);
TOLEASY_API int32_t LongToCSV(uint32_t builder, int32_t value);
// The packed text into `text`; the builder ends on success. When the buffer is too small the
// result is kTolEasyTextTooLong, `needed` (may be null) the bytes needed, and the builder stays
// open for another call.
TOLEASY_API int32_t ToCSVEnd(uint32_t builder, char* text, uint32_t size, uint32_t* needed);
// A reader on the first field of `text` (copied); 0 when none can be made.
TOLEASY_API uint32_t CSVToStart(const char* text);
// kCsvEnd when no field is left, else 0.
TOLEASY_API int32_t IsCSVEnd(uint32_t reader);
// The next field. Past the end the field is left as it was and the result is kTolEasyNotRegistered.
TOLEASY_API int32_t CSVToStr(uint32_t reader, char* field, uint32_t size);
// The next field read as a number (text of a decimal integer); kTolEasyTypeMismatch when it is
// none.
TOLEASY_API int32_t CSVToShort(uint32_t reader, int16_t* value);
TOLEASY_API int32_t CSVToLong(uint32_t reader, int32_t* value);
TOLEASY_API int32_t CSVToEnd(uint32_t reader);
// A whole row at once: the first `count` fields of `text`, as CSVToStart(text), `count` calls of
// CSVToStr with buffers of `size` bytes and CSVToEnd give them, without a reader. The fields stand
// one after another in `texts` (`room` bytes, at least the text's length: a field is never longer
// than its text), field i ending at `ends[i]`; `*given` is the number of fields given. 0 when all
// `count` fields were read; otherwise the code of the field that stopped the reading, which is
// the last one given: kTolEasyNotRegistered past the last field (given empty), kTolEasyTextTooLong
// for a field cut as CSVToStr cuts it. kTolEasyIllegalParameter (nothing given) for a null
// argument, `size` 0 or too little room.
TOLEASY_API int32_t CSVToStrs(const char* text, uint32_t count, uint32_t size, char* texts,
                              uint32_t room, uint32_t* ends, uint32_t* given);
// The next field of a line from `*cursor`, which then stands after the field's separator (null
// after the last field): 0, or kTolEasyNotRegistered when no field is left (`*cursor` null). A
// line ending in a separator ends with an empty field; an empty line is one empty field.
TOLEASY_API int32_t GetCSVWord(const char** cursor, char* field, uint32_t size);
// `text` as one CSV field (quoted when it must be).
TOLEASY_API int32_t SetCSVWord(const char* text, char* field, uint32_t size);

// ---- View-control lock -----------------------------------------------------------------------

// System-wide, held by one process at a time with a depth: 0, or 9583 while another process
// holds it. Only the owner unlocks (9406 otherwise); a lock whose owner has ended is free.
TOLEASY_API int32_t EasyLockTallyScopeControl(void);
TOLEASY_API int32_t EasyUnlockTallyScopeControl(void);
// 1 while any process holds the lock, else 0.
TOLEASY_API int32_t EasyIsLockedTallyScopeControl(void);

// ---- Backup memory and memory cards ----------------------------------------------------------

TOLEASY_API int32_t EasyBackupDataReadM(uint32_t handle, const char* path, const char* node,
                                        int32_t kind, int32_t append);
TOLEASY_API int32_t EasyBackupDataWriteM(uint32_t handle, const char* path, const char* node,
                                         int32_t kind);
// Copies card file `prefix` + `number` of the node into `path`; `value` (may be null) receives
// the file's size.
TOLEASY_API int32_t EasyFileReadCard(const char* node, const char* prefix, int32_t number,
                                     const char* path, int32_t* value);
// Lists a card folder (null or "" the card's root) into `listPath` as 32-byte records.
TOLEASY_API int32_t EasyGetListInCard(const char* node, const char* folder, int32_t* count,
                                      const char* listPath);
// Has the node save its screen on its card as `fileName`.
TOLEASY_API int32_t EasyCfJpegSave(const char* node, const char* fileName);
// Writes the file `path` to the node's card as `prefix` + `number`.
TOLEASY_API int32_t EasyFileWriteCard(const char* node, const char* path, const char* prefix,
                                      int16_t number);
// The node's clock as a date VARIANT.
TOLEASY_API int32_t EasyGetKXTimeVariant(const char* node, automation::Variant* clock);

// ---- Time bars and surfaces ------------------------------------------------------------------

// A time bar on the database `path` whose events reach `window` as `message` (event bits in
// WPARAM, the time bar in LPARAM; message 0: none). `openResult` (may be null) receives the
// database's open result; the time bar exists even when it is not 0.
TOLEASY_API int32_t EasyCreateTimeBar(uint32_t* timeBar, uint32_t* openResult, const char* path,
                                      platform::HWND window, uint32_t style, uint32_t message);
TOLEASY_API int32_t EasyDestroyTimeBar(uint32_t timeBar);
// The time bar's window (a small Qt widget's platform handle); 0 for an unknown time bar.
TOLEASY_API platform::HWND EasyGetTimeBarWindowHandle(uint32_t timeBar);
TOLEASY_API int32_t EasyShowTimeBar(uint32_t timeBar, int32_t show);
TOLEASY_API int32_t EasyLinkTimeBarM(uint32_t handle, uint32_t timeBar);
TOLEASY_API int32_t EasyUnlinkTimeBarM(uint32_t handle, uint32_t timeBar);
TOLEASY_API int32_t EasyChangeTimeBarDataBase(uint32_t timeBar, const char* path);
// The server's database handle of the time bar (0xFFFFFFFF when closed).
TOLEASY_API uint32_t EasyGetDBHandle(uint32_t timeBar);
TOLEASY_API int32_t EasyTimeBarTestPolling(uint32_t timeBar);
TOLEASY_API int32_t EasyTimeBarOneTimePolling(uint32_t timeBar);
TOLEASY_API int32_t EasyTimeBarPollingStart(uint32_t timeBar);
TOLEASY_API int32_t EasyTimeBarPollingStop(uint32_t timeBar);
// 1 polling, 2 sampling, 4 storing, 0 stopped.
TOLEASY_API int32_t EasyGetTimeBarPollingStatus(uint32_t timeBar, uint32_t* status);
// The database's gathering settings; status[0] 2 is a ring-buffer database. `count` values.
TOLEASY_API int32_t EasyGetTimeBarGatheringStatus(uint32_t timeBar, uint32_t* status,
                                                  uint32_t count);
// 0 when the position follows the newest record.
TOLEASY_API int32_t EasyGetTimeBarPositionStatus(uint32_t timeBar, uint32_t* status);
// The first and last records' times (0 and 0 when empty), the file count, all files' records.
TOLEASY_API int32_t EasyGetTimeBarRange(uint32_t timeBar, int32_t* first, int32_t* last,
                                        uint32_t* files, uint32_t* records);
TOLEASY_API int32_t EasySetTimeBarPositionTime(uint32_t timeBar, int32_t time);
TOLEASY_API int32_t EasyGetTimeBarPositionTime(uint32_t timeBar, int32_t* time);
TOLEASY_API int32_t EasyGetTimeBarPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index);
TOLEASY_API int32_t EasySetTimeBarPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index);
TOLEASY_API int32_t EasySetTimeBarPositionNow(uint32_t timeBar);
TOLEASY_API int32_t EasySetTimeBarPositionLastRead(uint32_t timeBar);
TOLEASY_API int32_t EasyGetTimeBarMaxFileNo(uint32_t timeBar, uint32_t* count);
TOLEASY_API int32_t EasyGetTimeBarMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count);
TOLEASY_API int32_t EasyLockTimeBar(uint32_t timeBar);
TOLEASY_API int32_t EasyUnlockTimeBar(uint32_t timeBar);
// How a later position look-up by time matches: `span` 1 a record exactly at the time, a longer
// span (seconds) the record before it; -1 the nearest before.
TOLEASY_API int32_t EasyBackwardConfirmation(uint32_t timeBar, int32_t reserved, int32_t span);
// The write mode (0 to 3) of the handle's later database writes.
TOLEASY_API int32_t EasySetTimeBarWriteModeM(uint32_t handle, uint32_t mode);
// Takes the surface of the time bar's database for `window`: 0, or 9583 while another holds it.
TOLEASY_API int32_t EasyLockSurface(uint32_t timeBar, platform::HWND window);
// Sends a surface image to the database engine (operation 0 to 3); returns when it has answered.
TOLEASY_API int32_t EasyUpdateSurfaceM(uint32_t handle, uint32_t database, const uint8_t* data,
                                       uint32_t length, platform::HWND window, uint32_t operation);

}  // extern "C"
