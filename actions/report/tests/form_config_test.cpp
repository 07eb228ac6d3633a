// The settings form's model: the checks in Linux form (absolute paths begin with "/", byte limits
// count UTF-8 bytes), their order and focus, and the clicks with what they latch and show.
#include "report/form_config.h"

#include "report_fixture.h"

namespace report_test {
namespace {

using namespace report;

// "/" and `count` times `part`.
std::string repeat(const std::string& part, int count) {
    // The leading slash counts towards the length: 70 times "日" gives 1 + 70 * 3 = 211 bytes.
    std::string out = "/";
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

// Most rows spoil one part of a valid set, and the last one spoils two to fix the order. An
// expected {} means valid; otherwise it holds the error code and the field that gets the focus.
TEST(ValidateSettingsTest, ChecksTheFieldsInOrder) {
    const std::string okTemplate = "/rep/T.xlt", okFolder = "/out", okName = "Day.xls";
    // The limit of 75 includes the extension: 71 + 4 passes, 72 + 4 does not.
    const std::string name75 = std::string(71, 'n') + ".xls";
    const std::string name76 = std::string(72, 'n') + ".xls";
    // Folder + "/" + name: 210 and 211 bytes (a name of 7, a folder of 202 or 203).
    const std::string folder202 = "/" + std::string(201, 'f');
    // With a slash at its end this folder has 204 bytes and gets no separator, so a name of 6
    // still fits: 204 + 6 = 210.
    const std::string folder203 = "/" + std::string(202, 'f');
    struct Case {
        const char* what;
        std::string templ, folder, name;
        Validation expected;
    };
    // Template paths have a limit of their own, 218 bytes: "/" plus 211 letters plus "/T.xlt" is 1
    // + 211 + 6 = 218. Template errors move the focus just when the length is wrong.
    const Case cases[] = {
        {"valid", okTemplate, okFolder, okName, {}},
        {"relative template", "rep/T.xlt", okFolder, okName, {kTemplatePathIncorrect, FormField::None}},
        {"template without a name", "/rep/", okFolder, okName, {kTemplateNameMissing, FormField::None}},
        {"question mark in the template", "/rep/T?.xlt", okFolder, okName,
         {kBadNameCharacter, FormField::None}},
        {"template name of 75 characters and an extension", "/rep/" + name75.substr(0, 71) + ".xlt",
         okFolder, okName, {}},
        {"template name of 76 characters", "/rep/" + std::string(76, 't') + ".xlt", okFolder, okName,
         {kTemplateNameTooLong, FormField::Template}},
        {"template path of 218 bytes", "/" + std::string(211, 'd') + "/T.xlt", okFolder, okName, {}},
        {"template path of 219 bytes", "/" + std::string(212, 'd') + "/T.xlt", okFolder, okName,
         {kTemplateNameTooLong, FormField::Template}},
        {"bare drive as the folder", okTemplate, "D:", okName, {kOutputFolderIncorrect, FormField::Folder}},
        {"relative folder", okTemplate, "out", okName, {kOutputFolderIncorrect, FormField::Folder}},
        {"colon in the folder", okTemplate, "/out:x", okName, {kOutputFolderIncorrect, FormField::Folder}},
        {"name of 75 characters", okTemplate, okFolder, name75, {}},
        {"name of 76 characters", okTemplate, okFolder, name76, {kOutputNameTooLong, FormField::Output}},
        {"path of 210 bytes", okTemplate, folder202, okName, {}},
        {"path of 211 bytes", okTemplate, folder203, okName, {kOutputFolderTooLong, FormField::Folder}},
        {"a folder ending in / adds no separator", okTemplate, folder203 + "/", okName.substr(1), {}},
        {"semicolon in the name", okTemplate, okFolder, "Day;1.xls", {kOutputNameIncorrect, FormField::Output}},
        {"backslash in the name", okTemplate, okFolder, "Day\\1.xls", {kOutputNameIncorrect, FormField::Output}},
        {"blanks around the folder", okTemplate, "  /out  ", okName, {}},
        // Bytes count, not characters.
        {"multibyte name within 75 characters", okTemplate, okFolder, "日本語.xls", {}},
        {"71 characters of a folder are 211 bytes", okTemplate, repeat("日", 70), okName,
         {kOutputFolderTooLong, FormField::Folder}},
        {"61 characters of a folder are 181 bytes", okTemplate, repeat("日", 60), okName, {}},
        // The template is checked first.
        {"both wrong", "rep/T.xlt", "D:", okName, {kTemplatePathIncorrect, FormField::None}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateSettings(c.templ, c.folder, c.name), c.expected) << c.what;
}

class FormConfigModelTest : public ReportTest {};

// The box list grows through the whole test, across all three models, so the later counts include
// the two boxes from the first one.
TEST_F(FormConfigModelTest, ClicksLatchShowAndHide) {
    FormConfigModel model("/home/user");
    EXPECT_EQ(model.TextFolder, "/home/user");
    EXPECT_EQ(model.TextOutput, "Report_%Y%M%D.xls");
    // Cancelled is the starting result, so a form that ends without a successful click counts as
    // cancelled.
    EXPECT_EQ(model.FormResult(), kFormCancelled);
    EXPECT_FALSE(model.OkEnabled());
    EXPECT_FALSE(model.EditTemplateEnabled());

    model.TextTemplate = "rep/T.xlt";
    // Text in the template field is enough to enable the button, even a relative path; the real
    // check waits for the click.
    EXPECT_TRUE(model.OkEnabled());
    model.ClickOk();
    EXPECT_FALSE(model.Hidden());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, GetErrorText(kTemplatePathIncorrect));
    // The latch has to be empty again, or the first code would win over the next failure and the
    // second box would show the wrong text.
    EXPECT_EQ(GetLatchedError(), 0) << "shown once, then cleared";

    // The name has 80 + 4 = 84 characters, over the limit of 75. Being a length error, it also
    // moves the focus to the field.
    model.TextTemplate = "/rep/" + std::string(80, 'x') + ".xlt";
    model.ClickEditTemplate();
    EXPECT_FALSE(model.Hidden());
    EXPECT_EQ(model.Focus(), FormField::Template);
    EXPECT_EQ(boxes().back().text, GetErrorText(kTemplateNameTooLong));

    // Edit Template looks at the template only.
    model.TextTemplate = "/rep/T.xlt";
    // This folder would stop ClickOk, so the hidden form below proves that it was not checked.
    model.TextFolder = "D:";
    model.ClickEditTemplate();
    EXPECT_TRUE(model.Hidden());
    EXPECT_EQ(model.FormResult(), kFormEditTemplate);
    // Still two: the successful click added no box.
    EXPECT_EQ(boxes().size(), 2u);

    FormConfigModel second("/home/user");
    second.TextTemplate = "/rep/T.xlt";
    second.TextOutput = "x";
    second.ClickDefault();
    EXPECT_EQ(second.TextOutput, "Report_%Y%M%D.xls");
    // The default name passes the check as a pattern, with its % signs not yet expanded, together
    // with the folder given to the constructor.
    second.ClickOk();
    EXPECT_TRUE(second.Hidden());
    EXPECT_EQ(second.FormResult(), kFormOk);

    FormConfigModel cancelled("/home/user");
    cancelled.ClickCancel();
    EXPECT_TRUE(cancelled.Hidden());
    EXPECT_EQ(cancelled.FormResult(), kFormCancelled);
    EXPECT_FALSE(ShowPendingError()) << "Cancel shows nothing";
    EXPECT_EQ(boxes().size(), 2u);
}

// The start values are worked out part by part, so one bad part does not discard the other:
// "/rep/T?.xlt" keeps its folder, "rep/T.xlt" keeps its name.
TEST_F(FormConfigModelTest, TheTemplateDialogStartsFromValidPartsAndACancelKeepsThePath) {
    FormConfigModel model("/home/user");
    std::string folder, name;
    model.TextTemplate = "/rep/T?.xlt";
    model.ReferenceTemplateStart(&folder, &name);
    EXPECT_EQ(folder, "/rep/");
    EXPECT_EQ(name, "");
    model.TextTemplate = "rep/T.xlt";
    // The strings still hold the values of the first call, so the empty folder below shows that an
    // unusable part is cleared and not left as it was.
    model.ReferenceTemplateStart(&folder, &name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "T.xlt");

    model.TextTemplate = "/rep/T.xlt";
    // An empty optional stands for a cancelled dialog and must leave the field alone.
    model.ReferenceTemplateChosen(std::nullopt);
    EXPECT_EQ(model.TextTemplate, "/rep/T.xlt");
    // The chosen path is taken over whole, with its blank and its different extension.
    model.ReferenceTemplateChosen(std::string("/new place/Day.ots"));
    EXPECT_EQ(model.TextTemplate, "/new place/Day.ots");
    model.ReferenceOutputChosen(std::nullopt);
    EXPECT_EQ(model.TextFolder, "/home/user");
    model.ReferenceOutputChosen(std::string("/srv/out"));
    EXPECT_EQ(model.TextFolder, "/srv/out");
}

}  // namespace
}  // namespace report_test
