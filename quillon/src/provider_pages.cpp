// The Provider Information dialog's trigger, completion and detail pages (see provider_pages.h).
#include "quillon/provider_pages.h"

#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/strings.h"

#include "platform/message_box.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace quillon {

namespace {

constexpr int kAny = kTriggerAny;
constexpr int kSym = kTriggerNeedsSymbol;
constexpr int kTerm = kTriggerChecksTerm;

// Each row ties a pair of trigger codes to a radio, a term setting, a return setting and the
// checks to run. It is read both ways: codes to page when a sheet is opened, page to codes when it
// is checked. No code pair occurs twice, so the first is unambiguous. The end row must stay last,
// as the searches stop only there.
constexpr TriggerTableRow kTriggerTable[] = {
    {2, 1, kRadioPowerOn, kAny, kAny, 0},
    {5, 1, kRadioOnTime, kAny, kAny, kTriggerChecksTimeOfDay},
    {3, 1, kRadioInterval, 0, kAny, kTerm},
    {6, 1, kRadioInterval, 1, kAny, kTerm},
    {3, 106, kRadioRewrite, 0, kAny, kSym},
    {6, 106, kRadioRewrite, 1, kAny, kSym | kTerm},
    {3, 100, kRadioStatusOn, 0, kAny, kSym},
    {6, 100, kRadioStatusOn, 1, kAny, kSym | kTerm},
    {3, 101, kRadioStatusOff, 0, kAny, kSym},
    {6, 101, kRadioStatusOff, 1, kAny, kSym | kTerm},
    {3, 102, kRadioUpperEdge, 0, 0, kSym},
    {6, 102, kRadioUpperEdge, 1, 0, kSym | kTerm},
    {3, 104, kRadioUpperEdge, 0, 1, kSym},
    {6, 104, kRadioUpperEdge, 1, 1, kSym | kTerm},
    {3, 103, kRadioLowerEdge, 0, 0, kSym},
    {6, 103, kRadioLowerEdge, 1, 0, kSym | kTerm},
    {3, 105, kRadioLowerEdge, 0, 1, kSym},
    {6, 105, kRadioLowerEdge, 1, 1, kSym | kTerm},
    {kTriggerTableEnd, 0, kRadioNone, 0, 0, 0},
};

constexpr int kIntervalLabelCycle = 3150;
constexpr int kIntervalLabelSymbol = 3138;
constexpr int kShowDevice = kShowSymbol | kShowInterval | kShowTerm;

// Indexed by radio number, with entry 0 for "none chosen", so the order has to follow the radio
// numbers. The descriptions are consecutive string ids counted from kStringTriggerChoose, and
// inserting a string among them would shift the texts.
constexpr TriggerDisplay kDisplay[] = {
    {0, kStringTriggerChoose, 0},
    {0, kStringTriggerChoose + 1, 0},
    {kShowTime, kStringTriggerChoose + 2, 0},
    {kShowInterval | kShowTerm, kStringTriggerChoose + 3, kIntervalLabelCycle},
    {kShowDevice, kStringTriggerChoose + 4, kIntervalLabelSymbol},
    {kShowDevice, kStringTriggerChoose + 5, kIntervalLabelSymbol},
    {kShowDevice, kStringTriggerChoose + 6, kIntervalLabelSymbol},
    {kShowDevice | kShowReturnCheck, kStringTriggerChoose + 7, kIntervalLabelSymbol},
    {kShowDevice | kShowReturnCheck, kStringTriggerChoose + 8, kIntervalLabelSymbol},
};

// A kAny in the table accepts whatever the page holds. The interval rows, for example, match with
// the return setting at 0 or 1.
bool valueMatches(int tableValue, int pageValue) {
    return tableValue == kAny || tableValue == pageValue;
}


}  // namespace

const TriggerTableRow* TriggerTable() {
    return kTriggerTable;
}

