// Project files that are not as this version writes them: older files without some columns or
// without the quiet tables, read-only files, files that are not projects, damaged files, and a
// writing that fails half way. None of them may crash, hand out part of a table, or let a row
// value (a password) into a message.
#include "npj_test_support.h"
#include "platform/log.h"
#include "platform/message_box.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace planbase;
using namespace planbase_test;

class OlderFileTest : public ProjectFileTest {};

TEST_F(OlderFileTest, MissingColumnsReadTheirDefaultsAndAreNotWritten) {
    runSql(path(),
           "DROP TABLE [ProjectCommon]; CREATE TABLE [ProjectCommon] ([ID] LONG, [ProjectID] LONG, "
           "[NpjRemotePassword] TEXT);"
           "INSERT INTO [ProjectCommon] VALUES (1, 42, 'abc');"
           "DROP TABLE [NodeProperty]; CREATE TABLE [NodeProperty] ([ID] LONG, [IPAdr] LONG, "
           "[My] TEXT); INSERT INTO [NodeProperty] VALUES (1, 10, 'n1')");
    NpjTableHandle handle = nullptr;
    CProjectCommonDB common;
    ASSERT_NE(CDBProjectCommonReadOpen(&handle, path().c_str()), 0);
    ASSERT_EQ(CDBProjectCommonRecordRead(handle, &common), 1);
    EXPECT_EQ(common.ProjectID, 42);
    EXPECT_EQ(common.NpjRemotePassword, "abc");
    EXPECT_EQ(common.ProtoclTime2, 3000);
    EXPECT_EQ(common.PortNo, 8000);

    std::vector<CNodePropertyDB> nodes;
    ASSERT_TRUE(readRows(kNodeFunctions, path(), nodes));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].My, "n1");
    EXPECT_EQ(nodes[0].SeparateLimit, -1);

    // Writing skips the columns the file lacks.
    nodes[0].PLCType = 5;
    nodes[0].My = "n2";
    ASSERT_TRUE(writeRows(kNodeFunctions, path(), nodes));
    ASSERT_TRUE(readRows(kNodeFunctions, path(), nodes));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].My, "n2");
    EXPECT_EQ(nodes[0].PLCType, 0);
    // A node without the flag column is still found.
    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), "N2"), 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OlderFileTest, MissingActionTableReadsEmptyWithoutAMessageButCannotBeWritten) {
    runSql(path(), "DROP TABLE [Action]");
    std::vector<CActionDB> actions;
    EXPECT_TRUE(readRows(kActionFunctions, path(), actions));
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(boxes().empty());
    NpjTableHandle handle = nullptr;
    EXPECT_EQ(CDBActionWriteOpen(&handle, path().c_str()), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(OlderFileTest, MissingSymbolTableIsAnErrorWithTheFileAccessBox) {
    runSql(path(), "DROP TABLE [Symbol]");
    std::vector<CSymbolDB> symbols;
    EXPECT_FALSE(readRows(kSymbolFunctions, path(), symbols));
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("File access error"), std::string::npos);
    EXPECT_NE(shown[0].text.find(path()), std::string::npos);
    EXPECT_EQ(shown[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(shown[0].flags & platform::MB_DEFMASK, platform::MB_DEFBUTTON1) << "Yes is first";
}

// Where nobody can answer (no presenter: a program without a display), the help question is
// answered No, as the log shows.
TEST_F(OlderFileTest, TheHelpQuestionIsAnsweredNoWithoutADisplay) {
    runSql(path(), "DROP TABLE [Symbol]");
    platform::MessageBoxPresenter recorder = platform::setMessageBoxPresenter({});
    ASSERT_FALSE(platform::messageBoxPresenterInstalled());
    testing::internal::CaptureStderr();
    std::vector<CSymbolDB> symbols;
    const bool read = readRows(kSymbolFunctions, path(), symbols);
    const std::string printed = testing::internal::GetCapturedStderr();
    platform::setMessageBoxPresenter(std::move(recorder));
    EXPECT_FALSE(read);
    EXPECT_NE(printed.find("Would you like to see help?"), std::string::npos) << printed;
    std::ifstream log(platform::logFilePath());
    const std::string lines{std::istreambuf_iterator<char>(log), {}};
    const size_t box = lines.find("Would you like to see help?");
    ASSERT_NE(box, std::string::npos) << lines;
    const size_t end = lines.find('\n', box);
    EXPECT_NE(lines.substr(box, end - box).find("-> " + std::to_string(platform::IDNO)),
              std::string::npos)
        << lines.substr(box, end - box);
}

// Makes a file read-only even for a user who may write every file: clear the write rights, and
// where that is not enough (root) mark it immutable. Undone when destroyed.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : m_path(path) {
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        if (::access(path.c_str(), W_OK) != 0) return;
        m_immutable = setImmutable(true);
    }
    ~ReadOnlyFile() {
        if (m_immutable) setImmutable(false);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
    }
    bool readOnly() const { return ::access(m_path.c_str(), W_OK) != 0 || m_immutable; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(m_path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string m_path;
    bool m_immutable = false;
};

TEST_F(OlderFileTest, ReadOnlyFileReadsButRefusesWritingAndStaysUnchanged) {
    std::vector<CSymbolDB> rows(2);
    rows[0].Symbol = "a";
    rows[1].Symbol = "b";
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), rows));
    ReadOnlyFile readOnly(path());
    if (!readOnly.readOnly()) GTEST_SKIP() << "no way to make a file read-only here";

    std::vector<CSymbolDB> back;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), back));
    EXPECT_EQ(back.size(), 2u);
    NpjTableHandle handle = nullptr;
    EXPECT_EQ(CDBSymbolWriteOpen(&handle, path().c_str()), 0);
    EXPECT_EQ(handle, nullptr);
    const auto shown = boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("This is not the Network Project File."), std::string::npos);
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), back));
    EXPECT_EQ(back.size(), 2u);
}

