// The writer of the Input Data dialog: TolEasy's WriteDevice, unless a caller put another in its
// place.
#include "watchpane/input_data_dlg.h"

#include "toleasy/toleasy.h"

namespace watchpane {

namespace {

DeviceWriter& replacedWriter() {
    static DeviceWriter writer;
    return writer;
}

// TolEasy's write through its own client handle, waited for while every message of the thread
// (and the Qt events) runs.
int writeThroughTolEasy(const char* nodeName, const char* deviceName, const void* data,
                        platform::WORD count, platform::WORD kind) {
    return WriteDevice(nodeName, deviceName, data, count, kind);
}

}  // namespace

DeviceWriter SetDeviceWriter(DeviceWriter writer) {
    DeviceWriter previous = std::move(replacedWriter());
    replacedWriter() = std::move(writer);
    return previous;
}

DeviceWriter GetDeviceWriter() {
    if (replacedWriter()) return replacedWriter();
    return writeThroughTolEasy;
}

}  // namespace watchpane
