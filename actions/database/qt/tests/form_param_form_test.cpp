// The database settings page's form driven offscreen: the driver list from "TolDB.INI" files,
// the Oracle and SQL Server rules, the masked password, a mapping file's tables, switching the
// mode, OK's checks and what it stores, a folder that is gone and a drive that is not ready at
// load, the details page over it; both modules' pages pictured in English and Japanese.
#include "actions_database_qt/detail_page_form.h"
#include "actions_database_qt/form_param_form.h"

#include "actions/database/db_texts.h"
#include "actions/database/read/read_texts.h"

#include "pages_fixture.h"

#include "actions_qt/help_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

namespace actions::database::test {
namespace {

// The models are members because the forms hold references to them. The seams stand in for the
// surroundings: one root drive, a probe for readiness and a chooser answered from `chosenFolder`.
// Each call of page() replaces both models, so references and forms from an earlier call must not
// be used afterwards.
class FormParamFormTest : public PagesTest {
protected:
    // A fresh page of the write module (or `module`) loaded from `record`, as ParameterSheet
    // loads a new action's page.
    FormParam& page(const DbActionParameter& record, PageModule module = writePageModule(),
                    DriveProbe ready = driveReady) {
        // `module` is read here because it is moved into the FormParam further down. For the same
        // reason the details seam asks m_param for the texts.
        m_detail = std::make_unique<DetailPage>(DetailPage::Kind::Write, module.text);
        FormParam::Seams seams;
        seams.drives = rootOnly;
        seams.ready = std::move(ready);
        seams.chooser = [this](FolderChoice& choice) {
            chooserModes.push_back(choice.FolderCreateChoice);
            // An empty `chosenFolder` plays a cancelled chooser. Otherwise FolderDialogOK keeps
            // the value it came with, and the choice is filled in.
            if (chosenFolder.empty()) {
                choice.FolderDialogOK = 0;
            } else {
                choice.ChosenFolder = chosenFolder;
                choice.ChosenDrive = "/";
            }
        };
        seams.details = [this](DbActionParameter& edited) {
            qt::DetailPageForm form(*m_detail, edited, m_param->module().text);
            return form.exec() == QDialog::Accepted;
        };
        m_param = std::make_unique<FormParam>(std::move(module), *m_detail, std::move(seams));
        m_param->Form_Load(record);
        return *m_param;
    }
    static QStringList entries(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    DbActionParameter newRecord() const {
        DbActionParameter record;
        record.SetDefaults();
        return record;
    }

    // Declared before m_param so that it is destroyed after it; the settings page is built on this
    // model.
    std::unique_ptr<DetailPage> m_detail;
    std::unique_ptr<FormParam> m_param;
    std::vector<int16_t> chooserModes;
    std::string chosenFolder;
};

TEST_F(FormParamFormTest, DriverListsFromTheDriverFile) {
    struct Case {
        const char* ini;  // nullptr: no file
        QStringList drivers;
    };
    // In the first case DSN is the last name listed and DRIVER5, which follows a gap, is absent.
    // In the second neither "_x" nor the DSN after it appears. Without a file the list is empty,
    // and an empty DRIVER1 still counts as an entry.
    const Case cases[] = {
        {"[ODBC]\nDRIVER1=PostgreSQL Unicode\nDRIVER2=SQLite3\nDRIVER3=DSN\nDRIVER5=Later\n",
         {"PostgreSQL Unicode", "SQLite3", "DSN"}},
        {"[ODBC]\nDRIVER1=SQL Server\nDRIVER2=_x\nDRIVER3=DSN\n", {"SQL Server"}},
        {nullptr, {}},
        {"[ODBC]\nDRIVER1=\nDRIVER2=DSN\n", {"", "DSN"}},
    };
    for (const Case& c : cases) {
        // Clears the file of the case before, so that the case with nullptr really finds none.
        std::filesystem::remove(install / "TolDB.INI");
        if (c.ini != nullptr) driverList(c.ini);
        DbActionParameter record = newRecord();
        int16_t accepted = 0;
        qt::FormParamForm form(page(record), record, accepted);
        auto* combo = child<QComboBox>(form, "Combo1");
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
        EXPECT_EQ(listed, c.drivers) << (c.ini ? c.ini : "no file");
        // The first driver is chosen on a fresh page.
        EXPECT_EQ(combo->currentIndex(), c.drivers.isEmpty() ? -1 : 0);
    }
}

TEST_F(FormParamFormTest, OracleDisablesTheServerAndSqlServerWantsOne) {
    driverList("[ODBC]\nDRIVER1=Oracle ODBC Driver\nDRIVER2=SQL Server\nDRIVER3=DSN\n");
    mappingFile("map.mdb", {"CREATE TABLE [Map] (a text)"});
    DbActionParameter record = newRecord();
    record.DirectAccess = 0;
    record.Drive = "/";
    record.Folder = data.string();
    record.MappingFile = "map.mdb";
    record.TableName = "Map";
    int16_t folderOk = -1;
    FormParam& model = page(record);
    int16_t unused = 0;
    // The fresh page has chosen driver 0, Oracle, so the server box is disabled from the
    // constructor's own refresh().
    qt::FormParamForm form(model, record, unused);
    EXPECT_FALSE(child<QLineEdit>(form, "ServerName")->isEnabled()) << "Oracle is the first driver";
    // The model changes behind the open form here, with no widget event to run refresh(), so the
    // test calls it.
    model.LoadParameterForm(record, folderOk);
    form.refresh();
    ASSERT_EQ(child<QListWidget>(form, "List1")->currentItem()->text(), "Map");

    // Oracle: a server name typed earlier is cleared on OK.
    QTest::keyClicks(child<QLineEdit>(form, "LoginName"), "scott");
    int16_t accepted = 0;
    {
        qt::FormParamForm typed(model, record, accepted);
        // setText also works on a disabled box, which a user could not type into. This gives OK a
        // server name to clear.
        child<QLineEdit>(typed, "ServerName")->setText("earlier");
        click(typed, "OK");
        EXPECT_EQ(accepted, -1);
        EXPECT_EQ(record.ServerName, "");
        EXPECT_EQ(record.DriverName, "Oracle ODBC Driver");
    }

    // SQL Server without a server name: text 225 and nothing stored; blanks pass.
    model.show();
    // A marker: if the refused OK below stored anything, this name would be gone from the record.
    record.LoginName = "before";
    accepted = 0;
    qt::FormParamForm sql(model, record, accepted);
    auto* combo = child<QComboBox>(sql, "Combo1");
    // setCurrentIndex does not emit activated, the signal the form listens to, so the test emits
    // it. Combo1_Click(1) then chooses SQL Server, and the refresh enables the server box.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_TRUE(child<QLineEdit>(sql, "ServerName")->isEnabled());
    child<QLineEdit>(sql, "LoginName")->setText("sa");
    click(sql, "OK");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "No Server Name is designated");
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(record.LoginName, "before");
    EXPECT_FALSE(model.hidden());
    // The refused OK took "sa" into the model and refresh() wrote it back, so only the server name
    // is missing. The two blanks are stored untrimmed.
    QTest::keyClicks(child<QLineEdit>(sql, "ServerName"), "  ");
    click(sql, "OK");
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(record.ServerName, "  ");
    EXPECT_EQ(record.LoginName, "sa");
    EXPECT_EQ(record.DriverName, "SQL Server");
}

TEST_F(FormParamFormTest, AMappingFilesTablesAreListedWithoutSystemTablesAndOkWantsOne) {
    driverList("[ODBC]\nDRIVER1=PostgreSQL Unicode\nDRIVER2=DSN\n");
    // Zeta and Alpha are plain tables, and msysLower differs from the system prefix only in case.
    // The autoincrement key makes SQLite add its own sqlite_sequence table, which must not be
    // listed either.
    mappingFile("plant.mdb", {"CREATE TABLE [Zeta] (a text)", "CREATE TABLE [MSysObjects] (a text)",
                              "CREATE TABLE [Alpha] (id integer primary key autoincrement, b text)",
                              "INSERT INTO [Alpha] (b) VALUES ('x')", "CREATE TABLE [msysLower] (a text)"});
    // Empty files will do, because only their names are listed. Other.MDB shows that the extension
    // matches in either case.
    std::ofstream(data / "book.ods") << "";
    std::ofstream(data / "Other.MDB") << "";
    DbActionParameter record = newRecord();
    int16_t accepted = 0;
    FormParam& model = page(record);
    model.openFolder(data.string());
    qt::FormParamForm form(model, record, accepted);
    form.show();
    EXPECT_TRUE(child<QRadioButton>(form, "Option1")->isChecked());
    // The direct mode's pattern reads "*.xls", yet the .ods workbook is listed, and the two .mdb
    // files are not.
    EXPECT_EQ(entries(child<QListWidget>(form, "File1")), QStringList{"book.ods"});

    // Indirect: the mapping files; the table list empties.
    child<QRadioButton>(form, "Option2")->click();
    EXPECT_EQ(model.filePattern, "*.mdb");
    EXPECT_EQ(entries(child<QListWidget>(form, "File1")), (QStringList{"Other.MDB", "plant.mdb"}));
    clickItem(child<QListWidget>(form, "File1"), "plant.mdb");
    auto* tables = child<QListWidget>(form, "List1");
    // "MSys" names (exact case) and SQLite's own tables are left out; none is selected.
    QStringList listed = entries(tables);
    // Sorted because the test is about which tables are listed, not their order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Alpha", "Zeta", "msysLower"}));
    EXPECT_EQ(tables->currentRow(), -1);
    // A file is chosen but no table, so takeValues() hands over row -1 and OK refuses with this
    // text.
    click(form, "OK");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "No file is designated");
    EXPECT_EQ(accepted, 0);