TEST_F(OlderFileTest, FailedRowAbandonsTheWritingAndKeepsTheSecretOutOfMessages) {
    // A file whose table refuses some values: the writing fails at that row.
    runSql(path(),
           "DROP TABLE [ProjectCommon]; CREATE TABLE [ProjectCommon] ([ID] LONG, [ProjectID] LONG "
           "CHECK ([ProjectID] < 100), [NpjRemotePassword] TEXT);"
           "INSERT INTO [ProjectCommon] VALUES (1, 7, 'old')");
    CProjectCommonDB common;
    common.ProjectID = 500;
    common.NpjRemotePassword = "s3cr3tPw";
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBProjectCommonWriteOpen(&handle, path().c_str()), 0);
    EXPECT_EQ(CDBProjectCommonRecordWrite(handle, &common), 0);

    CProjectCommonDB back;
    ASSERT_NE(CDBProjectCommonReadOpen(&handle, path().c_str()), 0);
    ASSERT_EQ(CDBProjectCommonRecordRead(handle, &back), 1);
    EXPECT_EQ(back.ProjectID, 7);  // the old row is still there
    EXPECT_EQ(back.NpjRemotePassword, "old");

    const auto shown = boxes();
    ASSERT_FALSE(shown.empty());
    for (const auto& box : shown) EXPECT_EQ(box.text.find("s3cr3tPw"), std::string::npos);
}

TEST_F(OlderFileTest, FailedSymbolRowFreesTheHandleAndLeavesEarlierRows) {
    runSql(path(),
           "DROP TABLE [Symbol]; CREATE TABLE [Symbol] ([ID] LONG, [Symbol] TEXT "
           "CHECK (length([Symbol]) < 8)); INSERT INTO [Symbol] VALUES (1, 'kept')");
    std::vector<CSymbolDB> rows(3);
    rows[0].Symbol = "ok";
    rows[1].Symbol = "much too long";
    rows[2].Symbol = "never";
    EXPECT_FALSE(writeRows(kSymbolFunctions, path(), rows));
    std::vector<CSymbolDB> back;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Symbol, "kept");
}

// Files that are not projects, or no longer whole ones.
struct DamagedCase {
    const char* name;
    void (*damage)(const std::string& path);
};

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const DamagedCase kDamagedCases[] = {
    {"TextFile",
     [](const std::string& p) {
         writeAll(p, {'n', 'o', 't', ' ', 'a', ' ', 'd', 'b'});
     }},
    {"EmptyFile", [](const std::string& p) { writeAll(p, {}); }},
    {"MissingFile", [](const std::string& p) { std::filesystem::remove(p); }},
    {"Folder",
     [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
     }},
    {"TruncatedToHalf",
     [](const std::string& p) {
         auto bytes = readAll(p);
         bytes.resize(bytes.size() / 2);
         writeAll(p, bytes);
     }},
    {"TruncatedInTheHeader",
     [](const std::string& p) {
         auto bytes = readAll(p);
         bytes.resize(60);
         writeAll(p, bytes);
     }},
    {"GarbledHeader",
     [](const std::string& p) {
         auto bytes = readAll(p);
         for (size_t i = 0; i < 100 && i < bytes.size(); ++i)
             bytes[i] = static_cast<char>(i * 37 + 11);
         writeAll(p, bytes);
     }},
    {"GarbledPages",
     [](const std::string& p) {
         auto bytes = readAll(p);
         for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
         writeAll(p, bytes);
     }},
};

void PrintTo(const DamagedCase& damagedCase, std::ostream* out) {
    *out << damagedCase.name;
}

class DamagedFileTest : public ProjectFileTest,
                        public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, EveryTableRefusesTheFileWithAMessage) {
    // A project with rows in several pages, so that damage lands inside tables too.
    std::vector<CSymbolDB> symbols(2000);
    for (size_t i = 0; i < symbols.size(); ++i) symbols[i].Symbol = "S" + std::to_string(i);
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), symbols));
    GetParam().damage(path());

    std::vector<CSymbolDB> readSymbols;
    EXPECT_FALSE(readRows(kSymbolFunctions, path(), readSymbols));
    EXPECT_TRUE(readSymbols.empty());
    std::vector<CNodePropertyDB> nodes;
    EXPECT_FALSE(readRows(kNodeFunctions, path(), nodes));
    NpjTableHandle handle = nullptr;
    EXPECT_EQ(CDBProjectCommonReadOpen(&handle, path().c_str()), 0);
    EXPECT_EQ(CDBSymbolWriteOpen(&handle, path().c_str()), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(CDBVersionRead(path().c_str()), static_cast<int>(0x80000001u));
    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), "x"), 0);
    EXPECT_FALSE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
