// The load-time interaction handler: approve (read-only for a locked book), else abort.
#include "interaction_handler.h"

#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>

using namespace ::com::sun::star;

namespace spreadsheet {
namespace {

class AnsweringHandler : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
        const auto continuations = request->getContinuations();
        uno::Reference<task::XInteractionContinuation> abort;
        for (const auto& c : continuations) {
            // For a book locked by another program, approving is "open read-only".
            if (uno::Reference<task::XInteractionApprove> approve(c, uno::UNO_QUERY);
                approve.is()) {
                approve->select();
                return;
            }
            if (uno::Reference<task::XInteractionAbort> a(c, uno::UNO_QUERY); a.is()) abort = c;
        }
        if (abort.is()) abort->select();
    }
};

}  // namespace

uno::Reference<task::XInteractionHandler> makeInteractionHandler() {
    return new AnsweringHandler;
}

}  // namespace spreadsheet
