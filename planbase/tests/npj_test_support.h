// Shared helpers of the PlanBase tests: a fixture with a fresh project file from the schema and a
// recorder of message boxes, generic writing and reading of a table through its C functions, and
// direct SQL on a fixture file for building older or damaged files.
#pragma once

#include "planbase/base_project.h"
#include "planbase/npj_tables.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace planbase_test {

// The C functions of one table, so that tests can run the same protocol over every table.
template <class Row>
struct TableFunctions {
    int (*readOpen)(NpjTableHandle*, const char*);
    int (*isEOFRead)(NpjTableHandle);
    int (*recordRead)(NpjTableHandle, Row*);
    int (*writeOpen)(NpjTableHandle*, const char*);
    int (*recordWrite)(NpjTableHandle, const Row*);
    int (*close)(NpjTableHandle);
};

#define PLANBASE_TEST_FUNCTIONS(Word)                                                           \
    {                                                                                           \
        CDB##Word##ReadOpen, CDB##Word##IsEOFRead, CDB##Word##RecordRead, CDB##Word##WriteOpen, \
            CDB##Word##RecordWrite, CDB##Word##Close                                            \
    }

inline const TableFunctions<planbase::CActionDB> kActionFunctions = PLANBASE_TEST_FUNCTIONS(Action);
inline const TableFunctions<planbase::CConsumerDB> kConsumerFunctions =
    PLANBASE_TEST_FUNCTIONS(Consumer);
inline const TableFunctions<planbase::CNodePropertyDB> kNodeFunctions =
    PLANBASE_TEST_FUNCTIONS(NodeProperty);
inline const TableFunctions<planbase::CProvidResourceDB> kProvidFunctions =
    PLANBASE_TEST_FUNCTIONS(ProvidResource);
inline const TableFunctions<planbase::CSymbolDB> kSymbolFunctions = PLANBASE_TEST_FUNCTIONS(Symbol);
inline const TableFunctions<planbase::CSyncScheduleDB> kSyncFunctions =
    PLANBASE_TEST_FUNCTIONS(SyncSchedule);

// Writes `rows` with the writing protocol; true when every call succeeded.
template <class Row>
bool writeRows(const TableFunctions<Row>& f, const std::string& path,
               const std::vector<Row>& rows) {
    NpjTableHandle handle = nullptr;
    if (f.writeOpen(&handle, path.c_str()) == 0) return false;
    for (const Row& row : rows) {
        if (f.recordWrite(handle, &row) == 0) return false;  // the handle is freed
    }
    return f.close(handle) != 0;
}

// Reads every row with the reading protocol; false when ReadOpen failed.
template <class Row>
bool readRows(const TableFunctions<Row>& f, const std::string& path, std::vector<Row>& rows) {
    rows.clear();
    NpjTableHandle handle = nullptr;
    if (f.readOpen(&handle, path.c_str()) == 0) {
        EXPECT_EQ(handle, nullptr);
        return false;
    }
    while (f.isEOFRead(handle) == 0) {
        Row row;
        EXPECT_EQ(f.recordRead(handle, &row), 1);
        rows.push_back(row);
    }
    return true;
}

// Runs SQL on a file directly (fixtures only); fails the test on an error.
inline void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << " in " << sql;
}

// A fresh project file made from the schema, and every message box recorded.
class ProjectFileTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_path = (home() / "project.npj").string();
        ASSERT_EQ(planbase::createBaseProject(m_path), 0);
    }

    const std::string& path() const { return m_path; }
    std::string otherPath(const char* name) const { return (home() / name).string(); }
    std::vector<platform::MessageBoxRequest> boxes() const { return m_boxes.shown(); }

private:
    std::string m_path;
    platform::MessageBoxRecorder m_boxes;
};

}  // namespace planbase_test
