// The report action object: its members, the parameter text and the runtime command panel.
#include "report/action_content.h"

#include "report/easy_functions.h"
#include "report/error_model.h"
#include "report/panel_library.h"
#include "report/routines.h"

#include <algorithm>
#include <mutex>

namespace report {
namespace {

constexpr const char* kContentSubfolder = "Content/TolExRpt/";
constexpr const char* kShowCommand = "#Show";

struct FactoryHolder {
    std::mutex mutex;
    ActionPartsFactory factory;
};

// The holder is a function-local static, so it is built on first use and does not depend on the
// order in which static objects of other source files are set up.
FactoryHolder& factoryHolder() {
    static FactoryHolder holder;
    return holder;
}

// The HRESULT an automation client sees for a report failure: run-time numbers in the
// control-error facility, automation codes as they are.
automation::HRESULT hresultOf(int32_t number) {
    // Failing HRESULTs are negative as 32-bit integers, so a negative number already is such a
    // code and passes unchanged.
    if (number < 0) return number;
    // Error 13, a type mismatch, becomes 0x800A000D. The mask keeps the number within the low 16
    // bits so that it cannot alter the facility bits above.
    return static_cast<automation::HRESULT>(0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFFu));
}

// Runs a member whose failures end it: a failure reaches the host as a raised error. The pending
// error never outlives a member.
automation::HRESULT guarded(automation::Call& call, const std::function<void()>& body) {
    automation::HRESULT hr = automation::S_OK;
    try {
        body();
    } catch (const ReportError& e) {
        // A ReportError brings its own number, so it is caught ahead of the general handler, which
        // has only kErrInvalidCall to give.
        hr = call.raise(kActionProgId, e.what(), hresultOf(e.number()));
    } catch (const std::exception& e) {
        hr = call.raise(kActionProgId, e.what(), hresultOf(kErrInvalidCall));
    }
    ClearPendingError();
    return hr;
}

// ReadAction and WriteAction: (node name, kind, data by reference, count) → 32-bit result.
automation::HRESULT guardedDataCall(
    automation::Call& call,
    const std::function<int32_t(const std::string&, int16_t, automation::Variant&, int16_t)>& member) {
    // The argument positions follow the member table: 0 node, 1 kind, 2 data, 3 count. The data is
    // handed on as the call's own variant, not converted here, because the member decides by kind
    // what to do with it.
    return guarded(call, [&] {
        std::string node;
        int16_t kind = 0, count = 0;
        call.text(0, &node);
        call.i2(1, &kind);
        call.i2(3, &count);
        call.result() = automation::Variant(member(node, kind, call.value(2), count));
    });
}

}  // namespace

// Returns the factory that was in place, so that a caller can put it back later. The exchange
// happens under the lock, so two threads cannot mix their factories.
ActionPartsFactory setActionPartsFactory(ActionPartsFactory factory) {
    std::lock_guard lock(factoryHolder().mutex);
    ActionPartsFactory previous = std::move(factoryHolder().factory);
    factoryHolder().factory = std::move(factory);
    return previous;
}

ActionParts makeActionParts() {
    ActionPartsFactory factory;
    {
        std::lock_guard lock(factoryHolder().mutex);
        // Only the copy is made under the lock. The factory runs after it is released, since a
        // factory that called setActionPartsFactory would otherwise block on the same
        // non-recursive mutex.
        factory = factoryHolder().factory;
    }
    return factory ? factory() : ActionParts{};
}

automation::DispatchPtr makeActionContent() {
    return automation::makeObject<ActionContent>(makeActionParts());
}

ActionContent::ActionContent(ActionParts parts) : m_parts(std::move(parts)) {}

