// What the settings pages' tests share: a private system home with its install folder as the
// environment folder, the driver list file, mapping files through the SQLite driver, message
// boxes recorded and answered, pages made over the module's texts.
#pragma once

#include "actions/database/ado.h"
#include "actions/database/form_param.h"

#include "actions/common/action_helpers.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace actions::database::test {

class PagesTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        testing_support::offscreenApplication();
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            flags.push_back(r.flags);
            if (answers.empty()) return platform::IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        install = home() / "install";
        data = home() / "data";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(data);
        EXPECT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir", install.string() + "/"),
                  platform::ERROR_SUCCESS);
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    void driverList(const std::string& ini) {
        std::ofstream(install / "TolDB.INI", std::ios::trunc) << ini;
    }

    // A mapping file in `data` whose tables are made by `statements`.
    std::string mappingFile(const std::string& name, const std::vector<std::string>& statements) {
        const std::string path = (data / name).string();
        std::ofstream(path, std::ios::trunc).flush();
        ado::Connection mapping;
        mapping.Provider = ado::kProviderJet;
        mapping.Open(path);
        for (const auto& statement : statements) mapping.Execute(statement);
        mapping.Close();
        return path;
    }

    // A page's control by its name (a failure when missing).
    template <class Widget>
    static Widget* child(QWidget* page, const char* name) {
        auto* widget = page->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    template <class Widget>
    static Widget* child(QWidget& page, const char* name) {
        return child<Widget>(&page, name);
    }
    static void click(QWidget* page, const char* name) {
        QTest::mouseClick(child<QPushButton>(page, name), Qt::LeftButton);
    }
    static void click(QWidget& page, const char* name) { click(&page, name); }
    // Clicks the entry of `list` with this text, as a user does.
    static void clickItem(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        list->setCurrentItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }

    // Only the mount point "/" as drive list.
    static std::vector<std::string> rootOnly() { return {"/"}; }

    std::vector<std::string> shown;
    std::vector<platform::UINT> flags;
    std::deque<int> answers;
    std::filesystem::path install;
    std::filesystem::path data;

private:
    platform::MessageBoxPresenter m_previous;
};

}  // namespace actions::database::test