// A number outside the table gets entry 0, so callers don't need to check the radio first.
const TriggerDisplay& TriggerDisplayOf(int radio) {
    return radio >= 0 && radio < static_cast<int>(std::size(kDisplay)) ? kDisplay[radio] : kDisplay[0];
}

// Sets the page from a stored code pair. For 6 and 104 it selects the upper edge radio with term 1
// and returnAfter 1. An unknown pair returns null and resets radio, term, returnAfter and row,
// which tells the caller that the sheet's trigger isn't one the page can show.
const TriggerTableRow* CTriggerPage::FindTriggerRow(platform::BYTE firstTrigger, platform::BYTE secondTrigger) {
    for (const TriggerTableRow* r = TriggerTable(); r->firstTrigger != kTriggerTableEnd; ++r) {
        if (r->firstTrigger != firstTrigger || r->secondTrigger != secondTrigger) continue;
        radio = r->radio;
        // A kAny entry becomes 0 here, because the page needs a definite value for the control.
        term = r->term == 1 ? 1 : 0;
        returnAfter = r->returnValue == 1 ? 1 : 0;
        radioIndex = radio - 1;
        row = r;
        return r;
    }
    radio = kRadioNone;
    term = 0;
    returnAfter = 0;
    row = nullptr;
    return nullptr;
}

// The reverse of FindTriggerRow. Lower edge with term 0 and returnAfter 1 finds the row 3, 105.
// Null means that the settings fit no row, as when no radio is chosen.
const TriggerTableRow* CTriggerPage::MatchTriggerRow() const {
    for (const TriggerTableRow* r = TriggerTable(); r->firstTrigger != kTriggerTableEnd; ++r)
        if (r->radio == radio && valueMatches(r->term, term) && valueMatches(r->returnValue, returnAfter)) return r;
    return nullptr;
}

// Returns the bit mask that CCompletionPage::Enable takes: bit 0 for completion, bit 1 for auto
// reset. Triggers without the return check give 1, completion only. With the check shown the
// result is 3 while it is clear and 0 once it is set, because waiting for the return rules out
// completion.
int CTriggerPage::CompletionMode() const {
    if (!Shows(kShowReturnCheck)) return 1;
    return returnAfter == 0 ? 3 : 0;
}

void CTriggerPage::Redraw() {
    description = quillonStrings().text(TriggerDisplayOf(radio).description);
    returnLabel = quillonStrings().text(radio == kRadioUpperEdge ? kStringReturnToOff : kStringReturnToOn);
}

void CTriggerPage::OnRadio(int clicked) {
    // radio counts from 1 and radioIndex from 0, so numbers outside the radios are dropped before
    // both are set.
    if (clicked < kRadioPowerOn || clicked > kTriggerRadioCount) return;
    radio = clicked;
    radioIndex = clicked - 1;
    Redraw();
}

void CTriggerPage::OnReturnClicked(bool completionDeviceSet) {
    // The message appears only when the check has just been set and a completion device is already
    // entered, since that combination disables the completion page.
    if (returnAfter != 0 && completionDeviceSet)
        platform::MessageBox(0, errorBoxText(kStringDisablesCompletion, {returnLabel}), program_invocation_short_name,
                             platform::MB_OK);
}

// Takes over only the values, not the trigger codes; those reach the page through FindTriggerRow.
// The redraw uses the radio as it stands at this moment.
void CTriggerPage::Load(const planbase::CSyncScheduleDB& sheet) {
    interval = sheet.Cyclic;
    startHour = sheet.StartHour;
    startMinute = sheet.StartMinute;
    endHour = sheet.EndHour;
    endMinute = sheet.EndMinute;
    timeHour = sheet.NextHour;
    timeMinute = sheet.NextMinute;
    symbol = sheet.T2Dev;
    Redraw();
}

