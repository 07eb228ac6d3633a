// The read with a mapping book in the spreadsheet program: the book's sheet gives the rows, the
// program is quit on every path.
#include "read_fixture.h"

#include "office_fixture.h"

#include "automation/class_registry.h"

namespace actions::database::read::test {
namespace {

using actions::database::test::OfficeTest;
using actions::database::test::SheetRows;
using actions::database::test::prop;

class DirectRead : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        m_parameter.DirectAccess = -1;
        m_parameter.MappingFile = "map%D.ods";
        serverTable("Nums", "\"SEQNO\" integer, \"Val\" text");
        ASSERT_TRUE(cluster().sql("INSERT INTO \"Nums\" VALUES (1, '10'), (2, '20'), (3, '30')").first);
        serverTable("Texts", "\"SEQNO\" text, \"Val\" text");
        ASSERT_TRUE(cluster().sql("INSERT INTO \"Texts\" VALUES ('a', 'first'), ('b', 'second')").first);
        m_action.setClock([] { return LocalTime{2026, 3, 7, 9, 5, 4}; });
        useOffice(m_action);
        m_action.InitAction(0, "Reader");
    }

    int32_t read(const std::string& sheet, int32_t key) {
        m_parameter.TableName = sheet;
        configure(m_action);
        m_easy.deviceWrites.clear();
        m_easy.log.clear();
        return m_action.WriteAction("Press1", 2, arrayOf({Variant(key)}), 1);
    }

    std::vector<std::string> writtenDevices() const {
        std::vector<std::string> out;
        for (const auto& w : m_easy.deviceWrites) {
            std::string text;
            if (const automation::SafeArray* array = w.value.asArray()) array->at(0)->toText(&text);
            else w.value.toText(&text);
            out.push_back(w.device + "=" + text);
        }
        return out;
    }

    DbReadAction m_action{m_easy};
};

TEST_F(DirectRead, SheetRowsAreReadInOrderOnEveryPathTheProgramQuits) {
    SheetRows big;
    for (int i = 0; i < 32767; ++i) big.push_back(row("plant", "Nums", "D0", "Val", Variant(2)));
    workbook({{"Rows", {row("plant", "Nums", "D0", "Val", Variant(2)), row("plant", "Texts", "D1", "Val", Variant(12))}},
              {"Heading", {}},
              {"Kind13", {row("plant", "Nums", "D0", "Val", Variant(2)), row("plant", "Nums", "D1", "Val", Variant(2)),
                          row("plant", "Nums", "D2", "Val", Variant(13)), row("plant", "Nums", "D3", "Val", Variant(2))}},
              {"Big", big}});

    // Key 0: the last record of each row's table.
    EXPECT_EQ(read("Rows", 0), 0);
    EXPECT_EQ(writtenDevices(), (std::vector<std::string>{"D0=30", "D1=second"}));
    EXPECT_EQ(read("Rows", 2), 9823) << "the text table has no key 2";
    EXPECT_EQ(writtenDevices(), std::vector<std::string>{"D0=20"});

    // Only the heading row: a handle is made and deleted, nothing is written.
    const uint32_t handle = m_easy.nextHandle;
    EXPECT_EQ(read("Heading", 1), 0);
    EXPECT_EQ(m_easy.nextHandle, handle + 1);
    EXPECT_EQ(m_easy.deletedHandles.back(), handle);
    EXPECT_TRUE(m_easy.deviceWrites.empty());

    // Kind 13 in row 4: rows 2 and 3 are written.
    EXPECT_EQ(read("Kind13", 1), 9800);
    EXPECT_EQ(writtenDevices(), (std::vector<std::string>{"D0=10", "D1=10"}));
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A data type is injustice"});

    // A sheet named in another case is not found.
    EXPECT_EQ(read("rows", 1), 9800);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated seat isn't found"});

    // More rows than a 16-bit counter holds: overflow before a handle is made.
    const uint32_t before = m_easy.nextHandle;
    EXPECT_EQ(read("Big", 1), 9826);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{" ERR No = 6, Overflow"});
    EXPECT_EQ(m_easy.nextHandle, before);

    // No book: 207 with the path.
    m_parameter.MappingFile = "none.ods";
    EXPECT_EQ(read("Rows", 1), 9800);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated file isn't found : " + (m_dir / "none.ods").string()});

    EXPECT_EQ(m_offices, 7);
    EXPECT_EQ(m_shared->quits, 7);
    EXPECT_EQ(prop(prop(Variant(m_office), "Workbooks"), "Count"), Variant(int32_t{0}));
}

TEST_F(DirectRead, TheModuleIsCreatedByItsProgIdAndCalledByName) {
    using namespace automation;
    ASSERT_EQ(registerServerLibrary(TOLDBR_MODULE_PATH), S_OK);
    DispatchPtr object;
    ASSERT_EQ(createObject("TolDbr.ActionContent", &object), S_OK);
    Variant kind;
    ASSERT_EQ(getProperty(object.get(), "DefaultAppKind", &kind), S_OK);
    EXPECT_EQ(kind, Variant(int16_t{2}));
    Variant result;
    ASSERT_EQ(putProperty(object.get(), "Parameter", Variant("")), S_OK);
    // Trigger data without an element: the call ends with the run-time error.
    ErrorInfo error;
    EXPECT_EQ(callMethod(object.get(), "WriteAction", {Variant("N"), Variant(int16_t{2}), Variant(int32_t{1}), Variant(int16_t{1})},
                         &result, &error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(error.code, 9);
    ASSERT_EQ(callMethod(object.get(), "DeleteAction", {}, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{0}));
}

}  // namespace
}  // namespace actions::database::read::test
