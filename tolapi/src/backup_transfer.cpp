// CPitcCncSvr's backup-memory transfers: a node's backup memory read block by block into a file
// (kind 12) and a file written back block by block (kind 19), one ball reused for every block with
// the continuation flag set until the last answer.
#include "tolapi/pitcher_requests.h"

#include "backup_file.h"
#include "tolapi/safe_master_lock.h"

#include "platform/window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

namespace {

constexpr DWORD kServerError = 9332;
constexpr DWORD kTypeNotSupported = 9354;
constexpr DWORD kFileWriteFailed = 9355;
constexpr DWORD kFileNotCreated = 9356;
constexpr DWORD kNodeUnknown = 9357;
constexpr DWORD kFileSizeError = 9359;
constexpr DWORD kInFlight = 9366;
constexpr DWORD kNoReadRight = 9368;
constexpr DWORD kNoWriteRight = 9369;

// The limit holds both ways: a read answer claiming more data ends the transfer, and a write cuts
// its file into pieces of at most this size.
constexpr DWORD kBlockBytes = 4096;
constexpr DWORD kMaxWriteFile = 24 * kBlockBytes;  // a file must be shorter than 98305 bytes
constexpr WORD kWriteItemCode = 82;
constexpr DWORD kReadHeadSize = 20;
constexpr DWORD kWriteHeadSize = 24;
// Fixed part in front of a write's data; the file bytes start right behind it, so a full block
// needs 4096 + 36 = 4132 bytes of ball body.
constexpr DWORD kWriteBallFixed = sizeof(CBackupDataWriteBody);  // 36

// Item codes of the read's data types 1 to 7.
constexpr WORD kReadItemCodes[7] = {338, 332, 84, 83, 65, 321, 577};

CBackupDataWriteBody* writeBody(BYTE* ball) {
    return reinterpret_cast<CBackupDataWriteBody*>(ball + kBallHeadSize);
}

}  // namespace

// ---- read ----

int CPitcCncSvr::BackupDataRead(const char* path, const char* node, int type, int append,
                                int wait) {
    // Opening the file comes after these checks, so a call refused for its right, node, type or a
    // running transfer leaves nothing on disk.
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    DWORD ip = 0;
    DWORD plcType = 0;
    if (m_owner->GetIPAdr(node, &ip, &plcType) != 0) return kNodeUnknown;
    if (type < 1 || type > 7) return kTypeNotSupported;
    // The open file doubles as the busy mark for reads and writes alike. It is set before the
    // first throw, so a transfer still waiting in the message queue also refuses a second one.
    if (m_backupFile != nullptr) return kInFlight;
    auto file = std::make_unique<BackupFile>();
    if (path == nullptr || !file->openForRead(path, append != 0)) return kFileNotCreated;
    m_backupFile = std::move(file);
    m_backupWriteFailed = false;
    // Types count from 1 and the table from 0: type 3 takes entry 2, item code 84.
    const WORD itemCode = kReadItemCodes[type - 1];
    // Without a wait the request is posted to the own window and thrown later by
    // handleQueuedTransfer. The 0 returned then means queued; the outcome comes through
    // OnBackupDataReadFinish.
    if (wait == 0) {
        if (platform::PostMessage(GetSafeHwnd(), kQueBackupRead, itemCode,
                                  static_cast<platform::LPARAM>(ip))) {
            return 0;
        }
        // No message will pick the file up now; destroying it abandons the read, which removes the
        // temporary file or cuts an appended target back.
        m_backupFile.reset();
        return kServerError;
    }
    const int sent = BackupReadDirect(itemCode, ip, wait);
    // A transfer that ended while the call waited has closed its file already.
    if (sent != 0) m_backupFile.reset();
    return sent;
}

int CPitcCncSvr::BackupReadDirect(WORD itemCode, DWORD ip, int mode) {
    // Checked again because a queued request runs some time after BackupDataRead made its own
    // check.
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallBackupDataRead;
    if (int setUp = SetupBall(sizeof(CBackupDataReadBody), 0)) return setUp;
    markRequest(BallBackupDataRead);
    auto* body = reinterpret_cast<CBackupDataReadBody*>(m_ball + kBallHeadSize);
    body->Head = {32, 0};
    body->IPAdr = ip;
    body->Block.HeadSize = kReadHeadSize;
    body->Block.Reserved = 0;
    body->Block.BlockNo = 0;
    body->Block.ItemCode = itemCode;
    body->Block.More = 1;
    body->Block.MaxBlock = kBlockBytes;
    body->Block.DataLength = 0;
    // The true marks the ball as continuing, so a pumping wait does not end with the first answer
    // but goes on until endBackupRead clears the mark.
    const int thrown = ThrowBall(mode, true);
    if (thrown != 0) ClearContinuation();  // a failed throw leaves no transfer running
    return thrown;
}

