// Request kinds of the server stand-in's own, which TolEasy throws for the memory-card and clock
// functions: their kind numbers and the layouts of their bodies and answers (header only, shared
// by TOLLAN.EXE and TolEasy). Layouts: doc/formats/tollan-answers.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace outside::tollan {

// Kinds (the ball head's command word). Every body starts at offset 32 of the ball, after the
// request size (24) and the answer code (28).
inline constexpr uint16_t kOwnCardList = 0x7E01;     // EasyGetListInCard
inline constexpr uint16_t kOwnCardRead = 0x7E02;     // EasyFileReadCard, one block
inline constexpr uint16_t kOwnCardCapture = 0x7E03;  // EasyCfJpegSave
inline constexpr uint16_t kOwnCardWrite = 0x7E04;    // EasyFileWriteCard, one block
inline constexpr uint16_t kOwnNodeClock = 0x7E05;    // EasyGetKXTimeVariant

constexpr bool isOwnRequestKind(uint16_t kind) {
    return kind >= kOwnCardList && kind <= kOwnNodeClock;
}

// Bytes of file data one card read ball asks room for (a card file is at most 1 MiB - 256 bytes,
// so one ball carries it whole; a smaller ball gets it in blocks from `offset`).
inline constexpr uint32_t kCardBlock = 1u << 20;
// Bytes of one card list record, and the most records one list answer carries.
inline constexpr uint32_t kCardListRecord = 32;
inline constexpr uint32_t kMaxCardListRecords = 1024;

#pragma pack(push, 1)
// kOwnCardList body; the answer from 32: DWORD count, then count records of 32 bytes.
struct CardListRequest {
    uint32_t ip;
    char folder[16];  // card folder ("LOG"); empty: every file of the card
};
// kOwnCardRead body; the answer from 32: DWORD total size of the file, DWORD bytes in this
// block, then the block.
struct CardReadRequest {
    uint32_t ip;
    char prefix[4];   // two letters and a NUL ("ZL")
    uint32_t number;  // file number 1 .. 99999
    uint32_t offset;  // first byte of the block
};
// kOwnCardCapture body; no answer data.
struct CardCaptureRequest {
    uint32_t ip;
    char name[68];  // the file the node saves its screen as ("VM00001.JPG")
};
// kOwnCardWrite body, then the whole file (`offset` 0, `length` and `total` its size; `last` 1).
// The server writes it as prefix + five-digit number + the prefix's extension in its folder.
struct CardWriteRequest {
    uint32_t ip;
    char prefix[4];
    uint32_t number;
    uint32_t offset;
    uint32_t length;
    uint32_t total;
    uint32_t last;
};
// kOwnNodeClock body; the answer from 32: the node's clock as 64-bit milliseconds since 1970 UTC.
struct NodeClockRequest {
    uint32_t ip;
};
#pragma pack(pop)

static_assert(sizeof(CardListRequest) == 4 + 16);
static_assert(sizeof(CardReadRequest) == 4 + 4 + 4 + 4);
static_assert(sizeof(CardCaptureRequest) == 4 + 68);
static_assert(sizeof(CardWriteRequest) == 4 + 4 + 4 * 5);
static_assert(sizeof(NodeClockRequest) == 4);

}  // namespace outside::tollan
