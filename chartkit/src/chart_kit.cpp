// CChartKit: the view framework's plug-in slots, view file groups, destroy questions, database,
// polling and surface operations, and the ready-made factories.
#include "chartkit/chart_kit.h"

#include "chartkit/common_helpers.h"
#include "chartkit/dlg_method_setting.h"
#include "chartkit/graph_frame.h"
#include "chartkit/one_time_read.h"
#include "chartkit/strings.h"
#include "chartkit/system_error_codes.h"

#include "launcher_calls.h"

#include "tallyscope/view.h"
#include "tolapi/message_boxes.h"
#include "toleasy/toleasy.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

namespace chartkit {
namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// Counts the terminator: OnPermancence carries at most 260 characters of the name.
constexpr size_t kExportNameSize = 261;

// A local static is made on first use, so a factory can be installed even while other static
// objects are still being initialised.
GraphFrameFactory& frameFactory() {
    static GraphFrameFactory factory;
    return factory;
}

MethodSettingHook& methodSettingHook() {
    static MethodSettingHook hook;
    return hook;
}

int Ask(platform::UINT id, platform::UINT flags, const std::vector<platform::TextArg>& args = {}) {
    return tolapi::showStringBox(chartkitStrings(), id, args, flags | platform::MB_TOPMOST);
}

std::string ErrorText(DWORD code) {
    char text[512] = {};
    EasyLoadErrorMessage(static_cast<int32_t>(code), text, sizeof(text));
    return text;
}

// Case-insensitive (ASCII letters) comparison of whole UTF-8 texts: bytes of multibyte
// characters compare as they are, so a character never matches a part of another.
bool SamePath(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto ca = static_cast<unsigned char>(*a);
        const auto cb = static_cast<unsigned char>(*b);
        if (ca < 0x80 && cb < 0x80) {
            if (std::tolower(ca) != std::tolower(cb)) return false;
        } else if (ca != cb) {
            return false;
        }
        // Both bytes matched, so a zero here ends both texts at once; a text that is only the
        // beginning of the other has already failed above.
        if (ca == 0) return true;
    }
}

}  // namespace

// Takes effect for views attached afterwards, as OnAttach2 asks for the factory once. An empty
// factory brings CreateGraphFrame back.
void SetGraphFrameFactory(GraphFrameFactory factory) {
    frameFactory() = std::move(factory);
}

// Looked up on each round of EditDBSettting; an empty hook means RunDefaultMethodSetting.
void SetMethodSettingHook(MethodSettingHook hook) {
    methodSettingHook() = std::move(hook);
}

CChartKit::CChartKit() {
    // The error_code form does not throw for a missing working directory; the folder is then
    // empty. %TSNAME is stored as it stands, not replaced here.
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    m_exportFileName = folder + "/%TSNAME.csv";
}

CChartKit::~CChartKit() {
    // The frame goes before the display, which was attached to the frame's graph area. After
    // OnDestroyTallyScope there is no frame left and only the display remains to be deleted.
    if (m_frame) m_frame->Destroy();
    m_frame.reset();
    delete m_display;
}

// The framework owns the display from here on and deletes the one it replaces. Setting the same
// pointer again must not delete it, hence the comparison.
void CChartKit::SetGraphDisplay(CGraphDisplay* display) {
    if (display != m_display) delete m_display;
    m_display = display;
}

std::string CChartKit::GetProgramTitle() const {
    const STallyScope* view = GetTallyScope();
    if (view == nullptr) return {};
    // The field may be filled to its last byte without a terminator, so the length is bounded by
    // its size.
    return std::string(view->head.Title, strnlen(view->head.Title, sizeof(view->head.Title)));
}

// An empty name also steers other methods: closing then asks for a new file, and the title shows
// the program alone.
std::string CChartKit::GetTallyScopeFileName() const {
    const STallyScope* view = GetTallyScope();
    if (view == nullptr) return {};
    return std::string(view->path, strnlen(view->path, sizeof(view->path)));
}

// ---- view file

