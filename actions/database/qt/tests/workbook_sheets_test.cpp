// Direct mode's table list: a workbook's worksheets in book order through one spreadsheet
// program, the first selected, the program quit after; a book that cannot be opened lists nothing
// and shows nothing; a stored sheet the book no longer has leaves the first selected.
#include "actions_database_qt/form_param_form.h"

#include "actions/database/db_texts.h"

#include "office_fixture.h"
#include "pages_fixture.h"

#include "spreadsheet/excel_application.h"

#include <QListWidget>
#include <QTest>

namespace actions::database::test {
namespace {

class WorkbookSheetsTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        m_office = spreadsheet::createExcelApplication();  // its profile in the test's home
    }
    void TearDown() override {
        if (m_office) automation::callMethod(m_office.get(), "Quit", {});
        PagesTest::TearDown();
    }
    // A book of empty worksheets named in this order.
    void workbook(const std::string& file, const std::vector<std::string>& names) {
        Variant app(m_office);
        Variant book = method(prop(app, "Workbooks"), "Add");
        Variant worksheets = prop(book, "Worksheets");
        for (size_t s = 0; s < names.size(); ++s) {
            Variant sheet = s == 0 ? prop(book, "Worksheets", {Variant(1)})
                                   : method(worksheets, "Add", {Variant(), prop(book, "Worksheets", {Variant(static_cast<int32_t>(s))})});
            ASSERT_EQ(automation::putProperty(sheet.asObject().get(), "Name", Variant(names[s])), automation::S_OK);
        }
        method(book, "SaveAs", {Variant((data / file).string())});
        method(book, "Close", {Variant(false)});
    }

    automation::DispatchPtr m_office;
};

TEST_F(WorkbookSheetsTest, TheBooksSheetsInOrderFirstSelectedOfficeQuit) {
    ASSERT_TRUE(m_office);
    workbook("map.ods", {"Zeta", "Alpha", "Mid"});
    std::ofstream(data / "broken.xls") << "no book at all";
    auto* shared = new SharedApplication(m_office);
    const automation::DispatchPtr sharedRef(shared);
    int started = 0;
    DetailPage details(DetailPage::Kind::Write, dbText);
    FormParam::Seams seams;
    seams.drives = rootOnly;
    seams.spreadsheet = [&] {
        ++started;
        return sharedRef;
    };
    FormParam model(writePageModule(), details, seams);
    DbActionParameter record;
    record.SetDefaults();
    model.Form_Load(record);
    model.openFolder(data.string());
    int16_t accepted = 0;
    qt::FormParamForm form(model, record, accepted);
    form.show();
    auto* files = form.findChild<QListWidget*>("File1");
    QStringList listed;
    for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"broken.xls", "map.ods"}));

    const auto clickFile = [files](int row) {
        files->setCurrentRow(row);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(row)).center());
    };
    clickFile(1);
    auto* tables = form.findChild<QListWidget*>("List1");
    ASSERT_EQ(tables->count(), 3);
    EXPECT_EQ(tables->item(0)->text(), "Zeta");
    EXPECT_EQ(tables->item(1)->text(), "Alpha");
    EXPECT_EQ(tables->item(2)->text(), "Mid");
    EXPECT_EQ(tables->currentRow(), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(shared->quits, 1);

    clickFile(0);
    EXPECT_EQ(tables->count(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(started, 2);
    EXPECT_EQ(shared->quits, 2) << "quit on the failing path too";

    // OK stores the first sheet when a stored one is gone.
    record.DirectAccess = kOptionOn;
    record.Drive = "/";
    record.Folder = data.string();
    record.MappingFile = "map.ods";
    record.TableName = "Gone";
    int16_t folderOk = -1;
    model.LoadParameterForm(record, folderOk);
    EXPECT_EQ(model.tableText(), "Zeta");
    EXPECT_TRUE(model.OK_Click(record, accepted));
    EXPECT_EQ(record.TableName, "Zeta");
    EXPECT_EQ(record.DirectAccess, kOptionOn);
}

}  // namespace
}  // namespace actions::database::test