    // A file that cannot be opened: the driver's message, the list empty.
    std::filesystem::remove(data / "Other.MDB");  // gone since the list was made
    // The row is still in the widget because nothing has listed the folder again, so the click
    // reaches the model and opening the file fails there.
    clickItem(child<QListWidget>(form, "File1"), "Other.MDB");
    ASSERT_EQ(shown.size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(shown[1].rfind(" ERR No = ", 0), 0u) << shown[1];
    EXPECT_NE(shown[1].find("Other.MDB"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[1].find("Data Source"), std::string::npos) << "no connection text: " << shown[1];
    EXPECT_EQ(tables->count(), 0);

    // Back to direct: the pattern and the list change again.
    clickItem(child<QListWidget>(form, "File1"), "plant.mdb");
    // The tables of plant.mdb were listed a moment ago; changing the mode has to empty them.
    child<QRadioButton>(form, "Option1")->click();
    EXPECT_EQ(model.filePattern, "*.xls");
    EXPECT_EQ(tables->count(), 0);
    child<QRadioButton>(form, "Option2")->click();
    clickItem(child<QListWidget>(form, "File1"), "plant.mdb");
    // No signal of the table list is connected. The selected row reaches the model with the next
    // takeValues(), here before OK.
    clickItem(tables, "Zeta");

    // Typed connection values, a masked password, kept connections.
    QTest::keyClicks(child<QLineEdit>(form, "LoginName"), "operator");
    auto* password = child<QLineEdit>(form, "PassWord");
    QTest::keyClicks(password, "s3cret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Six typed characters give six asterisks, drawn with the character 42 that the form's style
    // sheet sets.
    EXPECT_EQ(password->displayText(), "******");
    auto* idle = child<QCheckBox>(form, "CheckDisconnectTime");
    // The idle check box depends on the continuous connection: disabled at first, enabled by the
    // click below through the model and refresh().
    EXPECT_FALSE(idle->isEnabled());
    child<QCheckBox>(form, "CheckContinuousConnection")->click();
    EXPECT_TRUE(idle->isEnabled());
    // This click has no handler either; the state is taken over by OK and ends as
    // UseDisconnectTime 1.
    idle->click();
    EXPECT_EQ(child<QLineEdit>(form, "TextDisconnectTime")->text(), "5");
    click(form, "OK");
    // -1 is the flag's value for accepted settings; it started at 0, so OK must have written it.
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(record.DirectAccess, 0);
    EXPECT_EQ(record.Folder, data.string());
    EXPECT_EQ(record.Drive, "/");
    EXPECT_EQ(record.MappingFile, "plant.mdb");
    EXPECT_EQ(record.TableName, "Zeta");
    EXPECT_EQ(record.LoginName, "operator");
    EXPECT_EQ(record.PassWord, "s3cret");
    EXPECT_EQ(record.DriverName, "PostgreSQL Unicode");
    EXPECT_EQ(record.ContinuousConnection, 1);
    EXPECT_EQ(record.UseDisconnectTime, 1);
}

TEST_F(FormParamFormTest, AStoredPageRefillsAndAStoredPasswordShowsMasked) {
    driverList("[ODBC]\nDRIVER1=PostgreSQL Unicode\nDRIVER2=SQLite3\nDRIVER3=DSN\n");
    mappingFile("map.mdb", {"CREATE TABLE [Map] (a text)", "CREATE TABLE [Second] (a text)"});
    DbActionParameter record = newRecord();
    record.LoginName = "u";
    record.PassWord = "pw";
    record.DirectAccess = 0;
    record.Drive = "/";
    record.Folder = data.string();
    record.MappingFile = "map.mdb";
    record.TableName = "Second";
    record.DriverName = "DSN";
    record.ContinuousConnection = 1;
    record.UseDisconnectTime = 1;
    record.DisconnectTime = 9;
    // The page is first loaded from a new record and then given the stored one, so the values
    // checked below can only come from LoadParameterForm.
    FormParam& model = page(newRecord());
    int16_t folderOk = -1;
    model.LoadParameterForm(record, folderOk);
    // The folder exists, so the flag keeps the -1 it went in with. The missing folder's test sees
    // it turn 0.
    EXPECT_EQ(folderOk, -1);
    int16_t accepted = 0;
    qt::FormParamForm form(model, record, accepted);
    form.show();
    EXPECT_TRUE(child<QRadioButton>(form, "Option2")->isChecked());
    EXPECT_EQ(child<QListWidget>(form, "File1")->currentItem()->text(), "map.mdb");
    EXPECT_EQ(child<QListWidget>(form, "List1")->currentItem()->text(), "Second");
    EXPECT_EQ(child<QComboBox>(form, "Combo1")->currentText(), "DSN");
    // Two asterisks for the two characters of "pw": a stored password is masked just like a typed
    // one.
    EXPECT_EQ(child<QLineEdit>(form, "PassWord")->displayText(), "**");
    EXPECT_TRUE(child<QCheckBox>(form, "CheckDisconnectTime")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "TextDisconnectTime")->text(), "9");

    // A driver the list no longer has leaves the current one; a table no longer there none.
    record.DriverName = "Gone";
    record.TableName = "Gone";
    // This replaces both models, so the form above, which refers to the old ones, is not touched
    // again.
    FormParam& fresh = page(newRecord());
    fresh.LoadParameterForm(record, folderOk);
    // On the new page driver 0 is already chosen, and an unknown name leaves it so. An unknown
    // table selects nothing, which reads as an empty text.
    EXPECT_EQ(fresh.driverText(), "PostgreSQL Unicode");
    EXPECT_EQ(fresh.tableText(), "");
}

TEST_F(FormParamFormTest, AMissingFolderIsAskedForBeforeThePageFills) {
    DbActionParameter record = newRecord();
    record.Folder = (data / "gone").string();
    record.Drive = "/";
    // Cancel at the question.
    answers = {platform::IDCANCEL};
    // Starts at -1, so that the 0 checked below shows the load was called off.
    int16_t folderOk = -1;
    page(newRecord()).LoadParameterForm(record, folderOk);
    EXPECT_EQ(folderOk, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Folder does not exist.\r" + record.Folder + "\r\rDo you create new folder?");
    EXPECT_EQ(flags[0], platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    // Cancel ends the matter at the question; the chooser is not opened.
    EXPECT_TRUE(chooserModes.empty());

    // Yes: the chooser in create mode, cancelled there.
    answers = {platform::IDYES};
    folderOk = -1;
    page(newRecord()).LoadParameterForm(record, folderOk);
    EXPECT_EQ(folderOk, 0);
    // The chooser was opened with -1, the create mode. It was cancelled there because
    // `chosenFolder` is still empty.
    EXPECT_EQ(chooserModes, std::vector<int16_t>{-1});

    // No: the chooser picks an existing folder, which the record and the page take.
    answers = {platform::IDNO};
    // From here on the chooser seam picks this folder instead of cancelling.
    chosenFolder = data.string();
    folderOk = -1;
    FormParam& model = page(newRecord());
    model.LoadParameterForm(record, folderOk);
    EXPECT_EQ(folderOk, -1);
    // The modes add up over the test: -1 from the Yes before, then 0 for choosing an existing
    // folder.
    EXPECT_EQ(chooserModes, (std::vector<int16_t>{-1, 0}));
    EXPECT_EQ(record.Folder, data.string());
    EXPECT_EQ(model.folder, data.string());

    // The read module asks with its own texts (218, 219).
    shown.clear();
    // The case before changed the record's folder to an existing one, so it is made missing again.
    record.Folder = (data / "gone").string();
    answers = {platform::IDCANCEL};
    page(newRecord(), read::readPageModule()).LoadParameterForm(record, folderOk);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], read::readText(218) + "\r" + record.Folder + "\r\r" + read::readText(219));
}

TEST_F(FormParamFormTest, ADriveNotReadyAtLoadAsksRetryOrCancel) {
    DbActionParameter record = newRecord();
    record.Folder = data.string();
    record.Drive = "/";
    record.LoginName = "kept";
    bool ready = false;
    // The probe holds `ready` by reference, so the message box presenter below can change the
    // drive's state in the middle of the load.
    FormParam& model = page(newRecord(), writePageModule(), [&ready](const std::string&) { return ready; });
    // Retry while the drive is still not ready, then Retry once it is.
    answers = {platform::IDRETRY, platform::IDRETRY};
    int calls = 0;
    // A presenter of its own, because the drive must become ready between two questions. The first
    // call makes `calls` 1 and the drive is still not ready, so the question returns. The second
    // makes it 2 and sets `ready`, and the load goes on after exactly two messages.
    platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r.text);
        flags.push_back(r.flags);
        if (++calls == 2) ready = true;
        return platform::IDRETRY;
    });
    int16_t folderOk = -1;
    model.LoadParameterForm(record, folderOk);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Device unavailable ( / )");
    EXPECT_EQ(flags[0], platform::MB_RETRYCANCEL | platform::MB_SETFOREGROUND);
    // The folder is filled in once the drive is ready, so the retried load is complete.
    EXPECT_EQ(model.folder, data.string());
    EXPECT_EQ(model.LoginName, "kept");