void CTriggerPage::Fill(planbase::CSyncScheduleDB& sheet) const {
    sheet.Cyclic = static_cast<planbase::LONG>(interval);
    sheet.StartHour = static_cast<platform::BYTE>(startHour);
    sheet.StartMinute = static_cast<platform::BYTE>(startMinute);
    sheet.EndHour = static_cast<platform::BYTE>(endHour);
    sheet.EndMinute = static_cast<platform::BYTE>(endMinute);
    sheet.NextHour = static_cast<platform::BYTE>(timeHour);
    sheet.NextMinute = static_cast<platform::BYTE>(timeMinute);
    // row comes from the last FindTriggerRow or Check, not from the radio directly. Check
    // therefore has to run after the user's changes and before Fill, or the stored code belongs to
    // the earlier choice.
    sheet.SecondTrigger = row != nullptr ? row->secondTrigger : 0;
    sheet.T2Dev = symbol;
    // Only the symbol's text is stored. The values that go with it are zeroed so that none of them
    // is left over from a previous symbol.
    sheet.T2DevDevCode = 0;
    sheet.T2DataPack = 0;
    sheet.T2DataKind = 0;
    sheet.T2Count = 0;
}

// Returns 0 when the page is valid, -1 when an error box has already been shown, and otherwise the
// id of a message not yet shown. It also sets row for Fill, and focusControl for most of the
// failures.
int CTriggerPage::Check() {
    const std::pair<long, int> bytes[] = {{startHour, kIdcTriggerStartHour}, {startMinute, 3140}, {endHour, 3141},
                                          {endMinute, 3142}, {timeHour, kIdcTriggerTimeHour}, {timeMinute, 3145}};
    for (const auto& [value, control] : bytes) {
        // The byte edits hold 0 .. 255: more is refused as the data exchange refuses it.
        if (value < 0 || value > 255) {
            ErrorBox(kStringIntegerRange, 0, 255);
            focusControl = control;
            return -1;
        }
    }
    // By now all six values are known to lie in 0 .. 255, so the checks below need only upper
    // limits. An hour of 24 passes the byte check and is refused here if the row asks for it.
    row = MatchTriggerRow();
    if (row == nullptr) return kStringNoTrigger;
    if ((row->checks & kTriggerNeedsSymbol) != 0 && symbol.empty()) {
        focusControl = kIdcTriggerSymbol;
        return kStringTriggerNeedsSymbol;
    }
    if ((row->checks & kTriggerChecksTimeOfDay) != 0 && (timeHour > 23 || timeMinute >= 60)) {
        focusControl = kIdcTriggerTimeHour;
        return kStringIllegalTime;
    }
    if ((row->checks & kTriggerChecksTerm) != 0 &&
        (startHour > 23 || endHour > 23 || startMinute > 59 || endMinute > 59)) {
        focusControl = kIdcTriggerStartHour;
        return kStringIllegalTermTime;
    }
    return 0;
}

// Takes the mask from CTriggerPage::CompletionMode: 1 enables completion alone, 3 enables auto
// reset too, 0 disables both.
void CCompletionPage::Enable(int mode) {
    completionEnabled = (mode & 1) != 0;
    autoResetEnabled = (mode & 2) != 0;
}

void CCompletionPage::Load(const planbase::CSyncScheduleDB& sheet) {
    completionDevice = sheet.FinishDev;
    resultDevice = sheet.ResultDev;
    errorCodeDevice = sheet.ErrCodeDev;
    errorAddressDevice = sheet.ErrIPAdrDev;
    // FinishDevMode holds two flags: bit 1 is auto reset and bit 0 the set value. A stored 3 turns
    // on both, a stored 2 auto reset alone.
    autoReset = (sheet.FinishDevMode & 2) != 0 ? 1 : 0;
    setValue = (sheet.FinishDevMode & 1) != 0 ? 1 : 0;
}