DWORD CChartKit::OnPermancence(CPermancence* archive) {
    // The archive reads and writes through one fixed buffer. It is filled with the present name
    // first, so a load that stops before this field puts that name back.
    char exportName[kExportNameSize] = {};
    std::strncpy(exportName, m_exportFileName.c_str(), sizeof(exportName) - 1);
    std::string defaultName;
    {
        std::error_code ec;
        defaultName = std::filesystem::current_path(ec).string() + "/%TSNAME.csv";
    }
    SPermancenceGroup group;
    // The same calls save and load, so their order is the file's order. The binary form stores
    // just the first character of a key, which must therefore differ between the fields of a
    // group.
    DWORD r = archive->BeginGroup(&group, 0, "1Framework");
    if (r == 0)
        r = archive->TextField("2DataBase", m_databasePath, "",
                               static_cast<int>(kDatabasePathSize));
    if (r == 0)
        r = archive->TextField("3ExportFileName", exportName, defaultName.c_str(),
                               static_cast<int>(sizeof(exportName)));
    if (r == 0) r = archive->DWordField("4ExportStartTime", &m_exportStartTime, 0);
    // The export end time, under the key its first version gave it.
    if (r == 0) r = archive->DWordField("5ExportStartTime", &m_exportEndTime, 0);
    if (r == 0) r = archive->DWordField("6ExportDevStatus", &m_exportDevStatus,
                                        kExportDevStatusDefault);
    if (r == 0) r = archive->WordField("7ExportRadHeader", &m_exportHeader, 0);
    if (r == 0) r = archive->ByteField("8ExportInit", &m_exportInitial, 0);
    // The group is closed even after a failed field; the first error is the one returned.
    const DWORD end = archive->EndGroup();
    if (r == 0) r = end;
    if (!archive->IsSaving()) m_exportFileName = exportName;
    // The display's data follow the framework's group, and are left out once an error has
    // occurred.
    if (r == 0 && m_display != nullptr) r = m_display->OnPermancence(archive);
    return r;
}

DWORD CChartKit::OnPermancence1(CPermancence* archive) {
    // If the frame gives no rectangle, the last known one is saved.
    if (archive->IsSaving() && m_frame) {
        RECT rect{};
        if (m_frame->GetFrameRect(rect)) m_frameRect = rect;
    }
    WORD top = static_cast<WORD>(m_frameRect.top);
    WORD left = static_cast<WORD>(m_frameRect.left);
    WORD bottom = static_cast<WORD>(m_frameRect.bottom);
    WORD right = static_cast<WORD>(m_frameRect.right);
    SPermancenceGroup frame;
    if (DWORD r = archive->BeginGroup(&frame, 0, "9FrameDialog")) return r;
    if (DWORD r = archive->WordField("AFrameTop", &top, 0)) return r;
    if (DWORD r = archive->WordField("BFrameLeft", &left, 0)) return r;
    if (DWORD r = archive->WordField("CFrameBottom", &bottom, 0)) return r;
    if (DWORD r = archive->WordField("DFrameRight", &right, 0)) return r;
    archive->EndGroup();
    if (!archive->IsSaving()) {
        // Only the low 16 bits come back; the high bits stay as they were.
        auto low = [](int32_t& value, WORD word) {
            value = static_cast<int32_t>((static_cast<uint32_t>(value) & 0xFFFF0000u) | word);
        };
        low(m_frameRect.top, top);
        low(m_frameRect.left, left);
        low(m_frameRect.bottom, bottom);
        low(m_frameRect.right, right);
    }
    BYTE withTimeBar = m_withTimeBar ? 1 : 0;
    // The default for views without this field: the time bar is on when a database is named. On
    // loading, OnPermancence must therefore have filled m_databasePath before.
    const BYTE withDefault = m_databasePath[0] != '\0' ? 1 : 0;
    SPermancenceGroup second;
    if (DWORD r = archive->BeginGroup(&second, 0, "EFrameDialog2")) return r;
    if (DWORD r = archive->ByteField("FWithTimeBar", &withTimeBar, withDefault)) return r;
    if (DWORD r = archive->EndGroup()) return r;
    if (!archive->IsSaving()) m_withTimeBar = withTimeBar != 0;
    return 0;
}

// ---- lifecycle

