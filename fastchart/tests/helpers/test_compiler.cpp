// A screen compiler for tests: writes its arguments, one per line, to the file named by
// FASTCHART_TEST_ARGS_FILE and ends with the exit code in FASTCHART_TEST_EXIT (0 when unset).
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (const char* file = std::getenv("FASTCHART_TEST_ARGS_FILE")) {
        std::ofstream out(file, std::ios::trunc);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* code = std::getenv("FASTCHART_TEST_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
