// The program-list test's helper: copied into a temporary folder beside a "TallyScope" folder, it
// lists the installed programs as the running program sees them.
//   program_lister <output> [<file to copy> <copy's path>]
// Writes one line per head ("<DLLName>|<MajorNo>|<MinorNo>|<GroupTitle>|<Title>|<ClassName>|
// <GroupNo>|<SortNo>") and one "box|<text>" line per message box; with the two optional paths it
// then copies the file and lists again after a "again" line.
#include "tallyscope/program_head.h"

#include "platform/message_box.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void list(std::ofstream& out) {
    int count = -1;
    tallyscope::STallyScopeProgramHead* heads = nullptr;
    const int result = tls_GetTallyScopeProgramList(&count, &heads);
    out << "result|" << result << "|count|" << count << "\n";
    for (int i = 0; i < count; ++i) {
        const auto& h = heads[i];
        out << h.DLLName << "|" << h.MajorNo << "|" << h.MinorNo << "|" << h.GroupTitle << "|"
            << h.Title << "|" << h.ClassName << "|" << h.GroupNo << "|" << h.SortNo << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ofstream out(argv[1]);
    platform::setMessageBoxPresenter([&out](const platform::MessageBoxRequest& request) {
        out << "box|" << request.text << "\n";
        return platform::IDOK;
    });
    list(out);
    if (argc >= 4) {
        std::filesystem::copy_file(argv[2], argv[3]);
        out << "again\n";
        list(out);
    }
    return 0;
}