const automation::MemberTable<ActionContent>& ActionContent::memberTable() {
    using automation::Call;
    // Built on the first call and shared by all action objects, which is why each handler receives
    // its object as self. Handlers report failure in two ways: those wrapped in guarded turn a
    // thrown error into a raised one, while others return the HRESULT of a failed conversion
    // directly.
    static const auto table =
        automation::MemberTable<ActionContent>(kActionProgId)
            .put("Parameter",
                 [](ActionContent& self, Call& call) {
                     return guarded(call, [&] {
                         std::string text;
                         if (call.putValue().toText(&text) < 0)
                             throw ReportError(13, "Type mismatch");
                         self.Parameter(text);
                     });
                 })
            .get("DefaultAppKind",
                 [](ActionContent& self, Call& call) {
                     call.result() = automation::Variant(self.DefaultAppKind());
                     return automation::S_OK;
                 })
            .method("InitAction", {"hWyrCtrl", "ActionName"},
                    [](ActionContent& self, Call& call) {
                        int32_t control = 0;
                        std::string name;
                        // The conversion of the control handle is not checked because InitAction
                        // ignores that argument. A name that cannot be read as text ends the call.
                        call.i4(0, &control);
                        if (automation::HRESULT hr = call.text(1, &name); hr < 0) return hr;
                        call.result() = automation::Variant(self.InitAction(control, name));
                        return automation::S_OK;
                    })
            .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                    [](ActionContent& self, Call& call) {
                        return guardedDataCall(call, [&](const std::string& node, int16_t kind,
                                                         automation::Variant& data, int16_t count) {
                            return self.ReadAction(node, kind, data, count);
                        });
                    })
            .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                    [](ActionContent& self, Call& call) {
                        return guardedDataCall(call, [&](const std::string& node, int16_t kind,
                                                         automation::Variant& data, int16_t count) {
                            return self.WriteAction(node, kind, data, count);
                        });
                    })
            .method("ShowAction", {},
                    [](ActionContent& self, Call& call) {
                        return guarded(call, [&] {
                            call.result() = automation::Variant(self.ShowAction());
                        });
                    })
            .method("DeleteAction", {}, [](ActionContent& self, Call&) {
                self.DeleteAction();
                return automation::S_OK;
            })
            .method("ParameterSheet", {"sinParameter", "soutParameter"},
                    [](ActionContent& self, Call& call) {
                        return guarded(call, [&] {
                            std::string in, out;
                            if (call.text(0, &in) < 0) throw ReportError(13, "Type mismatch");
                            call.result() = automation::Variant(self.ParameterSheet(in, out));
                        });
                    })
            .method("ParameterSheet2", {"sinParameter", "soutParameter", "sinActionSheetName"},
                    [](ActionContent& self, Call& call) {
                        std::string in, name, out;
                        if (automation::HRESULT hr = call.text(0, &in); hr < 0) return hr;
                        if (automation::HRESULT hr = call.text(2, &name); hr < 0) return hr;
                        const int32_t result = self.ParameterSheet2(in, out, name);
                        // The member's output text goes back to the caller through the second
                        // argument, next to the numeric result. Neither is set when one of the two
                        // input conversions fails.
                        call.value(1) = automation::Variant(out);
                        call.result() = automation::Variant(result);
                        return automation::S_OK;
                    });
    return table;
}

// Makes this object's name the current action name. Members call it first, because several actions
// can run on one thread and the last one to enter has left its own name there.
void ActionContent::enter() const { SetCurrentActionName(m_actionName); }

void ActionContent::Parameter(const std::string& text) {
    enter();
    UnpackParameter(text);
}

// The text holds four fields in a fixed order: template book, output folder, output file name and
// the start-visible flag. What follows belongs to the settings part, which goes on reading from
// the same reader.
void ActionContent::UnpackParameter(const std::string& text) {
    ClearLatchedError();
    const uint32_t reader = easy::CSVToStart(text);
    std::string* fields[] = {&m_strTemplateBook, &m_strOutputFolder, &m_strOutputFileName,
                             &m_strStartVisible};
    // Counts the fields actually read. A text that ends early replaces only the fields it holds;
    // the remaining members keep their former values, and the settings part is not asked to read.
    size_t read = 0;
    for (std::string* field : fields) {
        std::string value;
        if (!ReadCsvField(reader, &value)) break;
        *field = std::move(value);
        ++read;
    }
    if (read == std::size(fields)) requireObject(m_parts.settings.get())->ReadParameterFields(reader);
    // Ends the reader only after the settings part has finished with it. The code this returns is
    // latched first, so that the ShowPendingError call after it can take it into account.
    LatchError(easy::CSVToEnd(reader));
    ShowPendingError();
}

void ActionContent::FindContentFolder() {
    // A folder once found is kept. When the lookup fails the member stays empty, so a later call
    // tries again.
    if (!m_strContentFolder.empty()) return;
    std::string folder;
    if (easy::GetCorvaneDir(&folder) != 0 || folder.empty()) return;
    // With "/opt/corvane" the result is "/opt/corvane/Content/TolExRpt/"; a folder that already
    // ends in a slash does not get a second one.
    if (folder.back() != '/') folder += '/';
    m_strContentFolder = folder + kContentSubfolder;
}

int32_t ActionContent::InitAction(int32_t /*hWyrCtrl*/, const std::string& actionName) {
    // Stored before enter, which publishes this member as the current name.
    m_actionName = actionName;
    enter();
    // A failure to load the panel library ends the start at once. The work after it goes through
    // runStep, so one failing step does not keep the next from running.
    if (!LoadPanelLibrary(m_hPanelLibrary)) return kInitFailed;
    runStep([&] { FindContentFolder(); });
    runStep([&] { AddTemplateExtension(m_strTemplateBook); });
    // Comes after the two steps above because Init takes their results: the content folder and the
    // template name with its extension.
    runStep([&] {
        requireObject(m_parts.outBook.get())
            ->Init(m_strOutputFolder, m_strOutputFileName, m_strTemplateBook, m_strContentFolder);
    });
    // Starts as true so that a failing settings query leads to the defaults rather than to a panel
    // built from settings that could not be read.
    bool noSettings = true;
    runStep([&] { noSettings = requireObject(m_parts.settings.get())->GetNoSettings(); });
    if (noSettings) {
        runStep([&] { requireObject(m_parts.settings.get())->SetDefaults(); });
    } else {
        BuildPanel(actionName);
    }
    CatchError(kInitCode, kLogError, kInitMessage);
    runStep([] { WriteLog(kLogInfo, "Init Action success!"); });
    ClearPendingError();
    return 0;
}

