// The database actions' parameter text: one table of the 18 values serves both directions.
#include "actions/database/db_action_parameter.h"

#include "actions/common/action_helpers.h"
#include "actions/common/packed_fields.h"

#include "tolapi/sealed_secret.h"

namespace actions::database {
namespace {

using P = DbActionParameter;
// Reading and writing both walk this table, so its order is the order of the values in the text.
// Moving or inserting an entry would make texts already stored read into the wrong members.
const PackedField<P> kFields[] = {
    &P::LoginName,     &P::PassWord,     &P::ServerName,           &P::DirectAccess,
    &P::Drive,         &P::Folder,       &P::MappingFile,          &P::TableName,
    &P::WriteNodeName, &P::NodeNameField, &P::WriteTime,           &P::TimeField,
    &P::ServerConnectionTime, &P::RetryCount, &P::DriverName,      &P::ContinuousConnection,
    &P::UseDisconnectTime,    &P::DisconnectTime,
};
static_assert(std::size(kFields) == 18);

// Lists the text members for which kEmptyField stands in for an empty value. Parsing and writing
// share the list, so a member added here is converted both ways.
template <class Fn>
void forEachText(DbActionParameter& record, Fn fn) {
    for (std::string* text : {&record.LoginName, &record.PassWord, &record.ServerName, &record.Drive,
                              &record.Folder, &record.MappingFile, &record.TableName,
                              &record.NodeNameField, &record.TimeField, &record.DriverName}) {
        fn(*text);
    }
}

}  // namespace

void DbActionParameter::SetDefaults() {
    ServerConnectionTime = kDefaultConnectionTime;
    RetryCount = kDefaultRetryCount;
    DisconnectTime = kDefaultDisconnectTime;
}

// Placeholders are cleared first, then a marked password is opened. If the box does not open, the
// password keeps its full text, mark included.
void ParseParameter(TolEasyApi& easy, const std::string& parameterString, DbActionParameter& record) {
    readPackedFields(easy, parameterString, record, kFields);
    forEachText(record, [](std::string& text) {
        if (text == kEmptyField) text.clear();
    });
    const std::string mark = kSealedPasswordMark;
    if (record.PassWord.rfind(mark, 0) == 0) {
        // A box under this home's key; anything else after the mark is an older plain password.
        if (auto plain = tolapi::openSealedSecret(record.PassWord.substr(mark.size()))) {
            record.PassWord = *plain;
        }
    }
    // Zero counts as not set for these two times. RetryCount is left out because 0 is a valid
    // choice there, meaning a single try.
    if (record.ServerConnectionTime == 0) record.ServerConnectionTime = kDefaultConnectionTime;
    if (record.DisconnectTime == 0) record.DisconnectTime = kDefaultDisconnectTime;
}

// Changes the caller's record too: its empty texts become kEmptyField.
std::string MakeParameter(TolEasyApi& easy, DbActionParameter& record) {
    forEachText(record, [](std::string& text) {
        if (text.empty()) text = kEmptyField;
    });
    // The sealed password goes into a copy, so the caller's record keeps the plain one.
    DbActionParameter written = record;
    if (record.PassWord != kEmptyField) {
        const auto sealed = tolapi::sealSecret(record.PassWord);
        // If sealing fails, the placeholder is written and the password is lost from the text
        // rather than stored in plain form.
        written.PassWord = sealed ? kSealedPasswordMark + *sealed : kEmptyField;
    }
    return writePackedFields(easy, written, kFields);
}

std::string GetEnvironmentDir() {
    std::string dir;
    GetRegString(kEnvironmentKey, "Dir", dir);
    return dir;
}

}  // namespace actions::database
