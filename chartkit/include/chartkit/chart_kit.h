// CChartKit, the view framework of every graph view: it holds the view's display and frame
// window, saves its settings in the view file, and connects the view to a sampling database of
// the data server through TolEasy's time bar (CDSHndle, one per screen): opening the database,
// current values, polling, writing the field table as the database's surface, and asking for a
// database and its gathering settings. Everything runs on the view's user-interface thread.
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/export.h"
#include "chartkit/gathering_property.h"
#include "chartkit/graph_display.h"
#include "chartkit/tallyscope_object.h"

#include "tolapi/device_access_record.h"

#include <functional>
#include <memory>
#include <string>

namespace chartkit {

class CChartKit;

constexpr platform::UINT kMessageTimeBarNotice = 3024;
constexpr platform::UINT kTitleStandard = 288;  // "(Standard)"
constexpr platform::UINT kTitleComparison = 289;  // "(Comp)"
constexpr size_t kDatabasePathSize = 261;
// Surface operations of the engine.
constexpr DWORD kSurfaceLoad = 0;
constexpr DWORD kSurfaceReplace = 1;
constexpr DWORD kSurfaceUnlock = 2;
constexpr DWORD kSurfaceDeleteRecords = 3;

// A screen handle: the time bar of one screen and the server connection its reads use. TolEasy's
// handles are its 32-bit keys (0: none).
struct CORVANE_CHARTKIT_EXPORT CDSHndle {
    platform::HWND window = 0;  // the time bar's place-holder, receiver of its notices
    platform::UINT message = 0;
    platform::UINT titleId = 0;
    uint32_t server = 0;
    uint32_t timeBar = 0;
    BYTE busy = 0;
    DWORD screen = 0;

    // Makes the time bar on the framework's database in `window` and opens the handle.
    DWORD Create(CChartKit& framework, platform::HWND window, platform::UINT message, DWORD screen,
                 platform::UINT titleId);
    // Titles the time bar and, when the database opened (openError 0), links the server
    // connection and writes the surface; shows the time bar while a database path is set.
    DWORD Open(CChartKit& framework, DWORD openError);
    // Sends the field table (none for an unlock) as the database's surface.
    DWORD WriteSurface(CChartKit& framework, platform::HWND window, DWORD operation);
    // Creates the time bar, or moves it to the framework's (new) database.
    DWORD Reopen(CChartKit& framework);
    void Release();
};

// What the framework needs of its graph frame window (made by SetGraphFrameFactory's factory).
class IGraphFrame {
public:
    virtual ~IGraphFrame() = default;
    // The graph area (control 6002) the display lives in.
    virtual platform::HWND GetGraphArea() = 0;
    // The view's top-level window: the frame's help-pane host.
    virtual platform::HWND GetHostWindow() = 0;
    // Cancels a comparison, fills the graph area with the display's window, shows the frame.
    virtual void ShowGraph() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // The Save as command: false when cancelled; else true with the save's result.
    virtual bool SaveViewAs(DWORD& saveResult) = 0;
    // Saves the view to `path` (the view is then not modified); the save's result.
    virtual DWORD SaveToPath(const std::string& path) = 0;
    // Makes sure a database is set (asks for one and its settings); false when cancelled.
    virtual bool EnsureDatabase() = 0;
    // Updates the time-bar button.
    virtual void ChangeToolWithTimeBar() = 0;
    // The host's rectangle (the desktop's while maximised), with the help pane closed; false
    // when there is none.
    virtual bool GetFrameRect(RECT& rect) = 0;
    // Destroys the frame window and its host.
    virtual void Destroy() = 0;
};

// Makes the frame window of `framework` with `parent`; its initialisation creates the main
// time bar (CChartKit::CreateMainTimeBar). Null when it cannot.
using GraphFrameFactory =
    std::function<std::unique_ptr<IGraphFrame>(CChartKit& framework, platform::HWND parent)>;
CORVANE_CHARTKIT_EXPORT void SetGraphFrameFactory(GraphFrameFactory factory);

// The sampling and saving method dialog inside a modal help-pane host (dialog 25055): `database`
// in and out, the settings shown, and the flag; the host's end code (IDOK, IDCANCEL, or -1 to run
// it again).
using MethodSettingHook =
    std::function<int(std::string& database, CGatheringProperty& settings, int flag)>;
CORVANE_CHARTKIT_EXPORT void SetMethodSettingHook(MethodSettingHook hook);

// A save-style file dialog: filter text (a string-table filter), default extension, start
// folder and name; true with the chosen path.
struct SFileDialogRequest {
    std::string filter;
    std::string defaultExtension;
    std::string folder;
    std::string fileName;
};
using SaveFileDialogHook = std::function<bool(const SFileDialogRequest& request, std::string& path)>;
// An empty hook restores the default (a Qt file dialog when the process has widgets).
CORVANE_CHARTKIT_EXPORT void SetSaveFileDialogHook(SaveFileDialogHook hook);
CORVANE_CHARTKIT_EXPORT bool ShowSaveFileDialog(const SFileDialogRequest& request, std::string& path);

class CORVANE_CHARTKIT_EXPORT CChartKit : public CTallyScopeFramework {
public:
    static constexpr platform::UINT kMessagePolling = 25080;
    static constexpr platform::UINT kQuestionSave = 25078;
    static constexpr platform::UINT kQuestionReplace = 25079;
    static constexpr platform::UINT kMessageSaveFileAccess = 284;
    static constexpr platform::UINT kMessageOpenFailed = 287;
    static constexpr platform::UINT kMessageReadFailed = 291;
    static constexpr platform::UINT kQuestionNewDatabase = 268;
    static constexpr platform::UINT kFilterDatabase = 222;
    static constexpr DWORD kExportDevStatusDefault = 4369;
    static constexpr DWORD kErrorPathTooLong = 9565;

