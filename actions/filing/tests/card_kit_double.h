// A scripted CardKit for the action's tests: the real library bound by name for image files, and
// scripted answers for the transfers and the backup unwrap (codes the library never gives
// included), every call recorded.
#pragma once

#include "actions/filing/card_kit.h"

#include <functional>
#include <string>
#include <vector>

namespace actions::filing::testing {

// Stands between the action and a real CardKitApi so that a test can choose the answers. Calls
// that open, close, read, or turn text into bytes and back pass straight through; card and flash
// transfers never reach the real library; header writes ask their script first and go on only when
// it gives 0. A test sets the scripts before running the action and reads the lists and counters
// afterwards. These are filled before the answer is worked out, so a call that fails is recorded
// as well.
class ScriptedCardKit final : public CardKitApi {
public:
    // Keeps a reference and owns nothing, so the wrapped library must outlive this object.
    explicit ScriptedCardKit(CardKitApi& real) : m_real(real) {}

    // The transfers: (file number, ip, path) -> code; unset gives 0 and writes nothing.
    std::function<int32_t(int16_t, const std::string&, const std::string&)> readCard;
    std::function<int32_t(int16_t, const std::string&, const std::string&)> readFlash;
    // The backup unwrap; unset: the real one.
    std::function<int32_t(const std::string&)> sramChange;
    // The writes: scripted answers (unset: the real library, or 0 for the transfers; a header
    // write whose script gives 0 goes on to the real library).
    std::function<int32_t(int16_t, const std::string&, const std::string&)> writeCard;
    std::function<int32_t(int16_t, const std::string&, const std::string&)> writeFlash;
    std::function<int32_t(const std::string&, const std::string&)> sramBinary;
    std::function<int32_t()> grafWrite;
    // Sees the header about to be written, so a script can refuse one chosen file and let the
    // others through.
    std::function<int32_t(const FILEHDR&)> fileHdrWrite;
    std::vector<FILEHDR> writtenFiles;
    // Shared by the 16-bit and 32-bit block writes, so it cannot tell which kind ran.
    int blockWrites = 0;
    int endWrites = 0;
    // Only the card and flash writes add a port. The list therefore does not line up with
    // transfers: a card read followed by a card write leaves two transfers and one port, and
    // ports[0] belongs to transfers[1].
    std::vector<int32_t> ports;
    struct Transfer {
        std::string what;
        int16_t fileNo;
        std::string ip;
        std::string path;
    };
    // Keeps reads, writes and SRAM changes in one list, so their order among each other can be
    // checked. The SRAM entries have file number 0 and an empty ip.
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
    int32_t CardKitGrafHdrWrite(int32_t h, const GRAFHDR& g, const ESCHDR& e, const DLEHDR* d,
                                const FOLDHDR& f, int32_t n) override {
        if (grafWrite) {
            // A code other than 0 ends the call here, before the real library writes anything.
            if (int32_t code = grafWrite()) return code;
        }
        return m_real.CardKitGrafHdrWrite(h, g, e, d, f, n);
    }
    int32_t CardKitFileHdrWrite(int32_t h, const FILEHDR& f) override {
        // Stored ahead of the script, so a refused header is in the list too: after a refusal of
        // the third file it holds three entries.
        writtenFiles.push_back(f);
        if (fileHdrWrite) {
            if (int32_t code = fileHdrWrite(f)) return code;
        }
        return m_real.CardKitFileHdrWrite(h, f);
    }
    int32_t CardKitiBlockDataWrite(int32_t h, const FilingBlockName& n, const int16_t* items,
                                   int32_t count) override {
        ++blockWrites;
        return m_real.CardKitiBlockDataWrite(h, n, items, count);
    }
    int32_t CardKitlBlockDataWrite(int32_t h, const FilingBlockName& n, const int32_t* items,
                                   int32_t count) override {
        ++blockWrites;
        return m_real.CardKitlBlockDataWrite(h, n, items, count);
    }
    int32_t CardKitEndHdrWrite(int32_t h) override {
        ++endWrites;
        return m_real.CardKitEndHdrWrite(h);
    }
    int32_t CardKitStrToByte(const std::string& text, uint8_t* field, int32_t length) override {
        return m_real.CardKitStrToByte(text, field, length);
    }
    int32_t CardKitSRAMBinaryChange(const std::string& image, const std::string& sram) override {
        // Only the image path is kept; a script is handed the sram path too and can check it
        // there.
        transfers.push_back({"sram write", 0, "", image});
        return sramBinary ? sramBinary(image, sram) : m_real.CardKitSRAMBinaryChange(image, sram);
    }
    int32_t CardKitFilingWriteCard(int16_t fileNo, const std::string& ip, const std::string& folder,
                                   const std::string& name, const std::string& ext, int32_t port) override {
        // The parts are joined as they come, with no slash added: "/tmp/", "a" and ".bin" give
        // /tmp/a.bin, but "/tmp" would give /tmpa.bin.
        const std::string path = folder + name + ext;
        transfers.push_back({"card write", fileNo, ip, path});
        ports.push_back(port);
        return writeCard ? writeCard(fileNo, ip, path) : 0;
    }
    int32_t CardKitFilingWriteFROM(int16_t fileNo, const std::string& ip, const std::string& path,
                                   int32_t port) override {
        transfers.push_back({"flash write", fileNo, ip, path});
        ports.push_back(port);
        return writeFlash ? writeFlash(fileNo, ip, path) : 0;
    }
    int32_t CardKitSRAMFilingChange(const std::string& path) override {
        transfers.push_back({"sram", 0, "", path});
        // Unlike the card and flash transfers, an unset script means real work: the wrapped
        // library runs on path.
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
