// The safe save: pieces written into a temporary file beside the target, the target replaced only
// when every piece succeeded, the old file kept byte for byte otherwise.
#include "quillon/project_save.h"

#include "quillon/strings.h"

#include "language_guard.h"

#include "planbase/base_project.h"
#include "planbase/npj_tables.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using platform::MessageBoxRecorder;

// Writes `count` symbols through PlanBase and records the path it was given.
class SymbolWriter : public quillon::CProjectFileWriter {
public:
    // The log is borrowed and shared between writers, so it has to outlive them; its order shows
    // which piece ran when.
    explicit SymbolWriter(int count, std::vector<std::string>* calls) : m_count(count), m_calls(calls) {}
    bool SaveToProject(const std::string& path) override {
        // Logged before anything is opened, so a piece that fails later still appears in the log.
        m_calls->push_back("symbols:" + path);
        NpjTableHandle handle = nullptr;
        if (!CDBSymbolWriteOpen(&handle, path.c_str())) return false;
        for (int i = 0; i < m_count; ++i) {
            planbase::CSymbolDB row;
            row.Property = 1;
            row.IPAdr = 0x0A000001;
            row.Symbol = "SYMBOL_WITH_A_LONGER_NAME_" + std::to_string(i);
            row.Device = "D" + std::to_string(i);
            if (!CDBSymbolRecordWrite(handle, &row)) return false;
        }
        // The close counts as part of the write: if it reports 0, the whole piece fails even
        // though each record was accepted.
        return CDBSymbolClose(handle) != 0;
    }

private:
    int m_count;
    std::vector<std::string>* m_calls;
};

// A piece with a scripted result.
class ScriptedWriter : public quillon::CProjectFileWriter {
public:
    ScriptedWriter(const char* name, bool result, std::vector<std::string>* calls)
        : m_name(name), m_result(result), m_calls(calls) {}
    // Leaves the file untouched, so only the call order, the path and the scripted result matter.
    bool SaveToProject(const std::string& path) override {
        m_calls->push_back(m_name + ":" + path);
        return m_result;
    }

private:
    std::string m_name;
    bool m_result;
    std::vector<std::string>* m_calls;
};

std::string fileBytes(const fs::path& path) {
    // Binary mode keeps the bytes untranslated for the exact comparisons. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int symbolCount(const fs::path& path) {
    NpjTableHandle handle = nullptr;
    // -1 keeps a file that cannot be opened apart from a project with 0 symbols.
    if (!CDBSymbolReadOpen(&handle, path.c_str())) return -1;
    int count = 0;
    planbase::CSymbolDB row;
    while (!CDBSymbolIsEOFRead(handle)) {
        CDBSymbolRecordRead(handle, &row);
        ++count;
    }
    return count;
}

class ProjectSaveTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The target gets a folder of its own, apart from the base project in home(), so a listing
        // of it shows nothing but what the save left there.
        m_folder = home() / "projects";
        fs::create_directories(m_folder);
        m_base = (home() / "BaseNPJ.CVB").string();
        ASSERT_EQ(planbase::createBaseProject(m_base), 0);
        m_target = m_folder / "line.npj";
    }

    // Saves an old project with one symbol at the target, and returns its bytes.
    std::string saveOldProject() {
        std::vector<std::string> calls;
        SymbolWriter one(1, &calls);
        quillon::ProjectSaveParts parts;
        parts.writers = {&one};
        // EXPECT and not ASSERT, because a fatal check can only be used in a function that returns
        // void.
        EXPECT_TRUE(quillon::SaveProjectFile(m_target.string(), m_base, parts, false));
        return fileBytes(m_target);
    }

    // Only the target is left in the folder: no temporary file stays behind.
    void expectOnlyTarget() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) names.push_back(entry.path().filename().string());
        // The whole listing is compared, so a missing target fails as well as a leftover file.
        // With a single name expected, the unspecified order of the directory does not matter.
        EXPECT_EQ(names, std::vector<std::string>{"line.npj"});
    }

    quillon_test::LanguageGuard m_language{"en"};
    MessageBoxRecorder m_recorder;
    fs::path m_folder;
    std::string m_base;
    fs::path m_target;
};

TEST_F(ProjectSaveTest, WritesEveryPieceIntoATemporaryFileBesideTheTargetThenRenames) {
    std::vector<std::string> calls;
    ScriptedWriter network("network", true, &calls);
    SymbolWriter symbols(3, &calls);
    ScriptedWriter actions("actions", true, &calls);
    quillon::ProjectSaveParts parts;
    parts.writers = {&network, &symbols, &actions};
    std::string serverPath;
    // The server's part receives the same path as the writers and reports success with 0, unlike
    // the writers, which return true.
    parts.saveServerDatabase = [&](const std::string& path) {
        serverPath = path;
        return 0;
    };
    ASSERT_TRUE(quillon::SaveProjectFile(m_target.string(), m_base, parts, false));

    ASSERT_EQ(calls.size(), 3u);
    // The temporary name is not known in advance, so it is taken from the first log entry. The
    // other writers and the server must then have been given exactly that path.
    const std::string temporary = calls[0].substr(std::string("network:").size());
    // Sharing the target's folder lets the rename replace the target in one step without crossing
    // file systems.
    EXPECT_EQ(fs::path(temporary).parent_path(), m_folder);
    EXPECT_NE(fs::path(temporary), m_target);
    EXPECT_EQ(calls, (std::vector<std::string>{"network:" + temporary, "symbols:" + temporary, "actions:" + temporary}));
    EXPECT_EQ(serverPath, temporary);
    // The symbols were written under the temporary name, so finding three at the target shows that
    // this file took its place.
    EXPECT_EQ(symbolCount(m_target), 3);
    expectOnlyTarget();
    EXPECT_TRUE(m_recorder.shown().empty());
}

