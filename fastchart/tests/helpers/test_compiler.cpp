// A screen compiler for tests: writes its arguments, one per line, to the file named by
// FASTCHART_TEST_ARGS_FILE, its process id to FASTCHART_TEST_PID_FILE, sleeps
// FASTCHART_TEST_SLEEP_MS milliseconds and ends with the exit code in FASTCHART_TEST_EXIT (0 when
// unset).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv) {
    if (const char* file = std::getenv("FASTCHART_TEST_ARGS_FILE")) {
        std::ofstream out(file, std::ios::trunc);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    }
    if (const char* file = std::getenv("FASTCHART_TEST_PID_FILE"))
        std::ofstream(file, std::ios::trunc) << ::getpid() << '\n';
    if (const char* sleep = std::getenv("FASTCHART_TEST_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    const char* code = std::getenv("FASTCHART_TEST_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