void ActionContent::BuildPanel(const std::string& actionName) {
    ITemporaryData* settings = m_parts.settings.get();
    PanelLibrary panel(m_hPanelLibrary);
    runStep([] { ShowPendingError(); });
    runStep([&] { m_hPanel = panel.MakeRuntimeDialog(actionName); });
    runStep([&] {
        requireObject(settings);
        panel.SetRuntimeDialogPanelPosition(m_hPanel, settings->GetPanelX(), settings->GetPanelY());
    });
    // The panel holds at most 10 x 7 buttons; a stored size outside that is brought within it.
    int32_t columns = 1, rows = 1;
    // Columns and rows start at 1, so if the settings cannot be read the loops below still have a
    // valid 1 x 1 range. A stored 12 x 0 is brought to 10 x 1, and the loops use the same limited
    // numbers as the panel.
    runStep([&] {
        requireObject(settings);
        columns = std::clamp(settings->GetColumnCount(), 1, kMaxPanelColumns);
        rows = std::clamp(settings->GetRowCount(), 1, kMaxPanelRows);
        panel.SetRuntimeDialogBunttonNum(m_hPanel, columns, rows);
    });
    // Goes row by row from the zero-based position 0, 0. Each button is a step of its own, so one
    // that fails does not cost the panel the others.
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x)
            runStep([&] { requireObject(settings)->SendButtonToPanel(panel, m_hPanel, x, y); });
    }
    runStep([&] { panel.CreateRuntimeDialog(m_hPanel); });
    runStep([&] {
        if (requireObject(settings)->GetUsePanel())
            panel.ShowRuntimeDialog(m_hPanel);
        else
            panel.HideRuntimeDialog(m_hPanel);
    });
    // Only the exact text "1" counts as visible. The show request takes the same command path as
    // text from WriteAction, with an empty node name.
    if (m_strStartVisible == "1")
        runStep([&] { requireObject(m_parts.outBook.get())->Cmd_ActionGo(kShowCommand, ""); });
}

// Only text is accepted as a command. Another kind is logged and comes back as the result code
// kKindNotSupported, whereas data that cannot be turned into text throws, and guarded raises that
// to the host.
int32_t ActionContent::WriteAction(const std::string& nodeName, int16_t kind,
                                   const automation::Variant& data, int16_t /*count*/) {
    enter();
    int32_t result = 0;
    if (kind == kTextKind) {
        std::string text;
        if (data.deref().toText(&text) < 0) throw ReportError(13, "Type mismatch");
        // Cut before both uses, so the log shows exactly the text that is run.
        CutAtNul(text);
        WriteLog(kLogMemberStart, "Write Action Start : " + text);
        result = requireObject(m_parts.outBook.get())->Cmd_ActionGo(text, nodeName);
        enter();  // the command may have run another action's member on this thread
    } else {
        WriteLog(kLogMemberStart, "Write Action Start");
        LogErrorCode(kKindNotSupported);
        result = kKindNotSupported;
    }
    WriteLog(kLogMemberEnd, "Write Action End");
    return result;
}

// Reading is accepted but gives nothing back: the data variant is left untouched and the result is
// 0.
int32_t ActionContent::ReadAction(const std::string& /*nodeName*/, int16_t /*kind*/,
                                  automation::Variant& /*data*/, int16_t /*count*/) {
    enter();
    WriteLog(kLogMemberStart, "Read Action Start");
    WriteLog(kLogMemberEnd, "Read Action End");
    return 0;
}

int32_t ActionContent::ShowAction() {
    enter();
    WriteLog(kLogMemberStart, "Show Action Start");
    // A zero handle means there is no panel, as after a start without settings. The call still
    // succeeds and is logged.
    if (m_hPanel != 0) PanelLibrary(m_hPanelLibrary).ShowAction(m_hPanel);
    WriteLog(kLogMemberEnd, "Show Action End");
    return 0;
}

// Takes the action down from the inside out: the output book is let go before Excel is shut down,
// then the node reader and the panel. Each part has its own step, so a failure in one does not
// leave the later ones standing.
void ActionContent::DeleteAction() {
    enter();
    runStep([&] { requireObject(m_parts.outBook.get())->DeleteObject(); });
    runStep([&] { requireObject(m_parts.excelApp.get())->ShutDownExcel(); });
    runStep([&] { requireObject(m_parts.nodeReader.get())->DeleteObject(); });
    if (m_hPanel != 0) {
        runStep([&] { PanelLibrary(m_hPanelLibrary).EndRuntimeDialog(m_hPanel); });
        // Cleared even if ending the panel failed, so a later ShowAction or a second DeleteAction
        // does not use the old handle.
        m_hPanel = 0;
    }
    runStep([] { WriteLog(kLogInfo, "Delete Action End"); });
    ClearPendingError();
}

}  // namespace report