// The first piece really writes its 5 symbols and the second fails, so the temporary file already
// holds new data when the save gives up. Two log entries mean that the third piece was not
// started, and the server is not asked either.
TEST_F(ProjectSaveTest, AFailingPieceLeavesTheOldFileAndWritesNothingAfterIt) {
    const std::string old = saveOldProject();
    std::vector<std::string> calls;
    SymbolWriter symbols(5, &calls);
    ScriptedWriter providers("providers", false, &calls);
    ScriptedWriter actions("actions", true, &calls);
    quillon::ProjectSaveParts parts;
    parts.writers = {&symbols, &providers, &actions};
    bool serverAsked = false;
    parts.saveServerDatabase = [&](const std::string&) {
        serverAsked = true;
        return 0;
    };
    // Even with the report requested, a failed save shows one message, the failure itself, and no
    // size message.
    EXPECT_FALSE(quillon::SaveProjectFile(m_target.string(), m_base, parts, true));

    EXPECT_EQ(fileBytes(m_target), old);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(serverAsked);
    expectOnlyTarget();
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "<" + m_target.string() + ">Failed to create file.");
}

// There are no writers here, so only the non-zero result of the server's part can fail the save.
// The message appears although no report was asked for.
TEST_F(ProjectSaveTest, AServerThatCannotSaveItsSettingsFailsTheSave) {
    const std::string old = saveOldProject();
    quillon::ProjectSaveParts parts;
    parts.saveServerDatabase = [](const std::string&) { return 9346; };
    EXPECT_FALSE(quillon::SaveProjectFile(m_target.string(), m_base, parts, false));
    EXPECT_EQ(fileBytes(m_target), old);
    expectOnlyTarget();
    EXPECT_EQ(m_recorder.shown().size(), 1u);
}

TEST_F(ProjectSaveTest, AMissingBaseProjectOrFolderFailsWithTheTargetsPath) {
    quillon::ProjectSaveParts parts;
    // The save needs the base project as its input, so without it no target may appear.
    EXPECT_FALSE(quillon::SaveProjectFile(m_target.string(), (home() / "none.CVB").string(), parts, false));
    EXPECT_FALSE(fs::exists(m_target));
    const std::string elsewhere = (home() / "missing" / "p.npj").string();
    EXPECT_FALSE(quillon::SaveProjectFile(elsewhere, m_base, parts, false));
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    // The second message has to name the path that was asked for and not the temporary file.
    EXPECT_EQ(shown[1].text, "<" + elsewhere + ">Failed to create file.");
    // Neither failure may leave anything behind in the folder, temporary files included.
    EXPECT_TRUE(fs::is_empty(m_folder));
}

// A full disk: the file-size limit stops the writing half way; the old file must survive whole.
TEST_F(ProjectSaveTest, AFullDiskLeavesTheOldFileByteForByte) {
    const std::string old = saveOldProject();
    // The limit lies 8192 bytes above the size of the base project, far too little for the 20000
    // symbols with their long names, so the writing breaks off while records are being added.
    const auto limit = static_cast<rlim_t>(fs::file_size(m_base) + 8192);

    std::vector<std::string> calls;
    SymbolWriter many(20000, &calls);
    quillon::ProjectSaveParts parts;
    parts.writers = {&many};
    // Starts as true, so the check below can only pass if SaveProjectFile itself returned false.
    bool saved = true;
    {
        struct rlimit previous {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. While it is
        // ignored the write fails with an ordinary error, as on a full disk, and the save can
        // react to it.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lowered = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        lowered.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        saved = quillon::SaveProjectFile(m_target.string(), m_base, parts, false);
        // The limit holds for each file the process writes, so it is lifted right after the save
        // and before the checks.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(m_target), old);
    // Besides having equal bytes, the old project can still be opened and holds its one symbol.
    EXPECT_EQ(symbolCount(m_target), 1);
    expectOnlyTarget();
}

// A rename brings the new file's own mode with it, so the save has to carry over the mode of the
// file it replaces, here 0640.
TEST_F(ProjectSaveTest, SavedFileKeepsThePermissionsOfTheOneItReplaces) {
    saveOldProject();
    fs::permissions(m_target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    quillon::ProjectSaveParts parts;
    ASSERT_TRUE(quillon::SaveProjectFile(m_target.string(), m_base, parts, false));
    EXPECT_EQ(fs::status(m_target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Message 0 means that nothing is shown. The limit is 61440, which is 60 * 1024: 61439 still
// passes and 61440 is already too large. A size that could not be found out is mentioned only when
// a report was asked for.
TEST(PackSizeMessageTest, TheLimitIsReportedAlwaysTheRestOnlyWhenAsked) {
    struct Case {
        bool known;
        uint32_t size;
        bool report;
        uint32_t message;
    };
    const Case cases[] = {
        {true, 61439, false, 0},
        {true, 61439, true, quillon::kStringPackSizeCorrect},
        {true, 61440, false, quillon::kStringPackTooLarge},
        {true, 61440, true, quillon::kStringPackTooLarge},
        {true, 70000, false, quillon::kStringPackTooLarge},
        {false, 0, false, 0},
        {false, 0, true, quillon::kStringFileAccessFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::packSizeMessage(c.known, c.size, c.report), c.message) << c.size << " " << c.report;
    }
}

TEST_F(ProjectSaveTest, AReportedSaveShowsTheDownloadSize) {
    quillon::ProjectSaveParts parts;
    ASSERT_TRUE(quillon::SaveProjectFile(m_target.string(), m_base, parts, true));
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the text and leaves the size after it open.
    EXPECT_EQ(shown[0].text.rfind("Provider information is correct.\nDownload size is ", 0), 0u) << shown[0].text;
}

}  // namespace
