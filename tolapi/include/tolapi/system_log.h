// The process-wide system log: one CLog per process linked to the shared block "Corvane_Net__LOG"
// (or a named log), with its file from the environment, and the plain functions every writer
// calls. All of them run under one lock of the process and may be called from any thread.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/shared_log.h"

#include <string>

namespace tolapi {

class CEnvironment;

// The process-wide log: a CLog whose file is the install folder + "LogFileName".
class CORVANE_TOLAPI_EXPORT CSystemLog : public CLog {
public:
    explicit CSystemLog(std::string file) : m_file(std::move(file)) {}
    std::string GetLogFileName() override { return m_file; }

private:
    std::string m_file;
};

// Makes the process-wide log when there is none, from the environment's log parameters, linked
// to the log `name` (null: "LOG"). A later call with a log already made does nothing.
CORVANE_TOLAPI_EXPORT void LogSystemInit(CEnvironment* environment, const char* name);
// Writes an entry (text then more), making the log from a fresh environment first when needed.
CORVANE_TOLAPI_EXPORT void OutputLog(platform::BYTE kind, const char* text, const char* more);
// Empties the log, making it first when needed.
CORVANE_TOLAPI_EXPORT void OutputLogClear();
// Destroys the process-wide log (leaves the viewer link, closes the block).
CORVANE_TOLAPI_EXPORT void LogSystemTem();
// The process-wide log, or null. Valid until LogSystemTem.
CORVANE_TOLAPI_EXPORT CLog* GetLogSystemCtrl();

}  // namespace tolapi
