// "Benchtop1.exe", the drawing software's project manager stand-in.
//   Benchtop1.exe /c <project>   prepares the project for data transfer (sets its mark) and ends:
//                                0, or 1 when the project cannot be prepared.
//   Benchtop1.exe /register      writes the "BENCHTOP.Project" open command (its quoted path and
//                                " \"%1\"") under HKEY_CLASSES_ROOT.
//   Benchtop1.exe                the project manager: holds the "BenchtopApp" instance lock until
//                                it is ended (at most a minute, so a forgotten one goes away).
#include "draftacc/draftacc.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/single_instance.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int prepare(const std::string& path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    char head[draftacc::kHeadSize] = {};
    if (!file || !file.read(head, sizeof head) || std::memcmp(head, draftacc::kMagic, 4) != 0) return 1;
    file.seekp(static_cast<std::streamoff>(draftacc::kPreparedOffset));
    file.put(1);
    return file.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "/c") == 0) return prepare(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "/register") == 0) {
        const std::string command = "\"" + platform::programPath() + "\" \"%1\"";
        return platform::regWriteString(platform::HKEY_CLASSES_ROOT, "BENCHTOP.Project\\shell\\open\\command", "",
                                        command) == 0
                   ? 0
                   : 1;
    }
    platform::SingleInstanceLock lock;
    if (!lock.acquire("BenchtopApp")) return 2;
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