// Runs once per answer. It either throws the ball again for the next block and leaves the file
// open, or ends the transfer through endBackupRead, whose finish call is the one report of the
// result.
void CPitcCncSvr::OnBackupDataReadRelay(DWORD ballResult, DWORD answerCode,
                                        CBackupDataReadResponse* block) {
    if (ballResult != 0 || answerCode != 0 || block == nullptr) {
        // A missing block with both codes zero would be reported as success, so it gets an error
        // code of its own.
        if (ballResult == 0 && answerCode == 0) answerCode = kServerError;
        if (m_backupFile) m_backupFile->abandon();
        endBackupRead(ballResult, answerCode);
        return;
    }
    // The server's length is bounded by the block and by the ball it came in.
    const size_t dataEnd = kBallHeadSize + offsetof(CBackupDataReadBody, Block.Data);
    if (block->DataLength > kBlockBytes || GetBallSize() < dataEnd + block->DataLength) {
        if (m_backupFile) m_backupFile->abandon();
        endBackupRead(ballResult, kServerError);
        return;
    }
    if (m_backupFile && !m_backupWriteFailed &&
        !m_backupFile->write(block->Data, block->DataLength)) {
        // The transfer goes on to its last block without a file and then reports the failure.
        m_backupFile->abandon();
        // The abandoned BackupFile object stays in place and keeps the transfer marked as busy;
        // this flag stops further writes and, at the last block, the commit.
        m_backupWriteFailed = true;
    }
    if (block->More != 0) {
        // The block lies in the ball itself, so raising its number turns the answer into the
        // request for the next block.
        block->BlockNo += 1;
        const int sent = Retry(1, 0);
        if (sent == 0) return;
        if (m_backupFile) m_backupFile->abandon();
        endBackupRead(static_cast<DWORD>(sent), 0);
        return;
    }
    // The commit waits for the last block because it renames the temporary file over the target;
    // before that a replaced target still has its old content. After a failed write the commit is
    // skipped.
    if (m_backupWriteFailed || (m_backupFile && !m_backupFile->commit()))
        answerCode = kFileWriteFailed;
    endBackupRead(ballResult, answerCode);
}

// State is cleared before the finish call, so its handler finds no open file and no continuation.
// After a successful commit the reset leaves the target alone, as commit has emptied the stored
// names.
void CPitcCncSvr::endBackupRead(DWORD ballResult, DWORD answerCode) {
    m_backupFile.reset();
    m_backupWriteFailed = false;
    ClearContinuation();
    m_lastBallResult = ballResult;
    m_lastAnswerCode = answerCode;
    OnBackupDataReadFinish(ballResult, answerCode);
}

// ---- write ----

int CPitcCncSvr::BackupDataWrite(const char* path, const char* node, int type, int wait) {
    // Writing a node's memory needs the write right, not only the read right.
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    DWORD ip = 0;
    DWORD plcType = 0;
    if (m_owner->GetIPAdr(node, &ip, &plcType) != 0) return kNodeUnknown;
    if (type != 1) return kTypeNotSupported;
    if (m_backupFile != nullptr) return kInFlight;
    auto file = std::make_unique<BackupFile>();
    // A source that cannot be opened is reported here even for a queued write. Its size is checked
    // later in BackupWriteDirect, so for a queued write kFileSizeError arrives as the ball result
    // of OnBackupDataWriteFinish.
    if (path == nullptr || !file->openForWrite(path)) return kFileNotCreated;
    m_backupFile = std::move(file);
    if (wait == 0) {
        if (platform::PostMessage(GetSafeHwnd(), kQueBackupWrite, kWriteItemCode,
                                  static_cast<platform::LPARAM>(ip))) {
            return 0;
        }
        m_backupFile.reset();
        return kServerError;
    }
    const int sent = BackupWriteDirect(kWriteItemCode, ip, wait);
    if (sent != 0) m_backupFile.reset();
    return sent;
}

int CPitcCncSvr::BackupWriteDirect(WORD itemCode, DWORD ip, int mode) {
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    if (m_backupFile == nullptr) return kFileNotCreated;
    m_currentRequest = BallBackupDataWrite;
    const int64_t length = m_backupFile->length();
    // An unknown length is -1 and is refused too; 98304 bytes still pass, 98305 do not.
    if (length < 0 || length > static_cast<int64_t>(kMaxWriteFile)) return kFileSizeError;
    m_backupRemaining = static_cast<DWORD>(length);
    // A file of 10000 bytes goes out as 4096, 4096 and 1808 bytes, with 5904, 1808 and 0 remaining
    // after them. The first block is the largest, so a ball made for it holds the later ones.
    const DWORD blockBytes = std::min(m_backupRemaining, kBlockBytes);
    if (int setUp = SetupBall(blockBytes + kWriteBallFixed, 0)) return setUp;
    markRequest(BallBackupDataWrite);
    m_backupRemaining -= blockBytes;
    CBackupDataWriteBody* body = writeBody(m_ball);
    body->Head = {blockBytes + kWriteBallFixed, 0};
    body->IPAdr = ip;
    body->Block.HeadSize = blockBytes + kWriteHeadSize;
    body->Block.Reserved = 0;
    body->Block.BlockNo = 0;
    body->Block.ItemCode = itemCode;
    // An empty file still sends one block, with no data and More at 0.
    body->Block.More = m_backupRemaining != 0 ? 1 : 0;
    body->Block.BlockBytes = blockBytes;
    // Length of the whole file, not of this block; the relay leaves it unchanged for the blocks
    // that follow.
    body->Block.TotalSize = static_cast<DWORD>(length);
    if (!m_backupFile->read(m_ball + kBallHeadSize + kWriteBallFixed, blockBytes))
        return kFileWriteFailed;
    const int thrown = ThrowBall(mode, true);
    if (thrown != 0) ClearContinuation();  // a failed throw leaves no transfer running
    return thrown;
}

