// A scripted CardKit for the action's tests: the real library bound by name for image files, and
// scripted answers for the transfers and the backup unwrap (codes the library never gives
// included), every call recorded.
#pragma once

#include "actions/filing/card_kit.h"

#include <functional>
#include <string>
#include <vector>

namespace actions::filing::testing {

class ScriptedCardKit final : public CardKitApi {
public:
    explicit ScriptedCardKit(CardKitApi& real) : m_real(real) {}

    // The transfers: (file number, ip, path) -> code; unset gives 0 and writes nothing.
    std::function<int32_t(int16_t, const std::string&, const std::string&)> readCard;
    std::function<int32_t(int16_t, const std::string&, const std::string&)> readFlash;
    // The backup unwrap; unset: the real one.
    std::function<int32_t(const std::string&)> sramChange;
    struct Transfer {
        std::string what;
        int16_t fileNo;
        std::string ip;
        std::string path;
    };
    std::vector<Transfer> transfers;

    int32_t CardKitFileOpen(const std::string& path, int32_t mode) override {
        return m_real.CardKitFileOpen(path, mode);
    }
    int32_t CardKitFileClose(int32_t handle) override { return m_real.CardKitFileClose(handle); }
    int32_t CardKitGrafHdrRead(int32_t h, GRAFHDR& g, ESCHDR& e, int32_t& n) override {
        return m_real.CardKitGrafHdrRead(h, g, e, n);
    }
    int32_t CardKitDLEHdrRead(int32_t h, DLEHDR* headers) override {
        return m_real.CardKitDLEHdrRead(h, headers);
    }
    int32_t CardKitFoldHdrRead(int32_t h, FOLDHDR& f) override { return m_real.CardKitFoldHdrRead(h, f); }
    int32_t CardKitFileHdrRead(int32_t h, FILEHDR& f, int32_t& flag) override {
        return m_real.CardKitFileHdrRead(h, f, flag);
    }
    int32_t CardKitiBlockDataRead(int32_t h, FilingBlockName& n, int16_t* items, int32_t count) override {
        return m_real.CardKitiBlockDataRead(h, n, items, count);
    }
    int32_t CardKitlBlockDataRead(int32_t h, FilingBlockName& n, int32_t* items, int32_t count) override {
        return m_real.CardKitlBlockDataRead(h, n, items, count);
    }
    std::string CardKitByteToStr(const uint8_t* bytes, int32_t length) override {
        return m_real.CardKitByteToStr(bytes, length);
    }
    int32_t CardKitSRAMFilingChange(const std::string& path) override {
        transfers.push_back({"sram", 0, "", path});
        return sramChange ? sramChange(path) : m_real.CardKitSRAMFilingChange(path);
    }
    int32_t CardKitFilingReadCard(int16_t fileNo, const std::string& ip, const std::string& folder,
                                  const std::string& name, const std::string& ext, int32_t) override {
        const std::string path = folder + name + ext;
        transfers.push_back({"card", fileNo, ip, path});
        return readCard ? readCard(fileNo, ip, path) : 0;
    }
    int32_t CardKitFilingReadFROM(int16_t fileNo, const std::string& ip, const std::string& path,
                                  int32_t) override {
        transfers.push_back({"flash", fileNo, ip, path});
        return readFlash ? readFlash(fileNo, ip, path) : 0;
    }

private:
    CardKitApi& m_real;
};

}  // namespace actions::filing::testing
