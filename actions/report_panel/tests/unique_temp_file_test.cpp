/*
 * Checks MakeUniqueTempFile by its return code, the path it writes into the caller's buffer and
 * what is on disk afterwards. The fixture points TMPDIR at the test's own folder. The tests for
 * overlong and missing folders set TMPDIR again and leave it so, because TearDown puts back the
 * value from before SetUp.
 */
#include "report_panel/card_fetch.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace report_panel;

using UniqueTempFileTest = TempFolderTest;

TEST_F(UniqueTempFileTest, MakesPrivateEmptyFilesWithRisingCountersWhileEarlierOnesExist) {
    char first[kFetchPathBuffer];
    char second[kFetchPathBuffer];
    ASSERT_EQ(MakeUniqueTempFile(first, sizeof first, ".csv"), kFetchOk);
    ASSERT_EQ(MakeUniqueTempFile(second, sizeof second, ".csv"), kFetchOk);
    EXPECT_STRNE(first, second);
    for (const char* path : {first, second}) {
        const fs::path p(path);
        EXPECT_EQ(p.parent_path(), temp());
        EXPECT_EQ(p.filename().string().rfind("TLAct_", 0), 0u) << path;
        EXPECT_EQ(p.extension(), ".csv");
        EXPECT_EQ(fs::file_size(p), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(path, &st), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    // Same name start, the second one's counter is the next.
    const std::string a = fs::path(first).stem().string();
    const std::string b = fs::path(second).stem().string();
    // The cut falls just after the last underscore: a stem such as "TLAct_9_4" gives 8, so
    // "TLAct_9_" must match and 4 must be followed by 5.
    const size_t cut = a.find_last_of('_') + 1;
    ASSERT_EQ(a.substr(0, cut), b.substr(0, cut));
    EXPECT_EQ(std::stoi(b.substr(cut)), std::stoi(a.substr(cut)) + 1);
}

TEST_F(UniqueTempFileTest, ReusesACounterOnlyAfterItsFileIsGone) {
    char first[kFetchPathBuffer];
    char again[kFetchPathBuffer];
    ASSERT_EQ(MakeUniqueTempFile(first, sizeof first, ".jpg"), kFetchOk);
    // Without this removal the second call would move on to the next counter, as in the test
    // above.
    fs::remove(first);
    ASSERT_EQ(MakeUniqueTempFile(again, sizeof again, ".jpg"), kFetchOk);
    EXPECT_STREQ(first, again);
}

TEST_F(UniqueTempFileTest, NeverOpensAFileOrLinkPlacedUnderTheNextName) {
    char first[kFetchPathBuffer];
    ASSERT_EQ(MakeUniqueTempFile(first, sizeof first, ""), kFetchOk);
    const std::string name = first;
    // Predicts the next name by adding 1 to the trailing counter; the empty suffix leaves the
    // digits at the very end.
    const std::string next = name.substr(0, name.find_last_of('_') + 1) +
                             std::to_string(std::stoi(name.substr(name.find_last_of('_') + 1)) + 1);
    const fs::path target = home() / "victim";
    { std::FILE* f = std::fopen(target.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
    fs::create_symlink(target, next);
    char second[kFetchPathBuffer];
    ASSERT_EQ(MakeUniqueTempFile(second, sizeof second, ""), kFetchOk);
    EXPECT_STRNE(second, next.c_str());
    // The 4 bytes of "keep" must remain; opening the link with truncation would leave 0.
    EXPECT_EQ(fs::file_size(target), 4u);
}

TEST_F(UniqueTempFileTest, APathTooLongForTheBufferGives9857AndMakesNoFile) {
    // A temporary folder whose path alone fills the caller's 270 bytes.
    fs::path deep = temp();
    while (deep.string().size() < kFetchPathBuffer) deep /= std::string(60, 'd');
    // Each part adds 61 characters with its slash, so the path passes the buffer size while single
    // names stay short enough to create.
    fs::create_directories(deep);
    ::setenv("TMPDIR", deep.c_str(), 1);
    char path[kFetchPathBuffer];
    std::memset(path, 'x', sizeof path);
    EXPECT_EQ(MakeUniqueTempFile(path, sizeof path, ".csv"), kFetchTempFileError);
    EXPECT_TRUE(fs::is_empty(deep));
    // The same folder suits a full buffer, never a short one.
    ::setenv("TMPDIR", temp().c_str(), 1);
    char small[8];
    EXPECT_EQ(MakeUniqueTempFile(small, sizeof small, ".csv"), kFetchTempFileError);
    // The deep folder is still in here, so the check looks for the name start, not for an empty
    // folder.
    for (const std::string& name : tempFiles()) EXPECT_NE(name.rfind("TLAct_", 0), 0u) << name;
    EXPECT_EQ(MakeUniqueTempFile(path, sizeof path, ".csv"), kFetchOk);
}

TEST_F(UniqueTempFileTest, AMissingTemporaryFolderFailsAtOnce) {
    ::setenv("TMPDIR", (temp() / "gone").c_str(), 1);
    char path[kFetchPathBuffer];
    EXPECT_EQ(MakeUniqueTempFile(path, sizeof path, ".csv"), kFetchTempFileError);
    // The call must not create the missing folder itself.
    EXPECT_FALSE(fs::exists(temp() / "gone"));
}