DWORD CChartKit::OnAttach2(STallyScope* view, platform::HWND parent, bool newView) {
    m_view = view;
    // A calculator or source of another class becomes null here, so the methods below test both
    // before use.
    m_calculator = dynamic_cast<CGraphCalculator*>(view->calculator);
    m_source = dynamic_cast<CDataSource*>(view->source);
    // A display that links the time bar itself gets no server connections made here.
    if (m_display == nullptr || !m_display->IsLinkTimeBar()) {
        for (CDSHndle& screen : m_screens) screen.server = CreateTollanHandle();
    }
    if (m_source != nullptr) m_source->GetTable().RemoveOtherField();
    // Only a new view reads its data at once. Results 0 and 1 pass silently; another code is shown
    // to the user, but attaching goes on.
    if (newView && m_source != nullptr) {
        const DWORD r = m_source->OneTimeRead(&m_screens[0], true);
        if (r != 0 && r != 1) {
            tolapi::ResErrorBox(chartkitStrings(), kMessageReadFailed, static_cast<int>(r),
                                ErrorText(r));
        }
    }
    // The graph frame window, unless a host or test installed its own factory.
    m_frame = frameFactory() ? frameFactory()(*this, parent) : CreateGraphFrame(*this, parent);
    // The frame must exist by now, because the display attaches to its graph area, and the graph
    // is shown only once that has worked. An error returns before the title is set and the
    // launcher is told.
    if (m_display != nullptr) {
        if (DWORD r = m_display->OnAttach(view, m_frame ? m_frame->GetGraphArea() : 0)) return r;
    }
    if (m_frame) m_frame->ShowGraph();
    if (m_display != nullptr) {
        m_display->SetTimeBarHandle(ServerPointer(m_screens[0].timeBar),
                                    ServerPointer(m_screens[1].timeBar));
    }
    SetViewTitle();
    LauncherActiveTallyScope(view);
    return 0;
}

DWORD CChartKit::CreateMainTimeBar(platform::HWND window) {
    // Access is withdrawn before the attempt and granted again only on success, so a failed
    // creation does not leave the former state standing. ChangeDB goes the same way.
    DBAccessNG();
    const DWORD r = m_screens[0].Create(*this, window, kMessageTimeBarNotice, 0, kTitleStandard);
    if (r == 0) DBAccessOk();
    return r;
}

// False keeps the view open. The polling message only informs and does not stop the closing.
// Answering No to saving drops the changes and leaves the decision to the display.
bool CChartKit::OnIsDestroyTallyScope() {
    if (m_databaseAccess && m_screens[0].timeBar != 0) {
        uint32_t status = 0;
        if (EasyGetTimeBarPollingStatus(m_screens[0].timeBar, &status) == 0 &&
            (status == 1 || status == 2)) {
            Ask(kMessagePolling, platform::MB_OK | platform::MB_ICONINFORMATION);
        }
    }
    if (m_modified) {
        const platform::UINT question = platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION;
        const int answer = Ask(kQuestionSave, question);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            // A view without a file has nothing to replace, so the second question is skipped and
            // a name asked for.
            if (GetTallyScopeFileName().empty()) return SaveViewAs();
            const int replace = Ask(kQuestionReplace, question);
            if (replace == IDCANCEL) return false;
            if (replace == IDNO) return SaveViewAs();
            // A save that failed keeps the view open rather than dropping the changes.
            if (TallyScopeSave(GetTallyScopeFileName().c_str()) != 0) return false;
        }
    }
    return m_display != nullptr ? m_display->OnIsDestroyTallyScope() : true;
}

void CChartKit::OnDestroyTallyScope() {
    // The screens are released first, then the display is told while the frame's window still
    // exists, and the frame goes last.
    for (CDSHndle& screen : m_screens) screen.Release();
    if (m_display != nullptr) m_display->OnDestroyTallyScope();
    if (m_frame) m_frame->Destroy();
    m_frame.reset();
}

void CChartKit::OnDestroyTallyScopeReady() {
    if (m_display != nullptr) m_display->OnDestroyTallyScopeReady();
}

platform::HWND CChartKit::GetTallyScopeHandle() {
    return m_frame ? m_frame->GetHostWindow() : 0;
}