void CPitcCncSvr::OnBackupDataWriteRelay(DWORD ballResult, DWORD answerCode,
                                         CBackupDataWriteResponse* block) {
    // The own count of remaining bytes decides whether another block follows, not the server's
    // answer. At zero, the answer just received was the one to the last block.
    if (ballResult == 0 && answerCode == 0 && m_backupRemaining != 0 && m_backupFile &&
        m_ball != nullptr) {
        const DWORD blockBytes = std::min(m_backupRemaining, kBlockBytes);
        m_backupRemaining -= blockBytes;
        m_requestSize = blockBytes + kWriteBallFixed;
        // The ball was made for the first, largest block; the block is rewritten from the ball,
        // never from what the server left in it.
        CBackupDataWriteBody* body = writeBody(m_ball);
        body->Block.HeadSize = blockBytes + kWriteHeadSize;
        body->Block.BlockNo += 1;
        body->Block.BlockBytes = blockBytes;
        body->Block.More = m_backupRemaining != 0 ? 1 : 0;
        // The size is tested before the read, which would otherwise write file bytes past the end
        // of the ball.
        if (GetBallSize() >= kBallHeadSize + m_requestSize &&
            m_backupFile->read(m_ball + kBallHeadSize + kWriteBallFixed, blockBytes)) {
            const int sent = Retry(1, 0);
            if (sent == 0) return;
            // A failed throw falls through to endBackupWrite with its code as the ball result; a
            // failed file read does so with an answer code.
            ballResult = static_cast<DWORD>(sent);
        } else {
            answerCode = kFileWriteFailed;
        }
    }
    (void)block;
    endBackupWrite(ballResult, answerCode);
}

void CPitcCncSvr::endBackupWrite(DWORD ballResult, DWORD answerCode) {
    m_backupFile.reset();
    m_backupRemaining = 0;
    ClearContinuation();
    m_lastBallResult = ballResult;
    m_lastAnswerCode = answerCode;
    OnBackupDataWriteFinish(ballResult, answerCode);
}

// ---- answers and queued transfers ----

bool CPitcCncSvr::answerTransfer(WORD kind, DWORD ballResult, BYTE* ball) {
    const DWORD answer = reinterpret_cast<const CBallBodyHead*>(ball + kBallHeadSize)->AnswerCode;
    if (kind == BallBackupDataRead) {
        // A ball too small for the fixed fields is passed on as a server error with a null block,
        // so the relay ends the transfer without reading any block field.
        if (GetBallSize() < kBallHeadSize + offsetof(CBackupDataReadBody, Block.Data)) {
            OnBackupDataReadRelay(kServerError, answer, nullptr);
        } else {
            OnBackupDataReadRelay(
                ballResult, answer,
                &reinterpret_cast<CBackupDataReadBody*>(ball + kBallHeadSize)->Block);
        }
        return true;
    }
    if (kind == BallBackupDataWrite) {
        if (GetBallSize() < kBallHeadSize + sizeof(CBackupDataWriteBody)) {
            OnBackupDataWriteRelay(kServerError, answer, nullptr);
        } else {
            OnBackupDataWriteRelay(ballResult, answer, &writeBody(ball)->Block);
        }
        return true;
    }
    // False tells the caller that the answer belongs to another kind of request.
    return false;
}

bool CPitcCncSvr::handleQueuedTransfer(platform::UINT message, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    // A transfer message without an open file (a stray or foreign one) starts nothing.
    if ((message == kQueBackupRead || message == kQueBackupWrite) && m_backupFile == nullptr)
        return true;
    if (message == kQueBackupRead) {
        // Mode 0 returns without waiting for the answer; the two casts undo the packing done by
        // BackupDataRead when it posted the message.
        const int sent = BackupReadDirect(static_cast<WORD>(wParam), static_cast<DWORD>(lParam), 0);
        // When the request could not be thrown, no answer will reach the relay, so the file is
        // dropped and the finish call made here.
        if (sent != 0) {
            m_backupFile.reset();
            OnBackupDataReadFinish(static_cast<DWORD>(sent), 0);
        }
        return true;
    }
    if (message == kQueBackupWrite) {
        const int sent =
            BackupWriteDirect(static_cast<WORD>(wParam), static_cast<DWORD>(lParam), 0);
        if (sent != 0) {
            m_backupFile.reset();
            // BackupWriteDirect may have set the count before it failed, so it is cleared along
            // with the file.
            m_backupRemaining = 0;
            OnBackupDataWriteFinish(static_cast<DWORD>(sent), 0);
        }
        return true;
    }
    return false;
}

}  // namespace tolapi
