// The four pages of the Provider Information dialog as plain models: the trigger page (when a
// sheet provides: the trigger table maps its radios, "Term" and the return check to the sheet's
// [FirstTrigger] and [SecondTrigger]), the completion page (the devices written when providing
// ends), the receive page's lines (quillon/provider_receive.h) and the detail page (peer to peer
// or broadcast, reply check, time-out, retries). Each loads its fields from a sheet's
// [SyncSchedule] row, fills them back and checks them: 0, -1 (already reported) or a message id.
#pragma once

#include "quillon/export.h"

#include "planbase/npj_records.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace quillon {

// The trigger radios 3111 to 3118, as the page numbers them (0: none chosen).
enum TriggerRadio : int {
    kRadioNone = 0,
    kRadioPowerOn = 1,
    kRadioOnTime = 2,
    kRadioInterval = 3,
    kRadioRewrite = 4,
    kRadioStatusOn = 5,
    kRadioStatusOff = 6,
    kRadioUpperEdge = 7,
    kRadioLowerEdge = 8,
};
inline constexpr int kTriggerRadioCount = 8;

inline constexpr int kTriggerAny = -2;  // a row's term or return value that matches either
// A row's checks.
inline constexpr int kTriggerNeedsSymbol = 1;
inline constexpr int kTriggerChecksTimeOfDay = 2;
inline constexpr int kTriggerChecksTerm = 4;
inline constexpr platform::BYTE kTriggerTableEnd = 255;

struct TriggerTableRow {
    platform::BYTE firstTrigger;
    platform::BYTE secondTrigger;
    int radio;
    int term;
    int returnValue;
    int checks;
};

// The trigger table, ended by a row whose firstTrigger is kTriggerTableEnd.
CORVANE_QUILLON_EXPORT const TriggerTableRow* TriggerTable();

// What the page shows for a radio (0 to 8): controls and the description's string id.
inline constexpr int kShowSymbol = 1;
inline constexpr int kShowTime = 2;
inline constexpr int kShowInterval = 4;
inline constexpr int kShowTerm = 8;
inline constexpr int kShowReturnCheck = 16;
struct TriggerDisplay {
    int flags;
    uint32_t description;
    int intervalLabel;  // the static shown beside the interval (3150 or 3138), 0 when none
};
CORVANE_QUILLON_EXPORT const TriggerDisplay& TriggerDisplayOf(int radio);

// Texts of the pages (the editor's string table).
inline constexpr uint32_t kStringTriggerChoose = 12526;       // 12526 .. 12534: radios 0 .. 8
inline constexpr uint32_t kStringReturnToOn = 12538;
inline constexpr uint32_t kStringReturnToOff = 12539;
inline constexpr uint32_t kStringNoTrigger = 61446;
inline constexpr uint32_t kStringTriggerNeedsSymbol = 61447;
inline constexpr uint32_t kStringIllegalTime = 61487;
inline constexpr uint32_t kStringIllegalTermTime = 61488;
inline constexpr uint32_t kStringTimeoutRange = 42120;        // "%d %d": lowest, highest
inline constexpr uint32_t kStringRetryRange = 42121;          // "%d %d": lowest, highest
inline constexpr uint32_t kStringDisablesCompletion = 42122;  // "%s": the return check's label

// Controls the checks put the focus on.
inline constexpr int kIdcTriggerInterval = 3143;
inline constexpr int kIdcTriggerStartHour = 3139;
inline constexpr int kIdcTriggerTimeHour = 3144;
inline constexpr int kIdcTriggerSymbol = 3128;
inline constexpr int kIdcDetailTimeout = 3036;
inline constexpr int kIdcDetailRetry = 3035;

// The trigger page (dialog 9004). The byte fields hold what was typed as numbers; the check
// refuses one above 255 as the data exchange does.
class CORVANE_QUILLON_EXPORT CTriggerPage {
public:
    std::string description;  // static 3008
    std::string returnLabel;  // static 3546
    int term = 0;             // "Term" 3148
    int radioIndex = -1;      // 3111 .. 3118 as 0 .. 7
    int returnAfter = 0;      // 3146
    long interval = 500;      // 3143, ms
    long startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;  // 3139 .. 3142
    long timeHour = 0, timeMinute = 0;                                  // 3144, 3145
    std::string symbol;       // 3128
    int radio = kRadioNone;   // 1 .. 8 once clicked
    const TriggerTableRow* row = nullptr;
    int focusControl = 0;     // the control a failed check names

