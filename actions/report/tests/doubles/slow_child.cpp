// Test program: writes each argument after the first on its own line into the file named by the
// first, then lives for two seconds.
#include <chrono>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    {
        std::ofstream out(argv[1]);
        for (int i = 2; i < argc; ++i) out << argv[i] << "\n";
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return 0;
}
