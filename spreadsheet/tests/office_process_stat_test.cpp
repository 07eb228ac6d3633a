// Which process-table lines show a running office: a killed office that is still letting its
// memory go is gone already, as is a zombie, a process of another launcher or another program.
#include "office_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr pid_t kLauncher = 15892;

// Lines as /proc/<pid>/stat gives them (cut after the memory size; the parser reads no further).
struct StatCase {
    const char* what;
    std::string line;
    bool live;
};

TEST(OfficeProcessStat, OnlyARunningOfficeOfTheLauncherCounts) {
    const StatCase cases[] = {
        {"running", "15950 (soffice.bin) S 15892 15892 9558 0 -1 4194560 23577 0 0 0 124 68 0 0 "
                    "20 0 12 0 4276055 493596672",
         true},
        {"running, busy", "15950 (soffice.bin) R 15892 15892 9558 0 -1 4194304 23577 0 0 0 124 68 "
                          "0 0 20 0 12 0 4276055 493596672",
         true},
        {"killed, letting its memory go",
         "15950 (soffice.bin) R 15892 15892 9558 0 -1 4195340 23577 0 0 0 124 68 0 0 20 0 2 0 "
         "4276055 0",
         false},
        {"killed, memory still mapped",
         "16220 (soffice.bin) R 15892 15892 9558 0 -1 4195340 23577 0 0 0 124 68 0 0 20 0 5 0 "
         "4276055 493600768",
         false},
        {"zombie", "18057 (soffice.bin) Z 15892 15892 9558 0 -1 4228108 23577 0 0 0 124 68 0 0 20 "
                   "0 2 0 4276055 0",
         false},
        {"another launcher's", "15950 (soffice.bin) S 15893 15893 9558 0 -1 4194560 23577 0 0 0 "
                               "124 68 0 0 20 0 12 0 4276055 493596672",
         false},
        {"the launcher itself", "15892 (oosplash) S 15000 15892 9558 0 -1 4194560 99 0 0 0 1 1 0 "
                                "0 20 0 2 0 4276000 123456",
         false},
        {"a name with blanks and a parenthesis",
         "15950 (soffice.bin) x) S 15892 15892 9558 0 -1 4194560 1 0 0 0 1 1 0 0 20 0 1 0 1 1",
         false},
        {"cut short", "15950 (soffice.bin) S 15892", false},
        {"empty", "", false},
    };
    for (const StatCase& c : cases)
        EXPECT_EQ(spreadsheet::statShowsLiveOffice(c.line, kLauncher), c.live) << c.what;
}

}  // namespace
