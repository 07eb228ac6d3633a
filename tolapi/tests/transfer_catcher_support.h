// Pieces of the transfer, TL-item and database request tests: a catcher child on the data
// server's id that serves backup memory from a byte array (and can stop answering part-way),
// takes backup writes into a file of the system home, and answers TL-item and database balls with
// fixed values; a pitcher that records every finish operation.
#pragma once

#include "tolapi/pitcher_requests.h"

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace transfer_test {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// What the catcher child is started with (its arguments).
struct CatcherSettings {
    DWORD memoryBytes = 10000;   // backup memory served to reads
    DWORD stopAtBlock = 0xFFFF;  // from this block number on a backup block answers 9506
    DWORD state = 0;             // ball result of TL-item and database answers
    DWORD answerCode = 0;        // answer code of TL-item and database answers
    bool oversize = false;       // lengths beyond what was asked for
    std::vector<std::string> args() const;
};

// The child routine's body; registered by a test file.
int runTransferCatcher(const std::vector<std::string>& args);

// The byte at `offset` of the catcher's backup memory for `itemCode`.
BYTE memoryByte(DWORD offset, WORD itemCode);
std::vector<BYTE> memoryBytes(DWORD size, WORD itemCode);

// The name of the file the catcher writes a restored backup into (in the system home).
std::string restoredPath();

struct Finish {
    WORD kind = 0;
    DWORD ballResult = 0;
    DWORD answerCode = 0;
};

class TransferPitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    std::vector<Finish> finishes;

    void OnBackupDataReadFinish(DWORD ballResult, DWORD answerCode) override {
        finishes.push_back({tolapi::BallBackupDataRead, ballResult, answerCode});
    }
    void OnBackupDataWriteFinish(DWORD ballResult, DWORD answerCode) override {
        finishes.push_back({tolapi::BallBackupDataWrite, ballResult, answerCode});
    }
    void OnRegistTLItemsFinish(DWORD result) override {
        finishes.push_back({tolapi::BallRegistTLItems, result, 0});
    }
    void OnDeleteTLItemsFinish(DWORD result) override {
        finishes.push_back({tolapi::BallDeleteTLItems, result, 0});
    }
    void OnReadTLItemsFinish(DWORD result) override {
        finishes.push_back({tolapi::BallReadTLItems, result, 0});
    }
    void OnWriteTLItemsFinish(DWORD result) override {
        finishes.push_back({tolapi::BallWriteTLItems, result, 0});
    }
    void OnPollingViewFinish(DWORD result) override {
        finishes.push_back({tolapi::BallPollingView, result, 0});
    }
};

}  // namespace transfer_test
