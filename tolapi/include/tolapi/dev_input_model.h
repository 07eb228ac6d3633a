// The device address input dialogs 9800 and 9801 as plain classes: their data, the state of
// their controls, the data exchange between both, their checks and their accept logic. A form
// (tolapi/qt/) shows the controls and copies what the user typed back; tests drive these classes
// without a display.
#pragma once

#include "tolapi/combo_box_items.h"
#include "tolapi/export.h"

#include "platform/win_types.h"

#include <string>

namespace tolapi {

class CPitcCncSvr;

// Dialog and control ids of the two dialogs (the texts are in dev_input_texts.h).
inline constexpr platform::UINT IDD_DEVINPUT = 9800;
inline constexpr platform::UINT IDD_DEVINPUT_KIND = 9801;
inline constexpr int IDC_DEVINPUT_MACHINE = 9840;
inline constexpr int IDC_DEVINPUT_DEVNAME = 9841;
inline constexpr int IDC_DEVINPUT_ADDRESS = 9842;
inline constexpr int IDC_DEVINPUT_FREETEXT = 9843;
inline constexpr int IDC_DEVINPUT_POLLING = 9854;

// Limits of the texts the dialogs keep, in bytes (the device name in characters).
inline constexpr int kDevInputDeviceTextMax = 31;
inline constexpr int kDevInputDeviceNameMax = 5;
inline constexpr int kDevInputAddressMax = 10;
inline constexpr platform::DWORD kDevInputDefaultPolling = 1000;

// What the controls of the dialog hold and whether each is shown; the form copies these into
// its widgets and back. Plain data.
struct DevInputControls {
    std::string machineNumber;  // 9840, an integer
    CComboBox deviceNames;      // 9841, drop-down list
    std::string address;        // 9842
    std::string freeText;       // 9843
    bool machineVisible = false;
    bool deviceVisible = true;  // 9841 and 9842
    bool freeTextVisible = false;
    // Dialog 9801 only.
    int sizeIndex = 0;    // 0 Bit, 1 16 Bit, 2 32 Bit, 3 Float, 4 Double, 5 String
    int formatIndex = 0;  // 0 Signed, 1 Unsigned, 2 Hex, 3 BCD
    bool formatVisible = false;
    std::string pollingTime;  // 9854, milliseconds
};

// The size radio buttons in order and their control ids; the format radio buttons likewise.
inline constexpr int kSizeRadioIds[6] = {9846, 9844, 9845, 9849, 9847, 9848};
inline constexpr int kFormatRadioIds[4] = {9850, 9851, 9852, 9853};

// The radio buttons of a data kind (1 Bit; 2-5 16 Bit by format; 6-9 32 Bit by format; 10 Float;
// 11 Double; 12 String; any other kind Bit and Signed), and the data kind of a pair of radio
// buttons (an index out of range counts as the first button).
CORVANE_TOLAPI_EXPORT void DataKindToRadios(platform::WORD kind, int* sizeIndex, int* formatIndex);
CORVANE_TOLAPI_EXPORT platform::WORD RadiosToDataKind(int sizeIndex, int formatIndex);

// Selects the first entry of `box` equal to `text` without regard to ASCII case: entries that
// begin with the text are searched in list order and each hit is compared whole. Returns the
// index selected, or -1 (CB_ERR) with the selection cleared when no entry is equal.
CORVANE_TOLAPI_EXPORT int SelectCombItem(CComboBox* box, const char* text);

// The dialog "Input Address" (9800): a device name from the controller type's list, an address
// and a machine number, or a free text instead; turned into one device text through the pitcher.
// Used on one thread (the GUI thread once a form shows it).
class CORVANE_TOLAPI_EXPORT CDevInputDlg {
public:
    explicit CDevInputDlg(platform::UINT dialogId = IDD_DEVINPUT);
    virtual ~CDevInputDlg() = default;

    platform::UINT GetDialogId() const { return m_dialogId; }

    // Call before showing. The pitcher must outlive the dialog; a data kind of 0 becomes 2.
    virtual void InitDevInputDlg(CPitcCncSvr* pitcher, const char* device, bool freeText,
                                 platform::DWORD plcType, platform::WORD kind,
                                 platform::DWORD pollingTime = kDevInputDefaultPolling);
    // While shown: takes the controls' values, switches mode, type and kind (0 becomes 2),
    // arranges the controls again and shows the values.
    virtual void SetDevType(bool freeText, platform::DWORD plcType, platform::WORD kind);
    // Takes the controls' values: false when one is refused (its message shown); in free-text
    // mode true; otherwise whether the pitcher accepts the device text for type and kind.
    virtual bool CheckDialogData();
    // Arranges the controls for the mode: free text alone, or device name, address and (for
    // controller types with machine numbers) the machine number, the text split into them.
    virtual void ResetData();

    // The dialog opens: arranges the controls, raises a machine number below the type's
    // smallest to the smallest, and shows the values.
    virtual bool OnInitDialog();
    // OK: takes the controls' values; false (the dialog stays open) when one is refused.
    virtual bool OnOK();

    // The dialog data exchange: false loads the controls from the data, true saves the controls
    // into the data. Saving fails, with a warning box naming what to enter, at the first value
    // the dialog refuses; the data keep the values taken before it.
    virtual bool UpdateData(bool saveAndValidate);

    DevInputControls& Controls() { return m_controls; }
    const DevInputControls& Controls() const { return m_controls; }

    const std::string& GetDevice() const { return m_device; }
    platform::WORD GetDataKind() const { return m_kind; }
    platform::DWORD GetPLCType() const { return m_plcType; }
    platform::DWORD GetPollingTime() const { return m_pollingTime; }
    bool IsFreeText() const { return m_freeText; }
    bool IsMachineMode() const { return m_machineMode; }
    const std::string& GetMachineNo() const { return m_machineNo; }

protected:
    // Shows the warning that a field needs another value; the exchange then fails.
    void refuseField(platform::UINT textId);

    CPitcCncSvr* m_pitcher = nullptr;
    DevInputControls m_controls;
    std::string m_addressText;  // the address part, at most 10 bytes
    std::string m_freeTextValue;
    std::string m_device;   // at most 31 bytes
    std::string m_devName;  // at most 5 characters
    std::string m_machineNo;
    platform::DWORD m_plcType = 0;
    platform::WORD m_kind = 2;
    bool m_machineMode = false;
    int m_machineLowest = 0;
    int m_machineHighest = 0;
    bool m_freeText = false;
    platform::DWORD m_pollingTime = kDevInputDefaultPolling;

private:
    platform::UINT m_dialogId;
};

// Dialog 9801: the controls of 9800, radio groups choosing the data kind and a polling time.
class CORVANE_TOLAPI_EXPORT CDevIWithKind : public CDevInputDlg {
public:
    explicit CDevIWithKind(platform::UINT dialogId = IDD_DEVINPUT_KIND);

    void SetDevType(bool freeText, platform::DWORD plcType, platform::WORD kind) override;
    bool OnInitDialog() override;
    bool UpdateData(bool saveAndValidate) override;

    // A radio button of 9844 to 9853 was clicked (the form has set Controls().sizeIndex and
    // formatIndex): takes the values, arranges the controls for the new kind, shows the values.
    void OnKindClicked();

    int GetSizeIndex() const { return m_sizeIndex; }
    int GetFormatIndex() const { return m_formatIndex; }

private:
    // Shows the format group only for the kinds 2 to 9.
    void showFormatGroup();

    int m_sizeIndex = 1;
    int m_formatIndex = 0;
};

}  // namespace tolapi
