// The CardKit binding over a library that lacks an export, in a process of its own (the binding
// keeps the first library it finds): the present exports are called, a missing one answers 9332
// with its name written to the process log, and the image reader reports it as an unknown code
// after closing the file it opened.
#include "actions/filing/card_kit.h"
#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "tol_easy_double.h"

#include "platform/dynamic_library.h"
#include "platform/log.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace actions::filing {
namespace {

std::string processLog() {
    std::ifstream in(platform::logFilePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MissingExportTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // Loaded by path first, the library is the one the binding finds by its file name.
        m_library = platform::LoadLibrary(SCRIPTED_CARDKIT_PATH);
        ASSERT_NE(m_library, nullptr) << platform::lastLoaderError();
        setCardKitLibraryPath(SCRIPTED_CARDKIT_PATH);
        context.easy = &easy;
        context.cardKit = &boundCardKit();
        context.log = RangeSetLog{&easy, "TolFiling:Kit:", &filingTexts()};
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    int32_t closes() {
        auto count = reinterpret_cast<int32_t (*)()>(
            platform::GetProcAddress(m_library, "ScriptedCardKit_Closes"));
        return count != nullptr ? count() : -1;
    }

    platform::HMODULE m_library = nullptr;
    actions::testing::TolEasyDouble easy;
    FilingContext context;
};

TEST_F(MissingExportTest, AMissingExportAnswers9332AndIsLoggedByName) {
    CardKitApi& kit = boundCardKit();
    EXPECT_EQ(kit.CardKitFileOpen((home() / "image.bin").string(), 0), 7) << "a present export runs";
    GRAFHDR graph{};
    ESCHDR esc{};
    int32_t dles = -1;
    EXPECT_EQ(kit.CardKitGrafHdrRead(7, graph, esc, dles), kCardKitNotBound);
    EXPECT_EQ(dles, -1) << "nothing was written";
    EXPECT_EQ(kit.CardKitFilingWriteFROM(1, "127.0.0.1", "/x.bin", 0), kCardKitNotBound);
    const std::string log = processLog();
    EXPECT_NE(log.find("CardKit.DLL has no CardKitGrafHdrRead"), std::string::npos) << log;
    EXPECT_NE(log.find("CardKit.DLL has no CardKitFilingWriteFROM"), std::string::npos) << log;

    // The image reader: the file it opened is closed, the code is reported, nothing is decoded.
    std::ofstream(home() / "image.bin") << "an image the library would read";
    const int32_t before = closes();
    CDataMem data(context);
    EXPECT_EQ(data.ReadBinFile((home() / "image.bin").string()), kResultAnalyseBinary);
    EXPECT_EQ(closes(), before + 1);
    const std::vector<std::string> errors = easy.linesAt(kLogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("(0x2474)"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace actions::filing