    // The first row with the pair; sets radio, term, returnAfter, radioIndex and row (none: 0s
    // and null).
    const TriggerTableRow* FindTriggerRow(platform::BYTE firstTrigger, platform::BYTE secondTrigger);
    // The first row of the radio whose term and return values are any or equal to the page's.
    const TriggerTableRow* MatchTriggerRow() const;
    // 1: the radio has no return check; 3: it is off; 0: it is on. The completion page's Enable.
    int CompletionMode() const;
    // The display of the current radio: description and the return check's label.
    void Redraw();
    // A radio was clicked (1 .. 8).
    void OnRadio(int clicked);
    // The return check was ticked or cleared; when it is ticked and the completion page has a
    // completion device, 42122 with the return label is shown (a notice only).
    void OnReturnClicked(bool completionDeviceSet);

    // Which controls show, and whether the term controls are enabled.
    bool Shows(int flag) const { return (TriggerDisplayOf(radio).flags & flag) != 0; }
    bool TermTimesEnabled() const { return Shows(kShowTerm) && term != 0; }

    void Load(const planbase::CSyncScheduleDB& sheet);
    // Everything but [FirstTrigger], which the dialog sets from `row`.
    void Fill(planbase::CSyncScheduleDB& sheet) const;
    // 0, -1 (a byte field above 255, reported) or 61446 / 61447 / 61487 / 61488; sets row.
    int Check();
};

// The completion page (dialog 9005).
class CORVANE_QUILLON_EXPORT CCompletionPage {
public:
    std::string completionDevice;    // 3115
    std::string resultDevice;        // 3119
    std::string errorCodeDevice;     // 3120
    std::string errorAddressDevice;  // 3121
    int autoReset = 0;               // 3118
    int setValue = 1;                // 3116 "Set 0" = 0, 3117 "Set 1" = 1
    bool completionEnabled = true;   // label, combo 3115 and both radios
    bool autoResetEnabled = true;    // 3118

    // Bit 0 enables the completion device, bit 1 the automatic reset (CompletionMode's value).
    void Enable(int mode);
    bool HasCompletionDevice() const { return !completionDevice.empty(); }
    // [FinishDevMode]: automatic reset in bit 1, the value set in bit 0.
    planbase::SHORT FinishDevMode() const { return static_cast<planbase::SHORT>((autoReset ? 2 : 0) | (setValue ? 1 : 0)); }

    void Load(const planbase::CSyncScheduleDB& sheet);
    void Fill(planbase::CSyncScheduleDB& sheet) const;
    int Check() const { return 0; }
};

// The combos' data-kind ranges of the completion page: completion 1..9, result 1, error code
// 2..9, error address 6..9.
struct KindRange {
    int lowest;
    int highest;
    bool operator==(const KindRange&) const = default;
};
inline constexpr KindRange kCompletionDeviceKinds{1, 9};
inline constexpr KindRange kResultDeviceKinds{1, 1};
inline constexpr KindRange kErrorCodeDeviceKinds{2, 9};
inline constexpr KindRange kErrorAddressDeviceKinds{6, 9};

// The detail page (dialog 9007).
inline constexpr long kTimeoutLowest = 2000;
inline constexpr long kTimeoutHighest = 2147483647;
inline constexpr int kRetryHighest = 32;
inline constexpr platform::WORD kHowToBroadcast = 1;
inline constexpr platform::WORD kHowToReplyCheck = 2;

class CORVANE_QUILLON_EXPORT CDetailPage {
public:
    int providerType = -1;       // 3032 "Peer to Peer" = 0, 3031 "Broadcast" = 1
    int replyCheck = 0;          // 3038
    int useNetworkTimeout = 1;   // 3039
    std::string timeoutText;     // 3036
    platform::WORD retry = 0;
    long retryPosition = 0;      // the spin 3121 as shown
    int focusControl = 0;

    // Flags bit 0 Broadcast, bit 1 Reply Check; the time-out shown is the network's action
    // time-out ("%d"), or "0" when the server's node table cannot be reached (networkTimeout < 0).
    void Create(platform::WORD flags, platform::WORD retryCount, long networkTimeout);
    void GetFlags(platform::WORD& flags, platform::WORD& retryCount) const;
    bool RetryEnabled() const { return replyCheck != 0; }
    bool TimeoutEnabled() const { return useNetworkTimeout == 0; }

    void Load(const planbase::CSyncScheduleDB& sheet);
    void Fill(planbase::CSyncScheduleDB& sheet) const;
    // 0, or -1 after 42120 (time-out not 2000 .. 2147483647 in plain digits) or 42121 (retry not
    // 0 .. 32 while Reply Check is ticked).
    int Check();
};

}  // namespace quillon
