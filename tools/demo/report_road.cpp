// The demo's report road: template, project, load, the press's command, the filled workbook.
#include "report_road.h"

#include "nodes/node_client.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "rangeselect/properties.h"
#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"

#include "tolapi/device_access_record.h"
#include "tolapi/environment.h"
#include "tolapi/node_address.h"

#include "platform/system_home.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace demo {

namespace fs = std::filesystem;
namespace nd = outside::nodes;

namespace {

// Carries one report request from end to end: it makes a template workbook and a project, has the
// server load the project, and lets the press write a command to the PC node. The parts meet
// through shared values: the project's action number is the address the press writes to, and the
// text "VALUES" is the group name of the template's areas. The order is fixed, as the project
// names the template and the server must have loaded the project before the command comes. The
// template is kept between runs, while the project is written each time.
constexpr const char* kReportProgId = "TolExRpt.ActionContent";
constexpr const char* kActionName = "REPORT1";
constexpr uint16_t kFirstActionAddress = 0xF000;
// The press of the demo plant and its generated words (counter, sine, random walk).
constexpr const char* kPressName = "PRESS1";
// First of the three words; with the DeviceNumber of 3 in makeTemplate the area covers D100 to
// D102.
constexpr const char* kPressWords = "D100";

// A code of 0 means there is none to show. The result is 1 whatever the code, so callers can
// return it directly as the exit code.
int fail(const std::string& what, int code = 0) {
    std::fprintf(stderr, "corvane-demo: %s%s\n", what.c_str(),
                 code != 0 ? (": " + std::to_string(code)).c_str() : "");
    return 1;
}

uint32_t ipOf(const std::string& dotted) {
    in_addr address{};
    return inet_pton(AF_INET, dotted.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

// Sheet "Values" with three areas of group VALUES, a row per command: the press's three
// generated words in B3:D, the PC's clock in F3:F and the press's name in H3:H.
bool makeTemplate(const fs::path& path, std::string& error) {
    spreadsheet::Application maker = spreadsheet::Application::create();
    auto made = maker.addWorkbook();
    if (!made.ok()) {
        error = "no office to make the template with";
        return false;
    }
    spreadsheet::Workbook& book = made.value();
    auto first = book.worksheet(1);
    spreadsheet::Worksheet sheet = first.value();
    // From here on a step runs only while `ok` holds, so the first failure skips the later ones,
    // while close and quit below still run.
    bool ok = first.ok() && sheet.setName("Values").ok();
    const char* headings[] = {"B2", "counter", "C2", "sine", "D2", "random walk", "F2", "PC clock", "H2", "node"};
    // The array holds a cell and its text in turn, hence the step of 2: i = 2 puts "sine" into C2.
    for (int i = 0; i < 10; i += 2) {
        auto cell = sheet.range(headings[i]);
        ok = ok && cell.ok() && cell.value().setValue(spreadsheet::CellValue::fromText(headings[i + 1])).ok();
    }
    // Adds the group and the node that the areas share. emplace keeps a key that is already there,
    // so an area could bring its own GroupName or NodeName.
    const auto area = [&](const char* cells, const char* name, std::map<std::string, std::string> own) {
        own.emplace("GroupName", "VALUES");
        own.emplace("NodeName", kPressName);
        ok = ok && addValueArea(sheet, cells, name, own);
    };
    // The three columns B to D match the three words, and rows 3 to 50 leave room for 48 records.
    // The areas below have the same rows, so the entries of one command can stand side by side.
    area("B3:D50", "Words", {{"WriteDataType", "0"}, {"DeviceName", kPressWords}, {"DeviceNumber", "3"},
                             {"DeviceType", "2"}});
    area("F3:F50", "Clock", {{"WriteDataType", "1"}});
    area("H3:H50", "Node", {{"WriteDataType", "3"}});
    ok = ok && book.saveAs(path.string()).ok();
    book.close(false);
    maker.quit();
    if (!ok) error = "the template " + path.string() + " cannot be made";
    return ok;
}

// A project of the plant's nodes and the report action, as the editor saves one.
bool writeProject(const fs::path& path, const nd::PlantConfig& plant, const std::string& parameter,
                  std::string& error) {
    // createBaseProject fills in `error` itself; the failures after it share the one message at
    // the end.
    if (planbase::createBaseProject(path.string(), &error) != 0) return false;
    NpjTableHandle handle = nullptr;
    bool ok = CDBNodePropertyWriteOpen(&handle, path.c_str());
    if (ok) {
        for (const auto& node : plant.nodes) {
            planbase::CNodePropertyDB row;
            row.My = node.name;
            row.IPAdr = static_cast<planbase::LONG>(ipOf(node.address));
            row.PLCType = node.type;
            ok = ok && CDBNodePropertyRecordWrite(handle, &row);
        }
        // The close stands before `&& ok` so that it also runs after a failed row; the other way
        // round the handle would stay open.
        ok = CDBNodePropertyClose(handle) && ok;
    }
    // The same handle variable serves the second table, which is opened only once the node table
    // has been closed.
    ok = ok && CDBActionWriteOpen(&handle, path.c_str());
    if (ok) {
        planbase::CActionDB row;
        row.ActionName = kActionName;
        row.AttachmentObject = kReportProgId;
        row.ActionNo = kFirstActionAddress;
        row.Parameter = parameter;
        ok = CDBActionRecordWrite(handle, &row);
        ok = CDBActionClose(handle) && ok;
    }
    if (!ok) error = "the project " + path.string() + " cannot be written";
    return ok;
}

}  // namespace

bool addValueArea(const spreadsheet::Worksheet& sheet, const std::string& cells, const std::string& name,
                  const std::map<std::string, std::string>& properties) {
    std::map<std::string, std::string> all{{"HeaderTimeStamp", "0"}, {"EndTimeStamp", "0"}, {"CellClear", "0"},
                                           {"WriteMethod", "1"},      {"ItemNameUse", "0"},  {"WritePattern", "0"}};
    // The caller's values go over the defaults: a WriteMethod passed in replaces the "1" above,
    // and a key without a default is added.
    for (const auto& [key, value] : properties) all[key] = value;
    outside::rangeselect::PropertySet set = outside::rangeselect::PropertySet::initial();
    for (const auto& [key, value] : all) set.set(*outside::rangeselect::findProperty(key), value);
    auto range = sheet.range(cells);
    return range.ok() && spreadsheet::addActionArea(sheet, range.value(), name, set.pack()).ok();
}

// The wider signed result keeps every 32-bit answer apart from the -1 of a failed connection: an
// answer of 0xFFFFFFFF comes back as 4294967295. The port map is read anew on each call, so the
// ports are those of the node program now running.
int64_t nodeWritesToPc(const fs::path& portMap, const std::string& node, const std::string& pc,
                       uint16_t actionAddress, const std::string& text) {
    nd::NodeDirectory directory;
    std::string error;
    if (!directory.loadPortMap(portMap, error)) return -1;
    nd::NodeClient client;
    if (client.connect(directory, node) != nd::NodeStatus::Ok) return -1;
    uint32_t answer = 0;
    if (client.writeToPc(pc, {tolapi::kActionDevCode, actionAddress}, text, answer) != nd::NodeStatus::Ok)
        return -1;
    return answer;
}

fs::path reportRoadFolder() {
    return platform::systemHome() / "demo-report";
}

int runReportRoad(DemoClient& client, const nd::PlantConfig& plant, const fs::path& portMap) {
    const nd::NodeConfig* press = nullptr;
    const nd::NodeConfig* pc = nullptr;
    for (const auto& node : plant.nodes) {
        if (node.name == kPressName) press = &node;
        // The first PC of the plant file is taken; later ones are ignored.
        if (pc == nullptr && tolapi::IsWindowsPC(static_cast<platform::WORD>(node.type))) pc = &node;
    }
    if (press == nullptr || pc == nullptr)
        return fail(std::string("the report road needs the plant's ") + kPressName + " and a PC node");
    const fs::path folder = reportRoadFolder();
    const fs::path reports = folder / "reports";
    std::error_code ec;
    fs::create_directories(reports, ec);
    const fs::path templatePath = folder / "DemoTemplate.xls";
    std::string error;
    // An existing template is left as it is, so changes made to it by hand survive. After a change
    // to makeTemplate the old file must be deleted for the change to show.
    if (!fs::exists(templatePath)) {
        std::printf("Report road: making the template %s\n", templatePath.c_str());
        if (!makeTemplate(templatePath, error)) return fail(error);
    }
    const fs::path project = folder / "demo.npj";
    // With the system home /h this gives
    // "/h/demo-report/DemoTemplate.xls,/h/demo-report/reports,DemoReport.xls,0,REPORT1".
    const std::string parameter =
        templatePath.string() + "," + reports.string() + "," + kReportBookName + ",0," + kActionName;
    if (!writeProject(project, plant, parameter, error)) return fail(error);
    if (int code = client.LoadNetworkProject(project.c_str(), 0, 1))
        return fail("the server cannot load " + project.string(), code);
    std::printf("Report road: project %s loaded, action %s (%s)\n", project.c_str(), kActionName, kReportProgId);

    // Both nodes are given by their addresses from the plant file, not by their names.
    const int64_t answer = nodeWritesToPc(portMap, press->address, pc->address, kFirstActionAddress, "VALUES");
    if (answer != 0) return fail(std::string(kPressName) + " wrote VALUES to " + kActionName + ", answer",
                                 static_cast<int>(answer));
    std::printf("Report road: %s wrote \"VALUES\" to %s on %s: the workbook is %s\n", kPressName,
                kActionName, pc->name.c_str(), (reports / kReportBookName).c_str());
    if (const char* pdf = std::getenv("CORVANE_PRINT_TO_PDF"); pdf != nullptr && *pdf != '\0') {
        // Taken before the print command, and from the clock that file times use, so the loop
        // below can tell this run's PDF files from older ones in the same folder.
        const fs::file_time_type printStart = fs::file_time_type::clock::now();
        const int64_t printed = nodeWritesToPc(portMap, press->address, pc->address, kFirstActionAddress, "#Print Book");
        if (printed != 0) return fail("printing the workbook, answer", static_cast<int>(printed));
        // With `ec` a folder that cannot be opened gives an empty loop instead of an exception;
        // the road then still ends with 0, only without listing files.
        for (const auto& entry : fs::directory_iterator(pdf, ec))
            if (entry.path().extension() == ".pdf" && entry.last_write_time(ec) >= printStart)
                std::printf("Report road: printed %s\n", entry.path().c_str());
    }
    return 0;
}

}  // namespace demo
