// CPollingTimeDlg (dialog 135 "Polling Time"): the cycle time and the places of the float
// formats. A plain model; the Qt form copies its three edit texts in and out.
#pragma once

#include "watchpane/export.h"

#include "platform/win_types.h"

#include <string>

namespace watchpane {

inline constexpr int kIdPollingEdit = 1016;
inline constexpr int kIdIntegerPlacesEdit = 1018;
inline constexpr int kIdDecimalPlacesEdit = 1021;
inline constexpr int kIdSecondOk = 1020;
inline constexpr int kPlacesMin = 1;
inline constexpr int kPlacesMax = 15;

class CORVANE_WATCHPANE_EXPORT CPollingTimeDlg {
public:
    struct Controls {
        std::string pollingTime;    // 1016
        std::string integerPlaces;  // 1018
        std::string decimalPlaces;  // 1021
    };

    CPollingTimeDlg(platform::DWORD pollingTime, int integerPlaces, int decimalPlacesPlusOne);

    // Shows the values: decimal places as decimalPlacesPlusOne - 1.
    void OnInitDialog();
    // Checks the texts (polling time an unsigned 32-bit number; places 1 to 15): false with the
    // refusal shown in a message box, the values unchanged; true with the values stored
    // (decimalPlacesPlusOne = decimal places + 1).
    bool OnOK();

    Controls& controls() { return m_controls; }
    platform::DWORD PollingTime() const { return m_pollingTime; }
    int IntegerPlaces() const { return m_integerPlaces; }
    int DecimalPlacesPlusOne() const { return m_decimalPlacesPlusOne; }

private:
    Controls m_controls;
    platform::DWORD m_pollingTime;
    int m_integerPlaces;
    int m_decimalPlacesPlusOne;
};

}  // namespace watchpane