    CChartKit();
    ~CChartKit() override;
    CChartKit(const CChartKit&) = delete;
    CChartKit& operator=(const CChartKit&) = delete;

    // ---- plug-in slots
    DWORD OnPermancence(CPermancence* archive) override;
    DWORD OnPermancence1(CPermancence* archive) override;
    DWORD OnAttach2(STallyScope* view, platform::HWND parent, bool newView) override;
    bool OnIsDestroyTallyScope() override;
    void OnDestroyTallyScope() override;
    void OnDestroyTallyScopeReady() override;
    platform::HWND GetTallyScopeHandle() override;
    bool IsMajorFunctionStarted() override { return false; }
    void SetModify() override { m_modified = true; }

    // ---- display and frame
    // The framework owns the display from now on.
    void SetGraphDisplay(CGraphDisplay* display);
    CGraphDisplay* GetGraphDisplay() const { return m_display; }
    IGraphFrame* GetFrame() const { return m_frame.get(); }
    CDataSource* GetDataSource() const { return m_source; }
    CGraphCalculator* GetCalculator() const { return m_calculator; }
    // The frame's initialisation: the main time bar in `window`; database access follows it.
    DWORD CreateMainTimeBar(platform::HWND window);

    // ---- database and polling
    CDSHndle* DisplayScreenTypeToDSHnale(int screen);
    DWORD ChangeDB();
    // 9565 for a path of 261 bytes or more (nothing changes).
    DWORD ChangeDB(const char* path);
    DWORD GoTestPolling();
    DWORD GoOneTimePolling();
    DWORD GoPollingStart();
    DWORD PollingStop();
    DWORD GetPollingStatus(DWORD* status);
    DWORD GoRecording();
    DWORD UpdateAndUnlockSurface(platform::HWND window);
    DWORD UnlockCancelSurface(platform::HWND window);
    DWORD UpdateDataRecord(const BYTE* data, DWORD length);
    DWORD SetRecordingDevice(const tolapi::CDevSpecification* device);
    DWORD CheckRecordingDevice(const tolapi::CDevSpecification* device);
    static DWORD DevSpecToField(const tolapi::CDevSpecification* device, CGDBField& field,
                                WORD& kind);
    // 0 when a database is set, 1 when the user cancelled.
    DWORD DecisionDB();
    DWORD DecisionDB(std::string& path, platform::UINT messageId);
    bool EditDBSettting(const char* path);
    // True when the view program's default settings were loaded (no file at `path`).
    bool LoadDBSetting(const char* path, CGatheringProperty& settings, bool* locked);
    bool CanComparison() const { return false; }
    DWORD DataEdit();
    bool SaveViewAs();
    DWORD TallyScopeSave(const char* path);
    std::string GetTallyScopeFileName() const;
    void SetViewTitle();
    std::string GetViewTitle() const;
    void ChangeToolWithTimeBar();
    bool IsMajorFunctionStart() const;

    // ---- accessors
    void SetWithTimeBar(bool with) { m_withTimeBar = with; }
    bool GetWithTimeBar() const { return m_withTimeBar; }
    void DBAccessOk() { m_databaseAccess = true; }
    void DBAccessNG() { m_databaseAccess = false; }
    bool IsDBAccessOk() const { return m_databaseAccess; }
    bool IsModified() const { return m_modified; }
    void ClearModify() { m_modified = false; }
    DWORD ReadyRecording() { return 0; }
    const char* GetDatabasePath() const { return m_databasePath; }
    const RECT& GetFrameRectangle() const { return m_frameRect; }
    const std::string& GetExportFileName() const { return m_exportFileName; }
    DWORD GetExportStartTime() const { return m_exportStartTime; }
    DWORD GetExportEndTime() const { return m_exportEndTime; }
    DWORD GetExportDevStatus() const { return m_exportDevStatus; }
    WORD GetExportHeader() const { return m_exportHeader; }
    bool IsExportInitial() const { return m_exportInitial != 0; }
    // After a successful export: its settings are used by the next one.
    void SetExportSettings(const std::string& fileName, DWORD start, DWORD end, DWORD status,
                           WORD header) {
        m_exportFileName = fileName;
        m_exportStartTime = start;
        m_exportEndTime = end;
        m_exportDevStatus = status;
        m_exportHeader = header;
        m_exportInitial = 1;
    }
    // The view program's title (program head), empty without a view.
    std::string GetProgramTitle() const;

private:
    bool m_databaseAccess = false;
    bool m_modified = false;
    CGraphDisplay* m_display = nullptr;
    std::unique_ptr<IGraphFrame> m_frame;
    CGraphCalculator* m_calculator = nullptr;
    CDataSource* m_source = nullptr;
    char m_databasePath[kDatabasePathSize] = {};
    CDSHndle m_screens[2];
    std::string m_exportFileName;
    DWORD m_exportStartTime = 0;
    DWORD m_exportEndTime = 0;
    DWORD m_exportDevStatus = kExportDevStatusDefault;
    WORD m_exportHeader = 0;
    BYTE m_exportInitial = 0;
    RECT m_frameRect{};
    bool m_withTimeBar = false;
};

}  // namespace chartkit

extern "C" {
// The ready-made framework and calculator for a view program's factories; null when out of
// memory.
CORVANE_CHARTKIT_EXPORT chartkit::CChartKit* tsf_CreateChartKit();
CORVANE_CHARTKIT_EXPORT chartkit::CGraphCalculator* tsf_CreateGraphCalculatore();
}
