// Sizes and offsets of the request bodies as other processes read them; the headers static_assert
// the same, these checks keep the figures next to the ball offsets that peers rely on.
#include "tolapi/ball_command.h"
#include "tolapi/ball_header.h"
#include "tolapi/published_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tolapi {
namespace {

// Ball offset of a body field: the body starts right after the 24-byte head.
template <typename Body>
constexpr size_t at(size_t fieldOffset) {
    // Body has no part in the sum; it just names the structure whose field is meant. WriteMode,
    // for instance, lies 8 bytes into its body and so at ball offset 24 + 8 = 32.
    return kBallHeadSize + fieldOffset;
}

// The sums below hold for real balls as long as the header structure is as large as the constant
// that at() adds.
static_assert(sizeof(CBallHeader) == kBallHeadSize);
static_assert(sizeof(CDevSpecification) == 32);
static_assert(at<CWriteDeviceBody>(offsetof(CWriteDeviceBody, WriteMode)) == 32);
static_assert(at<CWriteDeviceBody>(offsetof(CWriteDeviceBody, Target.DB)) == 36);
static_assert(at<CWriteDeviceBody>(sizeof(CWriteDeviceBody)) == 92);
static_assert(at<CGetNodePropertyBody>(offsetof(CGetNodePropertyBody, Option)) == 36);
static_assert(at<CLoadNetworkProjectBody>(offsetof(CLoadNetworkProjectBody, Path)) == 36);
static_assert(at<CBackupDataReadBody>(offsetof(CBackupDataReadBody, Block.BlockNo)) == 44);
// DataLength lies 30 bytes into the body, right before Block.Data, which the table below puts at
// 32. A wider field here would push the data off ball offset 56.
static_assert(at<CBackupDataReadBody>(offsetof(CBackupDataReadBody, Block.DataLength)) == 54);
static_assert(at<CRemoteLogonBody>(offsetof(CRemoteLogonBody, Code)) == 36);
static_assert(at<CBackupDataWriteBody>(offsetof(CBackupDataWriteBody, Block.TotalSize)) == 56);
static_assert(at<CBackupDataWriteBody>(sizeof(CBackupDataWriteBody)) == 60);
static_assert(at<CIsBody>(offsetof(CIsBody, Block.Kind)) == 44);
static_assert(at<CIsBody>(sizeof(CIsBody)) == 80);
static_assert(at<CReadTLItemsBody>(offsetof(CReadTLItemsBody, Count)) == 56);
static_assert(at<CWriteTLItemsBody>(offsetof(CWriteTLItemsBody, Count)) == 60);
static_assert(at<CPollingViewBody>(offsetof(CPollingViewBody, Value)) == 288);
static_assert(at<CPollingViewBody>(offsetof(CPollingViewBody, Spec)) == 292);
// Window starts at an odd offset, 24 + 269, and Flag at 301 is the last byte of the ball, since
// the body has 278 bytes and 24 + 278 = 302. Padding before either field would move these figures.
static_assert(at<COpenDBBody>(offsetof(COpenDBBody, Window)) == 293);
static_assert(at<COpenDBBody>(offsetof(COpenDBBody, Flag)) == 301);
static_assert(at<CDBCtrlBody>(offsetof(CDBCtrlBody, Status)) == 48);
// These offsets count from the start of SDataBaseStatus, not of the ball. With Status at ball
// offset 48, Time is found at 48 + 301 = 349.
static_assert(offsetof(SDataBaseStatus, Time) == 301 &&
              offsetof(SDataBaseStatus, TimeExtra) == 305 &&
              offsetof(SDataBaseStatus, FileNo) == 309 && offsetof(SDataBaseStatus, Index) == 313);
static_assert(at<CGetCatalogBody>(offsetof(CGetCatalogBody, Value)) == 44);
static_assert(at<CGetCatalogBody>(offsetof(CGetCatalogBody, Bits)) == 52);

TEST(BallCommandLayoutTest, RequestSizesMatchTheKindsTable) {
    struct Case {
        BallCommand kind;
        size_t requestSize;
        size_t expected;
    };
    // The expected sizes are written out as numbers, or as entry size times count plus the fixed
    // part, so they do not follow a changed structure. Three compound entries make 68 + 3 · 40 =
    // 188. The backup read is listed without its data and with a full block, 32 and 32 + 4096
    // bytes.
    const Case cases[] = {
        {BallReadDevice, readDeviceCmdSize(0), 68},
        {BallReadDevice, readDeviceCmdSize(3), 188},
        {BallWriteDevice, sizeof(CWriteDeviceBody), 68},
        {BallGetNodeProperty, sizeof(CGetNodePropertyBody), 16},
        {BallLoadNetworkProject, sizeof(CLoadNetworkProjectBody), 268},
        {BallBackupDataRead, offsetof(CBackupDataReadBody, Block.Data), 32},
        {BallBackupDataRead, sizeof(CBackupDataReadBody), 4128},
        {BallFindNode, sizeof(CFindNodeBody), 16},
        {BallRemoteLogon, sizeof(CRemoteLogonBody), 20},
        {BallBackupDataWrite, sizeof(CBackupDataWriteBody), 36},
        {BallIs, sizeof(CIsBody), 56},
        {BallRegistTLItems, sizeof(CRegistTLItemsBody) + 2 * sizeof(CDevSpecification),
         32 * 2 + 12},
        {BallDeleteTLItems, sizeof(CDeleteTLItemsBody) + 2 * sizeof(CTLItemHandle), 16 * 2 + 12},
        {BallReadTLItems, sizeof(CReadTLItemsBody) + 3 * sizeof(CTLItemHandle), 16 * 3 + 40},
        {BallPollingView, sizeof(CPollingViewBody), 300},
        {BallOpenDB, sizeof(COpenDBBody), 278},
        {BallDispDB, sizeof(CBallBodyHead), 8},
        {BallSaveDB, sizeof(CSaveDBBody), 269},
        {BallUpdateSurface, sizeof(CUpdateSurfaceBody), 24},
        {BallDBCtrl, sizeof(CDBCtrlBody), 357},
        {BallGetCatalog, sizeof(CGetCatalogBody), 32},
    };
    for (const Case& c : cases) {
        // The kind is not compared; it tells which row failed.
        EXPECT_EQ(c.requestSize, c.expected) << "kind " << c.kind;
    }
}

// Ties the size helpers to the offsets at which a reader looks for results. The last check rounds
// down: 7193 bytes divided by 12 give 599 whole entries, and the 5 bytes left over hold none.
TEST(BallCommandLayoutTest, ReadAnswerOffsetsFollowTheCompoundEntries) {
    // Plain read: data at 92; entry i's result at 128 + 40·i.
    EXPECT_EQ(kBallHeadSize + readDeviceCmdSize(0), 92u);
    EXPECT_EQ(kBallHeadSize + readDeviceCmdSize(2), 92u + 80u);
    // Entries count from 0, so this is the third one's result: 128 + 2 · 40.
    EXPECT_EQ(compoundResultOffset(2), 208u);
    EXPECT_EQ(kBallHeadSize + sizeof(CReadDeviceBallCmd) + sizeof(SCompoundDeviceEntry) * 2 +
                  offsetof(SCompoundDeviceEntry, Result),
              compoundResultOffset(2));
    // A find-node answer never holds more entries than the ball has room for.
    EXPECT_EQ(kFindNodeMaxEntries, (7213u + 24u - 44u) / 12u);
}

// The sizes are literals, so a field added to a record fails here instead of carrying the
// expectation along with it.
TEST(BallCommandLayoutTest, PublishedRecordsHaveTheirFixedSizes) {
    EXPECT_EQ(sizeof(CNodeProperty), 356u);
    EXPECT_EQ(kNodePropertyShortSize, 88u);
    EXPECT_EQ(sizeof(CSymbol), 76u);
    EXPECT_EQ(sizeof(CAction), 184u);
    EXPECT_EQ(sizeof(CProjectCommon), 68u);
    EXPECT_EQ(sizeof(CAttachment), 714u);
    EXPECT_EQ(sizeof(CDevLimit), 18u);
    EXPECT_EQ(sizeof(CDevLimitTbl), 52u);
    EXPECT_EQ(kNodeChainOffset, 329u);
    EXPECT_EQ(sizeof(SDBBall), 24u);
    EXPECT_EQ(sizeof(SDBDevSpecification), 56u);
}

TEST(BallCommandLayoutTest, TextFieldsRefuseTextsTheyCannotHoldWhole) {
    CLoadNetworkProjectBody body{};
    // Filled with 'x' so that the terminator found after the copy must have been written by
    // CopyBallText.
    std::memset(body.Path, 'x', sizeof(body.Path));
    const std::string longest(255, 'p');
    EXPECT_EQ(CopyBallText(body.Path, sizeof(body.Path), longest.c_str()), 0u);
    EXPECT_EQ(std::string(body.Path), longest);
    // The short text goes over 255 old characters; without a new terminator behind it the
    // comparison would read on into them.
    EXPECT_EQ(CopyBallText(body.Path, sizeof(body.Path), "/short.npj"), 0u);
    EXPECT_STREQ(body.Path, "/short.npj");
    EXPECT_EQ(body.Path[255], 0) << "the rest of the field is zero";
    // 256 characters would fill Path and leave no byte for the terminator, so the longest text
    // taken is one shorter than the field.
    const std::string tooLong(256, 'q');
    EXPECT_EQ(CopyBallText(body.Path, sizeof(body.Path), tooLong.c_str()), 9406u);
    EXPECT_STREQ(body.Path, "/short.npj") << "a refused text leaves the field as it was";
    COpenDBBody db{};
    EXPECT_EQ(CopyBallText(db.Name, sizeof(db.Name), std::string(261, 'n').c_str()), 9406u);
    // A null text is not an error: it gives code 0 and the field reads as an empty string.
    EXPECT_EQ(CopyBallText(db.Name, sizeof(db.Name), nullptr), 0u);
    EXPECT_STREQ(db.Name, "");
}

}  // namespace
}  // namespace tolapi