void CCompletionPage::Fill(planbase::CSyncScheduleDB& sheet) const {
    sheet.FinishDev = completionDevice;
    // As on the trigger page, only the device texts are kept, and the codes, packs and kinds
    // beside them are zeroed for all four devices.
    sheet.FinishDevCode = 0;
    sheet.FinishDataPack = 0;
    sheet.FinishDataKind = 0;
    sheet.ResultDev = resultDevice;
    sheet.ResultDevCode = 0;
    sheet.ResultDataPack = 0;
    sheet.ResultDataKind = 0;
    sheet.ErrCodeDev = errorCodeDevice;
    sheet.ErrCodeDevCode = 0;
    sheet.ErrCodeDataPack = 0;
    sheet.ErrCodeDataKind = 0;
    sheet.ErrIPAdrDev = errorAddressDevice;
    sheet.ErrIPAdrDevCode = 0;
    sheet.ErrIPAdrDataPack = 0;
    sheet.ErrIPAdrDataKind = 0;
    sheet.FinishDevMode = FinishDevMode();
}

void CDetailPage::Create(platform::WORD flags, platform::WORD retryCount, long networkTimeout) {
    providerType = (flags & kHowToBroadcast) != 0 ? 1 : 0;
    replyCheck = (flags & kHowToReplyCheck) != 0 ? 1 : 0;
    retry = retryCount;
    retryPosition = retryCount;
    // A negative timeout means the network value couldn't be read. It becomes "0", which Load
    // later replaces with a usable number, so Create has to run before Load.
    timeoutText = networkTimeout < 0 ? "0" : std::to_string(networkTimeout);
}

void CDetailPage::GetFlags(platform::WORD& flags, platform::WORD& retryCount) const {
    flags = static_cast<platform::WORD>((providerType == 1 ? kHowToBroadcast : 0) | (replyCheck != 0 ? kHowToReplyCheck : 0));
    retryCount = retry;
}

void CDetailPage::Load(const planbase::CSyncScheduleDB& sheet) {
    // A stored 0 stands for "use the network timeout", the same meaning Fill writes. Any other
    // value is the sheet's own and switches the network choice off.
    if (sheet.TimeOut != 0) {
        timeoutText = std::to_string(sheet.TimeOut);
        useNetworkTimeout = 0;
    } else if (timeoutText == "0") {
        timeoutText = "20000";
    }
}

void CDetailPage::Fill(planbase::CSyncScheduleDB& sheet) const {
    // The conversion has no error handling of its own and relies on Check having accepted the text
    // first.
    sheet.TimeOut = useNetworkTimeout != 0 ? 0 : static_cast<planbase::LONG>(std::strtol(timeoutText.c_str(), nullptr, 10));
}

int CDetailPage::Check() {
    if (useNetworkTimeout == 0) {
        // Ten digits at most make 9999999999, which fits a long long, so the conversion can't
        // overflow before the range test. An empty text, a sign or a space is refused as well.
        bool digits = !timeoutText.empty() && timeoutText.size() <= 10;
        for (char c : timeoutText) digits = digits && c >= '0' && c <= '9';
        const long long value = digits ? std::strtoll(timeoutText.c_str(), nullptr, 10) : 0;
        if (!digits || value < kTimeoutLowest || value > kTimeoutHighest) {
            focusControl = kIdcDetailTimeout;
            ErrorBox(kStringTimeoutRange, kTimeoutLowest, kTimeoutHighest);
            return -1;
        }
    }
    // A position within range is taken over even with the reply check off. One outside it is an
    // error only when the reply check is on; otherwise the earlier retry value stays.
    if (retryPosition >= 0 && retryPosition <= kRetryHighest) {
        retry = static_cast<platform::WORD>(retryPosition);
    } else if (replyCheck != 0) {
        focusControl = kIdcDetailRetry;
        ErrorBox(kStringRetryRange, 0, kRetryHighest);
        return -1;
    }
    return 0;
}

}  // namespace quillon
