// The installer's Qt forms over its plain models: the main dialog (two folder rows, browse,
// progress bar, OK and Cancel), the script's message and disk prompt dialogs, the completion
// dialog and the version dialog; and QtSetupUi, which answers the engine with them.
#pragma once

#include "setup/setup_dialog_model.h"
#include "setup/setup_ui.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace setup::qt {

// Control ids of the templates: widgets carry them as their object names.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdFolderEdit1 = 1000;
inline constexpr int kIdFolderEdit2 = 1001;
inline constexpr int kIdProgress = 1003;
inline constexpr int kIdDiskPromptText = 1004;
inline constexpr int kIdMessageText = 1005;
inline constexpr int kIdBrowse1 = 1007;
inline constexpr int kIdBrowse2 = 1008;
inline constexpr int kIdCaption1 = 1009;
inline constexpr int kIdCaption2 = 1010;
// The version entry of the dialog's menu (the system menu's 16; 16 to 31 open the dialog).
inline constexpr int kVersionCommand = 16;
inline constexpr int kLastVersionCommand = 31;

class CSetupDlg : public QDialog {
public:
    explicit CSetupDlg(SetupDlgModel& model, QWidget* parent = nullptr);

    // The folder browser: given the row's caption and current folder, the chosen path, or an
    // empty optional for a choice without a path; nullopt from the outer optional: cancelled.
    using FolderChooser =
        std::function<std::optional<std::optional<std::string>>(const std::string&, const std::string&)>;
    void setFolderChooserForTest(FolderChooser chooser) { m_chooser = std::move(chooser); }

    // The system-menu command `id`: 16 to 31 open the version dialog.
    void systemCommand(int id);

    QProgressBar* progressBar() const { return m_progress; }
    int runResult() const { return m_runResult; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void browse(int row);
    void takeEdits();
    void refreshEdits();
    void onOk();

    SetupDlgModel& m_model;
    QLineEdit* m_edit[2] = {};
    QProgressBar* m_progress = nullptr;
    FolderChooser m_chooser;
    int m_runResult = -1;
};

// The script's "MessageBox": the text with each 0x01 as a line break, OK and Cancel.
class CMessageTextDlg : public QDialog {
public:
    explicit CMessageTextDlg(const std::string& text, QWidget* parent = nullptr);
};

// The "DiskCheck" prompt: OK looks again, Cancel stops the setup.
class CDiskPromptDlg : public QDialog {
public:
    CDiskPromptDlg(const std::string& text, const std::string& title, QWidget* parent = nullptr);
};

// "Setup completed." with OK.
class CCompletionDlg : public QDialog {
public:
    explicit CCompletionDlg(const std::string& title, QWidget* parent = nullptr);
};

// "Version Setup.exe": the program icon, "Setup Version 9", OK.
class CVersionDlg : public QDialog {
public:
    explicit CVersionDlg(QWidget* parent = nullptr);
};

// The engine's boxes and dialogs over the forms; the progress bar of the main dialog.
class QtSetupUi : public SetupUi {
public:
    void setDialog(CSetupDlg* dialog) { m_dialog = dialog; }
    void messageBox(const std::string& text, BoxKind kind) override;
    bool messageText(const std::string& text) override;
    bool diskPrompt(const std::string& text, const std::string& title) override;
    void completion(const std::string& title) override;
    void setProgressRange(int maximum) override;
    void setProgress(int position) override;
    void pump() override;

private:
    CSetupDlg* m_dialog = nullptr;
};

// The program with a display: the main dialog over the engine started from `programFolder`.
// 0 when the script ran to its end, 1 when it stopped, could not start or was cancelled.
int runWithDialogs(const std::string& programFolder, int& argc, char** argv);

}  // namespace setup::qt