// ---- database and polling

CDSHndle* CChartKit::DisplayScreenTypeToDSHnale(int screen) {
    // Any number but 1 gives the main screen, so the result is never null.
    return &m_screens[screen == 1 ? 1 : 0];
}

DWORD CChartKit::ChangeDB() {
    DBAccessNG();
    const DWORD r = m_screens[0].Reopen(*this);
    if (r == 0) DBAccessOk();
    return r;
}

DWORD CChartKit::ChangeDB(const char* path) {
    // Null counts as an empty path. The length test comes before anything is changed, so a path
    // that is too long leaves the present database open.
    const char* text = path != nullptr ? path : "";
    // A longer path would be cut into the name of another database.
    if (std::strlen(text) >= kDatabasePathSize) return kErrorPathTooLong;
    // The new path stays in place even when opening it fails; only the access state tells the
    // difference.
    std::strcpy(m_databasePath, text);
    return ChangeDB();
}

// With a database the calculator reads while the time bar stands at the last read position, and
// the bar is moved to now afterwards. Without one the calculator reads directly, and only then
// does its error end the call.
DWORD CChartKit::GoTestPolling() {
    const uint32_t timeBar = m_screens[0].timeBar;
    if (m_databaseAccess) {
        if (int32_t r = EasyTimeBarTestPolling(timeBar)) return static_cast<DWORD>(r);
        if (int32_t r = EasySetTimeBarPositionLastRead(timeBar)) return static_cast<DWORD>(r);
        if (m_calculator != nullptr) m_calculator->OneTimeRead(0, false);
        if (int32_t r = EasySetTimeBarPositionNow(timeBar)) return static_cast<DWORD>(r);
    } else if (m_calculator != nullptr) {
        if (DWORD r = m_calculator->OneTimeRead(0, false)) return r;
    }
    if (m_calculator != nullptr) m_calculator->UpdateData(0);
    return 0;
}

DWORD CChartKit::GoOneTimePolling() {
    const uint32_t timeBar = m_screens[0].timeBar;
    if (int32_t r = EasyTimeBarOneTimePolling(timeBar)) return static_cast<DWORD>(r);
    // Messages already waiting after the poll are handled before the range is asked, and the time
    // bar then goes to the end of that range.
    PumpWaitingMessages();
    int32_t first = 0;
    int32_t last = 0;
    uint32_t files = 0;
    uint32_t records = 0;
    if (int32_t r = EasyGetTimeBarRange(timeBar, &first, &last, &files, &records))
        return static_cast<DWORD>(r);
    if (int32_t r = EasySetTimeBarPositionTime(timeBar, last)) return static_cast<DWORD>(r);
    if (m_calculator != nullptr) {
        if (DWORD r = m_calculator->OneTimeRead(0, false)) return r;
        m_calculator->UpdateData(0);
    }
    return 0;
}

DWORD CChartKit::GoPollingStart() {
    return static_cast<DWORD>(EasyTimeBarPollingStart(m_screens[0].timeBar));
}

DWORD CChartKit::PollingStop() {
    return static_cast<DWORD>(EasyTimeBarPollingStop(m_screens[0].timeBar));
}

DWORD CChartKit::GetPollingStatus(DWORD* status) {
    // Stays 0 if the call fails without writing a value, so the caller's status is always set;
    // status itself may be null.
    uint32_t value = 0;
    const int32_t r = EasyGetTimeBarPollingStatus(m_screens[0].timeBar, &value);
    if (status != nullptr) *status = value;
    return static_cast<DWORD>(r);
}

DWORD CChartKit::GoRecording() {
    return m_screens[0].WriteSurface(*this, 0, kSurfaceLoad);
}

DWORD CChartKit::UpdateAndUnlockSurface(platform::HWND window) {
    // Without an open database there is no surface to write, which counts as success.
    // UnlockCancelSurface does the same, while GoRecording always goes through.
    if (!m_databaseAccess) return 0;
    return m_screens[0].WriteSurface(*this, window, kSurfaceReplace);
}

DWORD CChartKit::UnlockCancelSurface(platform::HWND window) {
    if (!m_databaseAccess) return 0;
    return m_screens[0].WriteSurface(*this, window, kSurfaceUnlock);
}

