// The generated card contents: a baseline JPEG written marker by marker with two tiny Huffman
// tables (enough for flat 8 x 8 blocks), and logged CSV records.
#include "nodes/card_content.h"

#include <cstdio>

namespace outside::nodes {

namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            m_acc = static_cast<uint8_t>((m_acc << 1) | ((bits >> i) & 1));
            if (++m_n == 8) flushByte();
        }
    }
    // Pads the last byte with 1 bits, as entropy-coded data ends.
    void finish() {
        while (m_n != 0) put(1, 1);
    }

private:
    void flushByte() {
        m_out.push_back(m_acc);
        if (m_acc == 0xFF) m_out.push_back(0x00);  // byte stuffing
        m_acc = 0;
        m_n = 0;
    }
    std::vector<uint8_t>& m_out;
    uint8_t m_acc = 0;
    int m_n = 0;
};

void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

}  // namespace

std::vector<uint8_t> screenCaptureJpeg() {
    std::vector<uint8_t> j = {0xFF, 0xD8,  // SOI
                              0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00,
                              0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    // Quantisation table 0: DC step 8, every AC step 1.
    j.insert(j.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00, 8});
    j.insert(j.end(), 63, 1);
    // Frame: 8-bit samples, 16 x 16, one component (id 1, sampling 1x1, table 0).
    j.insert(j.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00});
    // DC table 0: two codes of length 2 ("00" category 0, "01" category 6).
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x15, 0x00, 0, 2});
    j.insert(j.end(), 14, 0);
    j.insert(j.end(), {0x00, 0x06});
    // AC table 0: one code of length 1 ("0" end of block).
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1});
    j.insert(j.end(), 15, 0);
    j.push_back(0x00);
    // Scan of the one component over the whole spectrum.
    j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    // Four flat blocks; DC differences +40, 0, -40, +40 (category 6 each, or 0).
    BitWriter bits(j);
    for (int diff : {40, 0, -40, 40}) {
        if (diff == 0) {
            bits.put(0b00, 2);
        } else {
            bits.put(0b01, 2);
            bits.put(static_cast<uint32_t>(diff > 0 ? diff : diff + 63), 6);
        }
        bits.put(0, 1);  // end of block
    }
    bits.finish();
    put16(j, 0xFFD9);  // EOI
    return j;
}

std::vector<uint8_t> loggedCsv(const std::string& name, int rows) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    std::string text = "No.,Date,Time,D100,D101\r\n";
    char line[96];
    for (int i = 0; i < rows; ++i) {
        const int seconds = i * 10;
        std::snprintf(line, sizeof line, "%d,2026/12/01,%02d:%02d:%02d,%u,%u\r\n", i + 1,
                      8 + seconds / 3600, (seconds / 60) % 60, seconds % 60,
                      static_cast<unsigned>((h >> 8) % 1000 + i), static_cast<unsigned>((h % 97) * i));
        text += line;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> loggedKindCsv(uint16_t kind, const std::string& nodeName, int rows) {
    static constexpr const char* kAlarmTitles[] = {"Alarm block", "Alarm history", "Alarm log"};
    std::string text;
    const bool alarm = kind >= 5 && kind <= 7;
    const bool itemColumn = kind == 3 || kind == 4;
    if (alarm) {
        text = std::string(kAlarmTitles[kind - 5]) + "\r\nNode," + nodeName +
               "\r\nNo.,Date,Time,Alarm No.,State\r\n";
    } else if (itemColumn) {
        text = "Item,No.,Date,Time,Value\r\n";
    } else {
        text = "No.,Date,Time,D100,D101\r\n";
    }
    char line[128];
    for (int i = 0; i < rows; ++i) {
        const int seconds = i * 10;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026/12/01,%02d:%02d:%02d", 8 + seconds / 3600,
                      (seconds / 60) % 60, seconds % 60);
        if (alarm)
            std::snprintf(line, sizeof line, "%d,%s,%d,%s\r\n", i + 1, stamp, i % 16 + 1,
                          i % 2 == 0 ? "ON" : "OFF");
        else if (itemColumn)
            std::snprintf(line, sizeof line, "D%d,%d,%s,%d\r\n", 100 + i % 4, i + 1, stamp,
                          kind * 100 + i);
        else
            std::snprintf(line, sizeof line, "%d,%s,%d,%d\r\n", i + 1, stamp, kind * 1000 + i,
                          i * 3);
        text += line;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace outside::nodes
