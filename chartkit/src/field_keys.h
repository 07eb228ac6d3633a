// The per-process keys of fields (data_source.h): a field with a key drops it when it goes.
#pragma once

namespace chartkit {
class CGDBField;
void ForgetFieldKey(CGDBField* field);
}  // namespace chartkit
