// The editor's link to the test server as the program makes it: a window of its own, the server
// control on it as the application's, the document opening projects through the server into its
// frame, and a new document. Fixtures keep the window and the control as members and call these
// from SetUp and TearDown (inside ASSERT_NO_FATAL_FAILURE, since the checks are fatal).
#pragma once

#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillon_test {

inline void connectEditor(quillon::CQuillonApp& app, quillon::CQuillonDoc& doc,
                          quillon::CDocumentFrame& frame, platform::HWND& owner,
                          std::unique_ptr<quillon::CServerControl>& control) {
    app.SetDocumentOpenHandler([&doc](const std::string& path) {
        doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
    });
    doc.SetFrame(&frame);
    owner = platform::CreateWindow(0, [](platform::HWND, platform::UINT, platform::WPARAM,
                                         platform::LPARAM) -> platform::LRESULT { return 0; });
    control = std::make_unique<quillon::CServerControl>(app);
    app.m_pServerControl = control.get();
    ASSERT_EQ(control->Init(owner, quillon::kEditorApplicationId), 0);
    ASSERT_TRUE(doc.OnNewDocument());
}

inline void disconnectEditor(quillon::CQuillonApp& app, platform::HWND owner,
                             std::unique_ptr<quillon::CServerControl>& control) {
    app.m_pServerControl = nullptr;
    control.reset();
    platform::DestroyWindow(owner);
}

}  // namespace quillon_test
