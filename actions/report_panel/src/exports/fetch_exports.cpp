// The four node file fetches over TolEasy's card and backup-data transfers.
#include "tolprpnl/tolprpnl.h"

#include "report_panel/card_fetch.h"

#include "toleasy/toleasy.h"

#include <cstdio>

using namespace report_panel;

namespace {

// Fetches files from a node into a temporary file named in the caller's path buffer. The kind's
// row supplies the file prefix, extension and backup number. The newest-file and screen-capture
// calls first settle which file is meant and then go through easy_ReadFile. Zero means success;
// other codes are returned to the caller.
constexpr const char* kCaptureFile = "VM00001.JPG";
constexpr int32_t kCaptureNumber = 1;
constexpr int32_t kNoAppend = 0;

}  // namespace

extern "C" {

// The path buffer must have room for kFetchPathBuffer bytes.
int32_t easy_ReadFile(const char* node, int32_t kind, char* path, int32_t number) {
    const CardFileKindRow* row = CardFileKind(kind);
    if (row == nullptr) return kTolEasyIllegalParameter;
    if (int32_t code = MakeUniqueTempFile(path, kFetchPathBuffer, row->extension)) return code;
    int32_t size = 0;
    const int32_t code = EasyFileReadCard(node, row->prefix, number, path, &size);
    // A failed transfer must not leave the temporary file behind.
    if (code != 0) std::remove(path);
    return code;
}

int32_t easy_ReadFinalFile(const char* node, int32_t kind, char* path) {
    int32_t number = 0;
    if (int32_t code = FindNewestCardFile(node, kind, &number, &EasyGetListInCard)) return code;
    return easy_ReadFile(node, kind, path, number);
}

int32_t easy_ReadBackupData(const char* node, int32_t kind, char* path) {
    const CardFileKindRow* row = CardFileKind(kind);
    if (row == nullptr) return kTolEasyIllegalParameter;
    if (int32_t code = MakeUniqueTempFile(path, kFetchPathBuffer, row->extension)) return code;
    const uint32_t handle = CreateTollanHandle();
    // This value stands when no handle could be created, so that case also reaches the clean-up
    // below.
    int32_t code = kTolEasyNotConnected;
    if (handle != 0) {
        code = EasyBackupDataReadM(handle, path, node, row->backupNumber, kNoAppend);
        DeleteTollanHandle(handle);
    }
    if (code != 0) std::remove(path);
    return code;
}

int32_t easy_CaptuerScreen(const char* node, char* path) {
    if (int32_t code = EasyCfJpegSave(node, kCaptureFile)) return code;
    return easy_ReadFile(node, kCaptureKind, path, kCaptureNumber);
}

}
