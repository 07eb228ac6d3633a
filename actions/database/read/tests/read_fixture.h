// What the read action's tests share: the write action's fixture (a private system home, the test
// program's PostgreSQL cluster as the data source "plant", mapping files, the TolEasy double) with
// the read tables: "Nums" keyed by a number, "Texts" keyed by a text.
#pragma once

#include "actions/database/read/db_read_action.h"
#include "actions/database/read/read_engines.h"

#include "db_fixture.h"

namespace actions::database::read::test {

using actions::database::test::DbWriteTest;
using actions::database::test::Rows;
using actions::testing::arrayOf;
using automation::Variant;
using Row = std::array<Variant, 5>;

inline Row mapRow(const char* table, const char* device, const char* field, const char* kind,
                  const char* database = "plant") {
    return {Variant(database), Variant(table), Variant(device), Variant(field), Variant(kind)};
}

class ReadTest : public DbWriteTest {
protected:
    void SetUp() override {
        DbWriteTest::SetUp();
        m_parameter.DirectAccess = 0;
        serverTable("Nums", "\"SEQNO\" bigint, \"Val\" text, \"Hex\" text, \"Bit\" text, \"Empty\" text");
        ASSERT_TRUE(cluster().sql("INSERT INTO \"Nums\" VALUES (1, '10', 'FFFF', '3', NULL), "
                                  "(5, '12.5abc', '10000', 'abc', NULL), (-1, '-7', '0', '4', NULL), "
                                  "(65534, '77', '7FFF', '2', NULL), (4294967294, '1e3x', 'FFFFFFFF', '1', NULL), "
                                  "(9, 'last', '1', '1', NULL)")
                        .first);
        serverTable("Texts", "\"SEQNO\" text, \"Val\" text");
        ASSERT_TRUE(cluster().sql("INSERT INTO \"Texts\" VALUES ('it''s', 'quoted'), ('ab', 'ab  '), "
                                  "('LOT', 'x')")
                        .first);
        m_action.InitAction(0, "Reader");
    }

    int32_t read(int16_t kind, Variant data) {
        configure(m_action);
        m_easy.deviceWrites.clear();
        m_easy.log.clear();
        return m_action.WriteAction("Press1", kind, data, 1);
    }

    // The written devices with element 0 as text, count and kind: "D0=10/1/2".
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& w : m_easy.deviceWrites) {
            Variant element = w.value;
            if (const automation::SafeArray* array = w.value.asArray()) element = *array->at(0);
            out.push_back(w.device + "=" + ValueText(element) + "/" + std::to_string(w.count) + "/" +
                          std::to_string(w.kind));
        }
        return out;
    }

    // Client connections of the cluster other than the asking one.
    int serverConnections() {
        auto [ok, output] = cluster().sql(
            "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()");
        EXPECT_TRUE(ok) << output;
        return std::atoi(output.c_str());
    }

    DbReadAction m_action{m_easy};
};

}  // namespace actions::database::read::test
