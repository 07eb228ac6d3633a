// The home of the report benches: the program's own CORVANE_HOME, which is also the temporary
// folder (TMPDIR) of the offices they start, with the spreadsheet program's classes registered;
// the template editor's and the CSV area's benches also install TolEasy and register the range
// selector. Header only; the benchmark links the report action and spreadsheet.
#pragma once

#include "bench_fixture.h"

#include "report/easy_functions.h"
#include "spreadsheet/excel_application.h"

#include "automation/class_registry.h"
#include "platform/system_home.h"

#include <stdlib.h>

#include <filesystem>

namespace bench_report {

// The home with the spreadsheet program's classes registered, made on first use.
inline const bench_support::TempFolder& reportHome() {
    static const bool ready = [] {
        const bench_support::TempFolder& home = bench_support::programHome();
        setenv("TMPDIR", home.path().c_str(), 1);
        automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath());
        return true;
    }();
    (void)ready;
    return bench_support::programHome();
}

// The same home with the TolEasy library `easyLibrary` installed and the range selector module
// `rangeSelectModule` registered.
inline const bench_support::TempFolder& reportHomeWithRangeSelect(const char* easyLibrary,
                                                                   const char* rangeSelectModule) {
    static const bool ready = [&] {
        reportHome();
        std::filesystem::create_directories(platform::installDir());
        std::filesystem::create_symlink(easyLibrary,
                                        platform::installDir() / report::kEasyLibraryFile);
        automation::registerServerLibrary(rangeSelectModule);
        return true;
    }();
    (void)ready;
    return reportHome();
}

}  // namespace bench_report
