// CDSHndle: a screen's time bar and server connection, and the surface writes.
#include "chartkit/chart_kit.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/strings.h"

#include "platform_qt_widgets/widget_windows.h"
#include "tolapi/message_boxes.h"
#include "toleasy/toleasy.h"

#include <QWidget>

#include <cstdio>
#include <vector>

namespace chartkit {
namespace {

constexpr uint32_t kTimeBarStyle = 3;

// The place-holder takes the client size of the time bar's window.
void SizeToTimeBar(platform::HWND placeHolder, uint32_t timeBar) {
    QWidget* holder = platform::qt::widgetOfWindow(placeHolder);
    QWidget* bar = platform::qt::widgetOfWindow(EasyGetTimeBarWindowHandle(timeBar));
    if (holder != nullptr && bar != nullptr) holder->resize(bar->size());
}

}  // namespace

// Keeps its arguments in the members so that Reopen can repeat the call.
DWORD CDSHndle::Create(CChartKit& framework, platform::HWND place, platform::UINT notice,
                       DWORD screenIndex, platform::UINT title) {
    window = place;
    message = notice;
    titleId = title;
    screen = screenIndex;
    uint32_t openError = place;
    // Two results come back: r tells whether the bar was created, openError whether its database
    // opened. A bar can exist without a database, so only r ends the call here; openError goes on
    // to Open.
    const int32_t r = EasyCreateTimeBar(&timeBar, &openError, framework.GetDatabasePath(), place,
                                        kTimeBarStyle, notice);
    if (r != 0) return static_cast<DWORD>(r);
    SizeToTimeBar(place, timeBar);
    return Open(framework, openError);
}

// On success it links the bar, loads the surface and shows the bar. On any failure the bar is
// shown only if a database path is set, and the error is returned.
DWORD CDSHndle::Open(CChartKit& framework, DWORD openError) {
    const std::string title = framework.GetProgramTitle() + " " + chartkitStrings().text(titleId) +
                              " " + framework.GetTallyScopeFileName();
    platform::qt::SetWindowText(EasyGetTimeBarWindowHandle(timeBar), title);
    const bool hasPath = framework.GetDatabasePath()[0] != '\0';
    DWORD r = openError;
    if (r == 0) {
        if (server != 0) {
            // The bar may still be linked from an earlier Open, so it is unlinked before being
            // linked again. Only the result of linking counts.
            EasyUnlinkTimeBarM(server, timeBar);
            r = static_cast<DWORD>(EasyLinkTimeBarM(server, timeBar));
        }
        if (r == 0) r = WriteSurface(framework, 0, kSurfaceLoad);
        if (r == 0) {
            EasyShowTimeBar(timeBar, 1);
            return 0;
        }
    } else if (hasPath) {
        tolapi::ResErrorBox(chartkitStrings(), CChartKit::kMessageOpenFailed);
    }
    EasyShowTimeBar(timeBar, hasPath ? 1 : 0);
    return r;
}

// Serialises the data source's table into memory and passes the bytes to the surface update.
// Unlocking needs no table, so it sends a null pointer and length 0.
DWORD CDSHndle::WriteSurface(CChartKit& framework, platform::HWND target, DWORD operation) {
    std::vector<BYTE> image;
    if (operation != kSurfaceUnlock) {
        CPermancenceMemory stream(true);
        {
            CBinaryPermancence archive(&stream);
            CDataSource* source = framework.GetDataSource();
            if (source != nullptr) {
                // Leaving here is free of cleanup, since no temporary connection has been made
                // yet.
                if (DWORD r = source->GetTable().OnPermancence(&archive, 0, nullptr)) return r;
            }
        }
        DWORD length = 0;
        BYTE* data = nullptr;
        stream.GetData(&length, &data);
        // The stream and its bytes end with this block, so the image needs its own copy.
        image.assign(data, data + length);
    }
    uint32_t connection = server;
    // Without a server connection of its own, the screen borrows one for this single call. It is
    // deleted below whether or not the update succeeded.
    const bool temporary = connection == 0;
    if (temporary) connection = CreateTollanHandle();
    if (connection == 0) return 9342;  // no resources for a connection
    const int32_t r = EasyUpdateSurfaceM(connection, EasyGetDBHandle(timeBar),
                                         image.empty() ? nullptr : image.data(),
                                         static_cast<uint32_t>(image.size()), target, operation);
    if (temporary) DeleteTollanHandle(connection);
    return static_cast<DWORD>(r);
}

// A missing bar is created from the remembered arguments. An existing one only changes its
// database; if that fails, the title and surface stay as they were.
DWORD CDSHndle::Reopen(CChartKit& framework) {
    if (timeBar == 0) return Create(framework, window, message, screen, titleId);
    if (int32_t r = EasyChangeTimeBarDataBase(timeBar, framework.GetDatabasePath()))
        return static_cast<DWORD>(r);
    return Open(framework, 0);
}

// Zeroing the handles makes a second call do nothing and lets a later Reopen create the bar again.
// The bar goes before the connection it may be linked to.
void CDSHndle::Release() {
    if (timeBar != 0) EasyDestroyTimeBar(timeBar);
    timeBar = 0;
    if (server != 0) DeleteTollanHandle(server);
    server = 0;
}

}  // namespace chartkit
