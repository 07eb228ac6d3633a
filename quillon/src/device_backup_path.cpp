// The backup file's path from the dialog's inputs.
#include "quillon/device_backup_path.h"

#include "quillon/device_backup_file.h"
#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"

#include "platform/text_format.h"

#include <sys/stat.h>

#include <cstdio>

namespace quillon {
namespace {

// Builds a backup's full path from folder, file name, node, device and time, and settles whether
// it can be written before handing it out. MakeBackupFilePath refuses missing inputs first, joins
// folder and name, expands the macros, adds the extension for the format, and then probes the
// disk. The caller's path is set only on success; refusals come back as message codes.
void replaceAll(std::string& text, const std::string& macro, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains its own macro is not
    // expanded again and the loop ends.
    for (size_t at = 0; (at = text.find(macro, at)) != std::string::npos; at += value.size())
        text.replace(at, macro.size(), value);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string twoDigits(int value) {
    return platform::formatText("%02d", {value});
}

}  // namespace

std::string ExpandNameMacros(const std::string& pattern, const std::string& node, const std::string* device,
                             std::time_t time) {
    std::string full = pattern;
    if (full.find('%') == std::string::npos) return full;
    replaceAll(full, "%NODE", node);
    replaceAll(full, "%node", node);
    if (device != nullptr) {
        std::string text = *device;
        // A slash in a device name would split the path into folders, so "a/b" goes in as "a^b".
        replaceAll(text, "/", "^");
        // Has to run before the day macro: "%D" is the start of "%DEVICE", and on the 7th it would
        // turn that into "07EVICE".
        replaceAll(full, "%DEVICE", text);
        replaceAll(full, "%device", text);
    }
    std::tm local{};
    localtime_r(&time, &local);
    replaceAll(full, "%Y", platform::formatText("%04d", {local.tm_year + 1900}));
    replaceAll(full, "%M", twoDigits(local.tm_mon + 1));
    replaceAll(full, "%D", twoDigits(local.tm_mday));
    replaceAll(full, "%h", twoDigits(local.tm_hour));
    replaceAll(full, "%m", twoDigits(local.tm_min));
    replaceAll(full, "%s", twoDigits(local.tm_sec));
    return full;
}

uint32_t MakeBackupFilePath(const BackupPathInputs& in, std::string& path) {
    if (in.folder.empty()) return kBackupEnterFolder;
    if (in.fileName.empty()) return kBackupEnterFileName;
    if (in.fileName.find_first_of("\\/") != std::string::npos) return kBackupBadFileName;
    std::string full = in.folder;
    if (full.back() != '/' && full.back() != '\\') full += '/';
    full += in.fileName;
    full = ExpandNameMacros(full, in.node, &in.device, in.time);
    if (in.format == kBackupFormatBin) {
        if (!endsWith(full, ".bin")) full += ".bin";
    } else if (in.format >= kBackupFormatSigned && in.format <= kBackupFormatHex) {
        if (!endsWith(full, ".csv")) full += ".csv";
    } else {
        return kBackupUnscheduled;
    }
    std::string folder = in.folder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kBackupBadFolder;
    if (::stat(full.c_str(), &info) == 0) {
        // Read-only as a file attribute: no write permission for anyone.
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return kBackupReadOnly;
        if (!YesNoBox(kBackupAskReplace)) return kBackupStopped;
    } else {
        // Opening for writing proves the name usable and leaves an empty file at the path; failure
        // to open counts as a bad name.
        std::FILE* file = std::fopen(full.c_str(), "w");
        if (!file) return kBackupBadFileName;
        if (std::fclose(file) != 0) return kBackupUnscheduled;
    }
    path = full;
    return 0;
}

}  // namespace quillon
