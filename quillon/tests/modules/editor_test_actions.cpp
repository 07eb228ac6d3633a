// The action modules of the editor's tests, one in-process library with five classes whose
// registration also writes each module's title and access bits:
//   QTestSheet2  "Test Sheet Two"  read/write, ParameterSheet2, data kind 6
//   QTestSheet1  "Test Sheet One"  read/write, ParameterSheet only, data kind 13 (read as 2)
//   QTestError   "Test Error"      read/write, its sheet always returns 9425
//   QTestReader  "Test Reader"     read only, data kind 1
//   QTestWriter  "Test Writer"     write only, data kind 12
// The sheet: with QUILLON_TEST_SHEET = "<result>[:<text>]" it answers at once ("%p" in the text
// stands for the parameter it was given, "%n" for the action name). Otherwise, in a program with a
// QApplication, it is a modal Qt dialog (object name "testActionSheet": a parameter field, OK
// gives 1 and the field's text, Cancel 2); with QUILLON_TEST_SHEET_OPEN it writes that file when
// it opens, and with QUILLON_TEST_SHEET_RELEASE it closes by itself once that file exists, with
// the answer written in it. "%w" in an answer stands for what the editor's provider wizard
// object answers, created from inside the sheet, when asked to delete the sheet named by
// QUILLON_TEST_SHEET_WIZARD: its result, or the code it raised.
#include "tolapi/action_content.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/member_table.h"
#include "automation/module.h"

#include "platform/registry.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace automation;
namespace ac = tolapi::action_content;

constexpr int32_t kErrorResult = 9425;

struct Answer {
    int32_t result = ac::kSheetCancelled;
    std::string text;
};

const char* variable(const char* name);

std::string wizardAnswer() {
    const char* sheet = variable("QUILLON_TEST_SHEET_WIZARD");
    if (sheet == nullptr) return {};
    DispatchPtr object;
    ErrorInfo error;
    if (HRESULT hr = createObject("Quillon.ProviderWizardServer", &object, &error, std::chrono::seconds(5)); FAILED(hr))
        return "create failed " + std::to_string(hr);
    Variant result;
    const HRESULT hr = callMethod(object.get(), "DeleteProviderSheet", {Variant(std::string(sheet))}, &result, &error);
    if (hr == DISP_E_EXCEPTION) return std::to_string(error.code);
    int32_t value = 0;
    return FAILED(hr) || FAILED(result.toI4(&value)) ? "call failed " + std::to_string(hr) : std::to_string(value);
}

std::string substitute(std::string text, const std::string& parameter, const std::string& name) {
    for (size_t at = 0; (at = text.find('%', at)) != std::string::npos;) {
        if (at + 1 >= text.size()) break;
        const char key = text[at + 1];
        const std::string with =
            key == 'p' ? parameter : (key == 'n' ? name : (key == 'w' ? wizardAnswer() : std::string("%")));
        text.replace(at, 2, with);
        at += with.size();
    }
    return text;
}

Answer parseAnswer(const std::string& script, const std::string& parameter, const std::string& name) {
    Answer answer;
    const size_t colon = script.find(':');
    answer.result = static_cast<int32_t>(std::strtol(script.substr(0, colon).c_str(), nullptr, 10));
    if (colon != std::string::npos) answer.text = substitute(script.substr(colon + 1), parameter, name);
    return answer;
}

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The Qt sheet, run modally on the caller's thread.
Answer showSheet(const std::string& parameter, const std::string& name) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("testActionSheet"));
    dialog.setWindowTitle(QStringLiteral("Test Sheet ") + QString::fromStdString(name));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QString::fromStdString(name), &dialog);
    label->setObjectName(QStringLiteral("actionName"));
    auto* field = new QLineEdit(QString::fromStdString(parameter), &dialog);
    field->setObjectName(QStringLiteral("parameter"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    Answer answer;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        answer = {ac::kSheetConfirmed, field->text().toStdString()};
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] {
        answer = {ac::kSheetCancelled, {}};
        dialog.reject();
    });
    QTimer release;
    if (const char* releaseFile = variable("QUILLON_TEST_SHEET_RELEASE")) {
        const std::string path = releaseFile;
        QObject::connect(&release, &QTimer::timeout, &dialog, [&, path] {
            std::ifstream in(path);
            if (!in) return;
            const std::string script{std::istreambuf_iterator<char>(in), {}};
            answer = parseAnswer(script, parameter, name);
            dialog.done(0);
        });
        release.start(20);
    }
    if (const char* openFile = variable("QUILLON_TEST_SHEET_OPEN")) {
        QTimer::singleShot(0, &dialog, [openFile] { std::ofstream(openFile) << "open\n"; });
    }
    dialog.exec();
    return answer;
}

