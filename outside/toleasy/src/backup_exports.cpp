// Backup-memory transfers through a server handle: the whole transfer is waited for, block by
// block, and its result is the first failure of any block.
#include "toleasy/toleasy.h"

#include "easy_client.h"

namespace {

int waitedMode(const toleasy::EasyPitcher& pitcher) {
    return pitcher.waitType == tolapi::kThrowNoWait ? toleasy::kDefaultWaitType : pitcher.waitType;
}

}  // namespace

extern "C" {

int32_t EasyBackupDataReadM(uint32_t handle, const char* path, const char* node, int32_t kind,
                            int32_t append) {
    if (path == nullptr || node == nullptr) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](toleasy::EasyPitcher& pitcher) {
        pitcher.last.clear();
        if (int code =
                pitcher.BackupDataRead(path, node, kind, append != 0 ? 1 : 0, waitedMode(pitcher)))
            return code;
        return pitcher.last.code();
    });
}

int32_t EasyBackupDataWriteM(uint32_t handle, const char* path, const char* node, int32_t kind) {
    if (path == nullptr || node == nullptr) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](toleasy::EasyPitcher& pitcher) {
        pitcher.last.clear();
        if (int code = pitcher.BackupDataWrite(path, node, kind, waitedMode(pitcher))) return code;
        return pitcher.last.code();
    });
}

}  // extern "C"