DWORD CChartKit::UpdateDataRecord(const BYTE* data, DWORD length) {
    uint32_t connection = m_screens[0].server;
    // The screen's own connection is only borrowed. Where it has none, one is made for this call
    // and deleted again, whatever the update returned.
    const bool temporary = connection == 0;
    if (temporary) connection = CreateTollanHandle();
    if (connection == 0) return 9342;
    const int32_t r = EasyUpdateSurfaceM(connection, EasyGetDBHandle(m_screens[0].timeBar), data,
                                         length, 0, kSurfaceDeleteRecords);
    if (temporary) DeleteTollanHandle(connection);
    return static_cast<DWORD>(r);
}

DWORD CChartKit::DevSpecToField(const tolapi::CDevSpecification* device, CGDBField& field,
                                WORD& kind) {
    // KindPackToAppKind fills in both the kind and the number of values, which AddNewDeviceData
    // needs at the end. The device's name serves as item name and as device name. The first error
    // stops the chain, so the field may be left half filled.
    uint32_t count = 0;
    KindPackToAppKind(device, &kind, &count, 0xFFFF);
    char node[64] = {};
    char name[256] = {};
    if (int32_t r = DevSpecToDeviceName(device, node, sizeof(node), name, sizeof(name)))
        return static_cast<DWORD>(r);
    DWORD r = field.AddFieldProprety(kPropItemName, name);
    if (r == 0) r = field.AddFieldProprety(kPropNodeName, node);
    if (r == 0) r = field.AddFieldProprety(kPropDeviceName, name);
    if (r == 0) r = field.AddNewDeviceData(kind, static_cast<WORD>(count), nullptr);
    return r;
}

DWORD CChartKit::SetRecordingDevice(const tolapi::CDevSpecification* device) {
    CGDBField field(kFieldTypeItem, 0);
    WORD kind = 0;
    if (DWORD r = DevSpecToField(device, field, kind)) return r;
    // The device has been checked by now, so a bad one gives an error even without a source, while
    // a good one then gives 0 with nothing recorded.
    if (m_source == nullptr) return 0;
    m_source->GetTable().SetDataSource(m_source);
    return m_source->GetTable().DataSourceMarge(&field, 0);
}

DWORD CChartKit::CheckRecordingDevice(const tolapi::CDevSpecification* device) {
    // Builds the field the way SetRecordingDevice does, so that FindField compares like with like.
    // A device that cannot be converted counts as not recorded.
    CGDBField field(kFieldTypeItem, 0);
    WORD kind = 0;
    if (DevSpecToField(device, field, kind) != 0 || m_source == nullptr) return 0;
    return m_source->GetTable().FindField(&field, 0) != nullptr ? 1 : 0;
}

// 0 means a database is there, 1 that there is none. Without a frame nobody can be asked, so a
// path that is set is enough.
DWORD CChartKit::DecisionDB() {
    if (!m_frame) return m_databasePath[0] != '\0' ? 0 : 1;
    return m_frame->EnsureDatabase() ? 0 : 1;
}

// Returns 0 with path filled only if the user agreed and chose a file. m_databasePath is not
// touched; switching over is up to the caller. messageId is used only when no database is named
// yet.
DWORD CChartKit::DecisionDB(std::string& path, platform::UINT messageId) {
    const std::filesystem::path current(m_databasePath);
    int answer;
    if (m_databasePath[0] != '\0') {
        answer = Ask(kMessageOpenFailed, platform::MB_YESNO, {platform::TextArg(m_databasePath)});
    } else {
        answer = Ask(messageId != 0 ? messageId : kQuestionNewDatabase,
                     platform::MB_YESNO | platform::MB_ICONINFORMATION);
    }
    if (answer != IDYES) return 1;
    SFileDialogRequest request;
    request.filter = chartkitStrings().text(kFilterDatabase);
    request.defaultExtension = "#DB";
    // The dialog starts from the present database: "/data/run.#DB" proposes the folder "/data" and
    // the name "run.#DB".
    request.folder = current.parent_path().string();
    request.fileName = current.filename().string();
    std::string chosen;
    if (!ShowSaveFileDialog(request, chosen)) return 1;
    path = chosen;
    return 0;
}