Answer runSheet(const std::string& parameter, const std::string& name) {
    if (const char* script = variable("QUILLON_TEST_SHEET")) return parseAnswer(script, parameter, name);
    if (QApplication::instance() == nullptr) return {ac::kSheetCancelled, {}};
    return showSheet(parameter, name);
}

struct ModuleInfo {
    const char* progId;
    const char* clsid;
    const char* title;
    uint32_t access;
    int16_t kind;
    bool sheet2;
    bool failing;
};

constexpr ModuleInfo kModules[] = {
    {"QTestSheet2.ActionContent", "{3c0f6a10-5b1e-4d7a-9a61-0e2d7c6b1a01}", "Test Sheet Two", 3, 6, true, false},
    {"QTestSheet1.ActionContent", "{3c0f6a10-5b1e-4d7a-9a61-0e2d7c6b1a02}", "Test Sheet One", 3, 13, false, false},
    {"QTestError.ActionContent", "{3c0f6a10-5b1e-4d7a-9a61-0e2d7c6b1a03}", "Test Error", 3, 2, false, true},
    {"QTestReader.ActionContent", "{3c0f6a10-5b1e-4d7a-9a61-0e2d7c6b1a04}", "Test Reader", 1, 1, false, false},
    {"QTestWriter.ActionContent", "{3c0f6a10-5b1e-4d7a-9a61-0e2d7c6b1a05}", "Test Writer", 2, 12, false, false},
};

template <int N>
class TestAction : public DispatchObject<TestAction<N>> {
public:
    static const MemberTable<TestAction>& memberTable() {
        static const MemberTable<TestAction> table = make();
        return table;
    }

private:
    static MemberTable<TestAction> make() {
        constexpr const ModuleInfo& info = kModules[N];
        auto table =
            MemberTable<TestAction>(info.progId)
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        [](TestAction&, Call& call) {
                            std::string in;
                            if (HRESULT hr = call.text(0, &in); FAILED(hr)) return hr;
                            return answer(call, in, "");
                        })
                .put("Parameter", [](TestAction&, Call&) { return S_OK; })
                .get("DefaultAppKind", [](TestAction&, Call& call) {
                    call.result() = Variant(int16_t{kModules[N].kind});
                    return S_OK;
                });
        if (info.sheet2) {
            std::move(table).method("ParameterSheet2", {"sinParameter", "soutParameter", "sinActionSheetName"},
                                    [](TestAction&, Call& call) {
                                        std::string in, name;
                                        if (HRESULT hr = call.text(0, &in); FAILED(hr)) return hr;
                                        if (HRESULT hr = call.text(2, &name); FAILED(hr)) return hr;
                                        return answer(call, in, name);
                                    });
        }
        return table;
    }

    static HRESULT answer(Call& call, const std::string& in, const std::string& name) {
        if (kModules[N].failing) {
            call.result() = Variant(kErrorResult);
            return S_OK;
        }
        const Answer answer = runSheet(in, name);
        call.value(1) = Variant(answer.text);
        call.result() = Variant(answer.result);
        return S_OK;
    }
};

const ModuleClass kClasses[] = {
    {kModules[0].progId, kModules[0].clsid, [] { return makeObject<TestAction<0>>(); }},
    {kModules[1].progId, kModules[1].clsid, [] { return makeObject<TestAction<1>>(); }},
    {kModules[2].progId, kModules[2].clsid, [] { return makeObject<TestAction<2>>(); }},
    {kModules[3].progId, kModules[3].clsid, [] { return makeObject<TestAction<3>>(); }},
    {kModules[4].progId, kModules[4].clsid, [] { return makeObject<TestAction<4>>(); }},
};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

}  // namespace

extern "C" __attribute__((visibility("default"))) int CorvaneAutomationAbi() {
    return automation::kModuleAbiVersion;
}

extern "C" __attribute__((visibility("default"))) automation::HRESULT DllRegisterServer() {
    if (automation::HRESULT hr = automation::registerModuleClasses(kClasses, kClassCount, kClasses); automation::FAILED(hr))
        return hr;
    for (const ModuleInfo& info : kModules) {
        const std::string key = std::string("CLSID\\") + info.clsid;
        platform::regWriteString(platform::HKEY_CLASSES_ROOT, key, ac::kTitleValue, info.title);
        platform::regWriteDword(platform::HKEY_CLASSES_ROOT, key, ac::kAccessValue, info.access);
    }
    return automation::S_OK;
}

extern "C" __attribute__((visibility("default"))) automation::HRESULT DllUnregisterServer() {
    return automation::unregisterModuleClasses(kClasses, kClassCount);
}

extern "C" __attribute__((visibility("default"))) automation::HRESULT DllCreateObject(const char* progId,
                                                                                      automation::IDispatch** out) {
    return automation::createModuleObject(kClasses, kClassCount, progId, out);
}
