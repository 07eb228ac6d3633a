// The out-of-line members of the view plug-in bases, so their tables of operations live in
// ChartKit and every view program shares them.
#include "chartkit/tallyscope_object.h"

namespace chartkit {

CTallyScopeObject::~CTallyScopeObject() = default;

platform::DWORD CTallyScopeObject::OnAttach(STallyScope* view, platform::HWND /*parent*/) {
    m_view = view;
    return 0;
}

CTallyScopeFramework::~CTallyScopeFramework() = default;
CTallyScopeSource::~CTallyScopeSource() = default;
CTallyScopeCalculator::~CTallyScopeCalculator() = default;

}  // namespace chartkit
