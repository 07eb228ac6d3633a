// A program using the layer whose office is killed (SIGKILL) while a call is running: it must get
// the "office gone" status and go on with a new office, never die of a write to the dead office.
// Prints "gone <code>" for the interrupted call, "after <code>" for a call on the dead
// application, "write <code>" for a write cut off by the kill, "again <value>" from a new office,
// and exits 0.
#include "spreadsheet/application.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <csignal>

namespace {

constexpr const char* kSlowModule =
    "Function Slow() As String\n"
    "  Dim i As Long\n"
    "  For i = 1 To 600\n"
    "    Wait 100\n"
    "  Next i\n"
    "  Slow = \"finished\"\n"
    "End Function\n";

int code(const spreadsheet::Status& s) {
    return static_cast<int>(s.code);
}

}  // namespace

int main() {
    using spreadsheet::CellValue;
    spreadsheet::Application app = spreadsheet::Application::create();
    auto book = app.addWorkbook();
    if (!book.ok() || !book.value().addBasicModuleForTest("Module1", kSlowModule).ok()) {
        std::fprintf(stderr, "cannot set the book up: %s\n", book.status().message.c_str());
        return 2;
    }
    const int office = app.officePidForTest();
    if (office <= 0) return 3;
    // The macro runs for a minute; the office is killed a moment after it started.
    std::thread killer([office] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(office, SIGKILL);
    });
    auto slow = app.run("Slow");
    killer.join();
    std::printf("gone %d\n", code(slow.status()));
    std::printf("after %d\n", code(app.workbookCount().status()));
    app.quit();

    // Killed while large blocks of cells are being written to it: the program's writes then meet
    // a closed connection, which must end the call, not the program.
    spreadsheet::Application writer = spreadsheet::Application::create();
    auto target = writer.addWorkbook();
    if (!target.ok()) return 6;
    auto range = target.value().worksheet(1).value().cells(1, 1).value().resize(2000, 20);
    if (!range.ok()) return 7;
    spreadsheet::CellBlock block(2000, 20);
    for (auto& v : block.values) v = CellValue::fromText("a longer text that makes the block big");
    const int writerOffice = writer.officePidForTest();
    std::thread writeKiller([writerOffice] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::kill(writerOffice, SIGKILL);
    });
    spreadsheet::Status written;
    for (int i = 0; i < 200 && written.ok(); ++i) written = range.value().setValue(block);
    writeKiller.join();
    std::printf("write %d\n", code(written));
    writer.quit();


    spreadsheet::Application next = spreadsheet::Application::create();
    auto fresh = next.addWorkbook();
    if (!fresh.ok()) return 4;
    auto cell = fresh.value().worksheet(1).value().cells(1, 1).value();
    if (!cell.setValue(CellValue::fromText("alive")).ok()) return 5;
    auto value = cell.value();
    std::printf("again %s\n", value.ok() ? value.value().at(0, 0).text.c_str() : "(none)");
    next.quit();
    return 0;
}