    // Cancel: the page shows what was filled before the drive.
    ready = false;
    shown.clear();
    platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return platform::IDCANCEL;
    });
    // A new login name tells the values filled before the drive check from those after it: on
    // Cancel the name arrives, while the folder stays as it was.
    record.LoginName = "second";
    FormParam& other = page(newRecord(), writePageModule(), [](const std::string&) { return false; });
    const std::string before = other.folder;
    other.LoadParameterForm(record, folderOk);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(other.LoginName, "second");
    EXPECT_EQ(other.folder, before);

    // Choosing a drive that is not ready: text 205 after its name, the list back on the folder's.
    shown.clear();
    other.Drive1_Change("/mnt/none");
    ASSERT_EQ(shown.size(), 1u);
    // The drive's name and the text are joined with nothing between them.
    EXPECT_EQ(shown[0], "/mnt/noneDevice was not prepared.");
    EXPECT_EQ(other.drive, "/");
}

TEST_F(FormParamFormTest, DetailsFromTheSettingsPageShowTheNewDisconnectTime) {
    DbActionParameter record = newRecord();
    int16_t accepted = 0;
    FormParam& model = page(record);
    model.openFolder(data.string());
    qt::FormParamForm form(model, record, accepted);
    form.show();
    // Set up before the click, because Next blocks in the details form's exec() until this
    // callback has closed it.
    testing_support::onNextModal([](QWidget* details) {
        auto* disconnect = details->findChild<QLineEdit*>("TextDisconnectTime");
        EXPECT_EQ(disconnect->text(), "5");
        // One above the limit of 1440, so OK answers with the message and leaves the details page
        // open.
        disconnect->setText("1441");
        QTest::mouseClick(details->findChild<QPushButton*>("OK"), Qt::LeftButton);
        EXPECT_TRUE(details->isVisible()) << "a failed check keeps the page open";
        // Leading zeros are read as decimal: "0010" becomes 10, not the octal 8, and the settings
        // page shows it as "10".
        disconnect->setText("0010");
        QTest::mouseClick(details->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    click(form, "Next");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Enter an integer from 1 to 1440 for the Disconect Time.");
    EXPECT_EQ(record.DisconnectTime, 10);
    // The settings page's own OK was not pressed, so the folder can only have been stored by Next.
    EXPECT_EQ(record.Folder, data.string()) << "Details stores drive and folder";
    EXPECT_EQ(child<QLineEdit>(form, "TextDisconnectTime")->text(), "10");
}

// Help opens the installed help page of the module at the page's context.
TEST_F(FormParamFormTest, HelpShowsTheModulesOwnHelpPage) {
    for (const char* module : {"TolDbw", "TolDbr"}) {
        const auto folder = install / "Content" / module;
        std::filesystem::create_directories(folder);
        // Each module's help page goes to Content/<module>/<module>.hlp under the install folder,
        // where the page looks for it.
        std::filesystem::copy_file(std::string(DBACTION_QT_HELP_DIR) + "/" + module + ".hlp",
                                   folder / (std::string(module) + ".hlp"));
    }
    for (const auto& [module, heading] : {std::pair{writePageModule(), "Upload to the database"},
                                          std::pair{read::readPageModule(), "Download from the database"}}) {
        DbActionParameter record = newRecord();
        int16_t accepted = 0;
        // page() takes the module by value, so `module` is still whole for the helpName check
        // below.
        qt::FormParamForm form(page(record, module), record, accepted);
        form.show();
        click(form, "HELPfp");
        // The viewer is found among the form's children. The form is new in each pass, so this
        // cannot be the viewer of the other module.
        auto* viewer = form.findChild<actions::qt::HelpViewer*>("HelpViewer");
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->browser()->source().fileName().toStdString(), module.helpName + ".hlp");
        EXPECT_TRUE(viewer->browser()->toPlainText().contains(heading));
        viewer->close();
    }
}

}  // namespace
}  // namespace actions::database::test