// False means the settings came from the given database, true that they are the program's defaults
// because that file is missing or no path was given.
bool CChartKit::LoadDBSetting(const char* path, CGatheringProperty& settings, bool* locked) {
    std::error_code ec;
    if (path != nullptr && path[0] != '\0' && std::filesystem::exists(path, ec)) {
        settings.LoadPermancenc(path, locked, false);
        return false;
    }
    std::string library;
    if (const STallyScope* view = GetTallyScope())
        library.assign(view->head.DLLName, strnlen(view->head.DLLName, sizeof(view->head.DLLName)));
    // A view of "Counter.dll" takes its defaults from "TallyScope/Counter.#DB" below the program
    // directory, whose text must end in a separator.
    const std::string stem = std::filesystem::path(library).stem().string();
    const std::string defaults = std::string(GetExeDirectory()) + "TallyScope/" + stem + ".#DB";
    settings.LoadPermancenc(defaults.c_str(), locked, false);
    return true;
}

bool CChartKit::EditDBSettting(const char* path) {
    std::string name = m_databasePath;
    int end;
    // An end of -1 runs the dialog again with settings freshly loaded. The name lives outside the
    // loop, so a name changed in one round is carried into the next.
    do {
        CGatheringProperty settings;
        bool locked = false;
        LoadDBSetting(path, settings, &locked);
        end = methodSettingHook() ? methodSettingHook()(name, settings, 1)
                                  : RunDefaultMethodSetting(name, settings, 1);
    } while (end == -1);
    if (end != IDOK) return false;
    SetModify();
    // The same database, already open, needs no reopening; letter case makes no difference. If
    // access is missing, even the same path is opened again.
    if (m_databaseAccess && SamePath(name.c_str(), m_databasePath)) return true;
    DWORD r = ChangeDB(name.c_str());
    if (r != 0) {
        tolapi::ResErrorBox(chartkitStrings(), kMessageSaveFileAccess, name);
        return false;
    }
    return true;
}

DWORD CChartKit::DataEdit() {
    if (m_source == nullptr) return 1;
    const DWORD r = m_source->OnShowSourceWindow(1);
    // Only a source window that ended with 0 marks the view as changed.
    if (r == 0) SetModify();
    return r;
}

bool CChartKit::SaveViewAs() {
    if (!m_frame) return false;
    DWORD result = 0;
    // Only a view that was written counts as saved.
    return m_frame->SaveViewAs(result) && result == 0;
}

DWORD CChartKit::TallyScopeSave(const char* path) {
    // Without a frame nothing can be written, and the error makes OnIsDestroyTallyScope keep the
    // view open.
    if (!m_frame) return kErrorFileWrite;
    return m_frame->SaveToPath(path != nullptr ? path : "");
}

// Gives "Title [path]" for a saved view and the bare program title otherwise.
std::string CChartKit::GetViewTitle() const {
    const std::string file = GetTallyScopeFileName();
    if (file.empty()) return GetProgramTitle();
    return GetProgramTitle() + " [" + file + "]";
}

void CChartKit::SetViewTitle() {
    if (m_frame) m_frame->SetTitle(GetViewTitle());
}

void CChartKit::ChangeToolWithTimeBar() {
    if (m_frame) m_frame->ChangeToolWithTimeBar();
}

bool CChartKit::IsMajorFunctionStart() const {
    // Both must hold: the launcher's control is locked and no destruction of the view is under
    // way.
    return EasyIsLockedTallyScopeControl() == 1 && m_destroyState == kDestroyIdle;
}

}  // namespace chartkit

extern "C" {

chartkit::CChartKit* tsf_CreateChartKit() {
    // Gives null instead of throwing when the object cannot be allocated, which
    // CreateFrameworkWithDisplay turns into kErrorViewObjectMemory. The caller owns the object.
    return new (std::nothrow) chartkit::CChartKit;
}

chartkit::CGraphCalculator* tsf_CreateGraphCalculatore() {
    // CreateGraphCalculator relies on the null in the same way.
    return new (std::nothrow) chartkit::CGraphCalculator;
}
}
