// The shared office of the office tests, and small file helpers.
#include "office_fixture.h"

#include "testing/system_home.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/resource.h>

namespace spreadsheet_test {
namespace {

struct SharedOffice : ::testing::Environment {
    void SetUp() override {
        // Inherited by the offices started from here.
        rlimit limit{256ull << 20, 256ull << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        home = std::make_unique<testing_support::ScopedSystemHome>();
        application = spreadsheet::Application::create();
    }
    void TearDown() override {
        application.quit();
        home.reset();
    }
    std::unique_ptr<testing_support::ScopedSystemHome> home;
    spreadsheet::Application application;
    int testsSetUp = 0;
};

SharedOffice* g_office =
    static_cast<SharedOffice*>(::testing::AddGlobalTestEnvironment(new SharedOffice));

}  // namespace

spreadsheet::Application& OfficeTest::app() {
    return g_office->application;
}

void OfficeTest::SetUp() {
    // An application whose office ended makes no more calls. Not running before the first test
    // is the same as a new one.
    if (!app().running()) {
        if (g_office->testsSetUp > 0)
            std::fprintf(stderr, "the shared office is not running; this test gets a new one\n");
        app().quit();
        app() = spreadsheet::Application::create();
    }
    ++g_office->testsSetUp;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    m_dir = g_office->home->path() / "tests" / name;
    std::filesystem::create_directories(m_dir);
}

void OfficeTest::TearDown() {
    // Close what the test left open so the next test starts from no books.
    auto count = app().workbookCount();
    for (int32_t i = count.ok() ? count.value() : 0; i >= 1; --i) {
        auto book = app().workbook(i);
        if (book.ok()) book.value().close(false);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

spreadsheet::Workbook OfficeTest::newBook() {
    auto book = app().addWorkbook();
    EXPECT_TRUE(book.ok()) << book.status().message;
    return book.value();
}

void writeJpeg(const std::string& path) {
    // Baseline JPEG, one grey component, two 8x8 blocks with only a DC value; tiny Huffman tables
    // (DC: codes 00 -> 0, 01 -> 8; AC: code 0 -> end of block).
    std::string bytes = {'\xFF', '\xD8'};
    bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    bytes += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x10\x01\x01\x11\x00", 13);
    bytes += std::string("\xFF\xC4\x00\x15\x00\x00\x02", 7) + std::string(14, '\x00') +
             std::string("\x00\x08", 2);
    bytes += std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\x00') +
             std::string("\x00", 1);
    bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    bytes += std::string("\x60\x03", 2);
    bytes += std::string("\xFF\xD9", 2);
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

char procState(const std::filesystem::path& statFile) {
    const std::string stat = readFile(statFile.string());
    // "tid (name) state ...": the name may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

namespace {

// Whether every thread of `pid` is stopped; false when it has none left (it ended).
bool allThreadsStopped(int pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const char state = procState(task.path() / "stat");
        if (state == 0) continue;  // the thread ended
        if (state != 'T' && state != 't') return false;
        any = true;
    }
    return any && !error;
}

}  // namespace

bool stopProcess(int pid, std::chrono::milliseconds timeout) {
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!allThreadsStopped(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polling the process table
    }
    return true;
}

}  // namespace spreadsheet_test
