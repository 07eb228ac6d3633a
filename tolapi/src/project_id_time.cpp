// The text form of a project id time.
#include "tolapi/project_id_time.h"

namespace tolapi {

void wd_ToProjectIDStr(std::time_t time, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr || std::strftime(out, size, "%Y/%m/%d %H:%M:%S", &local) == 0) {
        out[0] = '\0';
    }
}

}  // namespace tolapi
