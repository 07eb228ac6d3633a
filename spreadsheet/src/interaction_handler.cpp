// The interaction handler of our books: answers the office's questions without a person.
#include "interaction_handler.h"

#include "question_repeats.h"
#include "uno_util.h"

#include <com/sun/star/document/OwnLockOnDocumentRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>

#include <chrono>
#include <mutex>

using namespace ::com::sun::star;

namespace spreadsheet {
namespace {

// The same question asked this many times in a row, each within kRepeatWindow of the last, is
// a loop of the office's: it gets the abort.
constexpr int kMaxRepeats = 20;
constexpr std::chrono::seconds kRepeatWindow{2};

template <class Kind>
uno::Reference<task::XInteractionContinuation> find(
    const uno::Sequence<uno::Reference<task::XInteractionContinuation>>& continuations) {
    for (const auto& c : continuations)
        if (uno::Reference<Kind>(c, uno::UNO_QUERY).is()) return c;
    return {};
}

class AnsweringHandler : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
        const auto continuations = request->getContinuations();
        const uno::Any question = request->getRequest();
        const auto abort = find<task::XInteractionAbort>(continuations);
        if (repeatedTooOften(question.getValueTypeName())) {
            if (abort.is()) abort->select();
            return;
        }
        // Saving over a path whose lock file an office left behind (one that crashed, say):
        // approving asks again without end; disapproving ignores the stale lock and saves.
        document::OwnLockOnDocumentRequest ownLock;
        if ((question >>= ownLock) && ownLock.IsStoring) {
            if (auto disapprove = find<task::XInteractionDisapprove>(continuations);
                disapprove.is()) {
                disapprove->select();
                return;
            }
        }
        // For a book locked by another program, approving is "open read-only".
        if (auto approve = find<task::XInteractionApprove>(continuations); approve.is()) {
            approve->select();
            return;
        }
        if (abort.is()) abort->select();
    }

private:
    bool repeatedTooOften(const ::rtl::OUString& kind) {
        std::lock_guard lock(m_mutex);
        return m_repeats.tooOften(toUtf8(kind), std::chrono::steady_clock::now());
    }

    std::mutex m_mutex;
    detail::QuestionRepeats m_repeats{kMaxRepeats, kRepeatWindow};
};

}  // namespace

uno::Reference<task::XInteractionHandler> makeInteractionHandler() {
    return new AnsweringHandler;
}

}  // namespace spreadsheet
