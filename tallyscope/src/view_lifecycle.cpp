// Creating views through a program's factories, the view file, and the destroy protocol. Every
// call on one of the three objects is skipped when that object was never made, so a view left
// half-made by a failing factory is torn down without touching null objects.
#include "tallyscope/program_file.h"
#include "tallyscope/view.h"
#include "view_table.h"

#include "chartkit/permancence_stream.h"
#include "chartkit/tallyscope_object.h"
#include "chartkit/text_permancence.h"
#include "platform/dynamic_library.h"
#include "platform/log.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tallyscope {
namespace {

using chartkit::CTallyScopeFramework;

// Creates, saves, loads and destroys views, each held by a CTallyScopeInstance whose record points
// to the three objects. ts_WizardStart gets the head from its caller and binds the library at
// once; ts_LoadStart goes through permanence, which reads the head from the file and binds in the
// middle of the read, so that the new objects can read the rest. Both then attach source,
// calculator and framework in that order and send a failure to failCreation. ts_DestroyTallyScope
// tracks its progress in the framework's m_destroyState and ends in finishDestroy, which deletes
// the instance.
constexpr const char* kViewFileSignature = "Tollan_TallyScope";
constexpr const char* kDefaultFactoryPrefix = "tsf_";
// Lies in the archive's own range of codes, so a path rejected before any file is touched reaches
// the caller like an archive error.
constexpr DWORD kErrorFileOpen = 9569;

// Reads at most 32 bytes, so a field without a NUL gives a 32-character string instead of running
// into the next field.
std::string fieldText(const char (&field)[kHeadTextSize]) {
    return std::string(field, strnlen(field, kHeadTextSize));
}

// A program library may be loaded only when it is a plain file name of an installed program:
// a view file names its library, and a path there would load any code.
bool isInstalledProgram(const std::string& dllName) {
    // "." and ".." contain no separator, so the next test alone would let them through.
    if (dllName.empty() || dllName == "." || dllName == "..") return false;
    if (dllName.find_first_of("/\\") != std::string::npos) return false;
    int count = 0;
    STallyScopeProgramHead* heads = nullptr;
    tls_GetTallyScopeProgramList(&count, &heads);
    for (int i = 0; i < count; ++i) {
        // The comparison is exact, case included: "View.dll" in a view file does not match an
        // installed "view.dll".
        if (fieldText(heads[i].DLLName) == dllName) return true;
    }
    return false;
}

// The cast checks nothing: the exported function must have exactly the signature of Factory. The
// name is prefix plus name, for example "tsf_CreateTallyScopeSource".
template <class Factory>
Factory findFactory(platform::HMODULE library, const std::string& prefix, const char* name) {
    return reinterpret_cast<Factory>(platform::GetProcAddress(library, (prefix + name).c_str()));
}

// Loads the head's program and makes the three objects, in the order framework, source,
// calculator; objects of an earlier binding are deleted first.
DWORD bindProgram(CTallyScopeInstance& instance) {
    STallyScope& view = *instance.view();
    instance.deleteObjects();
    const std::string dllName = fieldText(view.head.DLLName);
    if (!isInstalledProgram(dllName)) {
        platform::logLine("tallyscope: refused to load view program \"" + dllName + "\"");
        return kErrorProgramNotLoaded;
    }
    // Never unloaded: objects of its classes may outlive any one view.
    platform::HMODULE library = platform::LoadLibrary((hostFolder() / dllName).string());
    if (library == nullptr) {
        platform::logLine("tallyscope: " + platform::lastLoaderError());
        return kErrorProgramNotLoaded;
    }
    std::string prefix = fieldText(view.head.ClassName);
    if (prefix.empty()) prefix = kDefaultFactoryPrefix;

    // Each factory is looked up just before its call and fills the record directly. When the
    // source factory is missing, the framework therefore already exists in the view, and the
    // caller's teardown has to deal with it.
    auto framework = findFactory<FrameworkFactory>(library, prefix, "CreateTallyScopeFramework");
    if (framework == nullptr) return kErrorFactoryMissing;
    if (DWORD r = framework(&view.framework, &view.head)) return r;
    auto source = findFactory<SourceFactory>(library, prefix, "CreateTallyScopeSource");
    if (source == nullptr) return kErrorFactoryMissing;
    if (DWORD r = source(&view.source, &view.head)) return r;
    auto calculator = findFactory<CalculatorFactory>(library, prefix, "CreateTallyScopeCalculator");
    if (calculator == nullptr) return kErrorFactoryMissing;
    // After a 0 from here both start functions use all three pointers without a null test, so a
    // factory must not return 0 without setting its object.
    return calculator(&view.calculator, &view.head);
}

// The head group; numbers go through DWORD copies because the archive stores unsigned words.
DWORD headPermancence(chartkit::CPermancence& archive, STallyScopeProgramHead& head) {
    DWORD major = static_cast<DWORD>(head.MajorNo);
    DWORD minor = static_cast<DWORD>(head.MinorNo);
    DWORD group = static_cast<DWORD>(head.GroupNo);
    DWORD sort = static_cast<DWORD>(head.SortNo);
    chartkit::SPermancenceGroup headGroup;
    if (DWORD r = archive.BeginGroup(&headGroup, platform::FALSE_VALUE, "1TallyScopeProgramHead"))
        return r;
    if (DWORD r = archive.TextField("2ProgramName", head.DLLName, "", kHeadTextSize)) return r;
    if (DWORD r = archive.DWordField("3MajorNo", &major, 1)) return r;
    // The blank at the end is part of the field name; saving and loading share this one call, so
    // both use the same name.
    if (DWORD r = archive.DWordField("4MinorNo ", &minor, 0)) return r;
    if (DWORD r = archive.TextField("5GroupTitle", head.GroupTitle, "", kHeadTextSize)) return r;
    if (DWORD r = archive.TextField("6ProgramTitle", head.Title, "", kHeadTextSize)) return r;
    if (DWORD r = archive.TextField("7ClassName", head.ClassName, "", kHeadTextSize)) return r;
    if (DWORD r = archive.DWordField("8GroupNo", &group, 1)) return r;
    if (DWORD r = archive.DWordField("9SortNo", &sort, 1)) return r;
    if (DWORD r = archive.EndGroup()) return r;
    // Reached only when every field succeeded. A load that fails earlier leaves these four numbers
    // as they were, although the text fields are handed to the archive in place.
    head.MajorNo = static_cast<int32_t>(major);
    head.MinorNo = static_cast<int32_t>(minor);
    head.GroupNo = static_cast<int32_t>(group);
    head.SortNo = static_cast<int32_t>(sort);
    return 0;
}

DWORD permanence(CTallyScopeInstance& instance, const char* path, bool save) {
    STallyScope& view = *instance.view();
    // The record's path has 261 bytes with the NUL, so 260 bytes still fit and 261 are refused;
    // the strcpy below depends on this test.
    if (path == nullptr || std::strlen(path) >= kViewPathSize) return kErrorFileOpen;
    std::strcpy(view.path, path);

    chartkit::CPermancenceFile stream(save);
    if (DWORD r = stream.Open(path)) return r;
    // Works on the stream through its address, so the stream is declared first and destroyed last.
    chartkit::CTextPermancence archive(&stream);
    if (DWORD r = archive.FileSign(kViewFileSignature)) return r;
    if (DWORD r = headPermancence(archive, view.head)) return r;
    if (!save) {
        // Must come after the head, which names the library, and before the calls below, in which
        // the objects made here read their own parts. Saving uses the objects the view already
        // has.
        if (DWORD r = bindProgram(instance)) return r;
    }
    if (view.framework != nullptr) {
        if (DWORD r = view.framework->OnPermancence(&archive)) return r;
    }
    if (view.source != nullptr) {
        if (DWORD r = view.source->OnPermancence(&archive)) return r;
    }
    if (view.calculator != nullptr) {
        if (DWORD r = view.calculator->OnPermancence(&archive)) return r;
    }
    // The framework has a second turn after source and calculator. Saving and loading run through
    // the same sequence, so moving a call changes both.
    if (view.framework != nullptr) {
        if (DWORD r = view.framework->OnPermancence1(&archive)) return r;
    }
    return stream.Close();  // the last bytes are written here
}

void copyStartBlock(STallyScope& view, const void* startBlock) {
    DWORD length = 0;
    if (startBlock != nullptr) {
        std::memcpy(&length, startBlock, sizeof length);
        // A stated length above 68 is cut to the size of the record's block; the caller's block
        // must be readable for the stated length up to that size.
        length = std::min<DWORD>(length, kStartBlockSize);
        std::memcpy(view.startBlock, startBlock, length);
    }
    // Written last, over the copied length word, so the record states what was really taken: 100
    // becomes 68, and a null block gives 0.
    std::memcpy(view.startBlock, &length, sizeof length);
}

// A creation that failed: the destroy protocol, and when that does not finish the view (an
// object refused, or a major function runs) the instance and its objects go all the same.
DWORD failCreation(CTallyScopeInstance* instance, DWORD result) {
    // On kDestroyDone finishDestroy has already deleted the instance, so deleting it again would
    // free it twice. The caller's code is returned, not the outcome of the destroy.
    if (ts_DestroyTallyScope(instance->view()) != kDestroyDone) delete instance;
    return result;
}

// The destroy protocol's last step: the objects' last calls, then the instance goes.
void finishDestroy(CTallyScopeInstance* instance) {
    STallyScope& view = *instance->view();
    // The framework gets the first call and the last, around those of calculator and source. The
    // view is part of what the instance gives out, so it must not be used after the delete.
    if (view.framework != nullptr) view.framework->OnDestroyTallyScopeReady();
    if (view.calculator != nullptr) view.calculator->OnDestroyTallyScope();
    if (view.source != nullptr) view.source->OnDestroyTallyScope();
    if (view.framework != nullptr) view.framework->OnDestroyTallyScope();
    delete instance;
}

}  // namespace
}  // namespace tallyscope

using namespace tallyscope;

extern "C" DWORD ts_WizardStart(STallyScope** out, const STallyScopeProgramHead* head, HWND parent,
                                const void* startBlock) {
    if (out == nullptr) return kErrorProgramNotLoaded;
    *out = nullptr;
    if (head == nullptr) return kErrorProgramNotLoaded;
    auto* instance = new CTallyScopeInstance();
    STallyScope& view = *instance->view();
    copyStartBlock(view, startBlock);
    // Head and parent are stored before binding, because bindProgram takes the library name from
    // the record and passes this head to the factories.
    view.head = *head;
    view.parent = parent;

    if (DWORD r = bindProgram(*instance)) return failCreation(instance, r);
    if (DWORD r = view.source->OnAttach(&view, parent)) return failCreation(instance, r);
    // Runs with only the source attached; calculator and framework are attached once the wizard
    // has returned 0.
    if (DWORD r = view.source->OnInputWizard()) return failCreation(instance, r);
    if (DWORD r = view.calculator->OnAttach(&view, parent)) return failCreation(instance, r);
    if (DWORD r = view.framework->OnAttach2(&view, parent, true)) return failCreation(instance, r);
    view.framework->SetModify();
    *out = &view;
    return 0;
}

extern "C" DWORD ts_LoadStart(STallyScope** out, const char* path, HWND parent) {
    if (out == nullptr) return kErrorProgramNotLoaded;
    *out = nullptr;
    auto* instance = new CTallyScopeInstance();
    STallyScope& view = *instance->view();
    // A loaded view states the full 68 bytes as its length, where ts_WizardStart states 0 for a
    // null block.
    const DWORD emptyLength = kStartBlockSize;
    std::memcpy(view.startBlock, &emptyLength, sizeof emptyLength);
    view.parent = parent;

    // Also fills the head and makes the objects, so no separate bindProgram call is needed before
    // the attach calls.
    if (DWORD r = permanence(*instance, path, false)) return failCreation(instance, r);
    if (DWORD r = view.source->OnAttach(&view, parent)) return failCreation(instance, r);
    if (DWORD r = view.calculator->OnAttach(&view, parent)) return failCreation(instance, r);
    if (DWORD r = view.framework->OnAttach2(&view, parent, false)) return failCreation(instance, r);
    *out = &view;
    return 0;
}

extern "C" DWORD ts_Permanence(STallyScope* view, const char* path, int save) {
    CTallyScopeInstance* instance = findInstance(view);
    if (instance == nullptr) return kErrorProgramNotLoaded;
    return permanence(*instance, path, save != 0);
}

// Moves the framework's state from idle through asking to agreed, then finishes or defers. If a
// major function runs on the first call, the state becomes deferred and the result is 2; a second
// call after it has ended goes back to agreed, finishes and returns 1.
extern "C" int ts_DestroyTallyScope(STallyScope* view) {
    CTallyScopeInstance* instance = findInstance(view);
    if (instance == nullptr) return kDestroyRefused;
    CTallyScopeFramework* framework = view->framework;
    // The state lives in the framework, so a view without one has nowhere to record an agreement
    // and is finished without asking.
    if (framework == nullptr) {
        finishDestroy(instance);
        return kDestroyDone;
    }
    // A reference into the framework object, so it must not be touched once finishDestroy has run.
    DWORD& state = framework->m_destroyState;
    switch (state) {
        case CTallyScopeFramework::kDestroyIdle: {
            // Set before the questions, so that a destroy call made from inside one of the answers
            // is refused below instead of asking again.
            state = CTallyScopeFramework::kDestroyAsking;
            chartkit::CTallyScopeObject* asked[] = {view->calculator, view->source, framework};
            for (chartkit::CTallyScopeObject* object : asked) {
                if (object != nullptr && !object->OnIsDestroyTallyScope()) {
                    // The first refusal ends the round, later objects are not asked, and a new
                    // call starts over with all the questions.
                    state = CTallyScopeFramework::kDestroyIdle;
                    return kDestroyRefused;
                }
            }
            state = CTallyScopeFramework::kDestroyAgreed;
            break;
        }
        // The objects agreed in an earlier call, so they are not asked again; only the major
        // function is tested once more.
        case CTallyScopeFramework::kDestroyDeferred:
            state = CTallyScopeFramework::kDestroyAgreed;
            break;
        case CTallyScopeFramework::kDestroyAsking:
        // The state is still agreed while finishDestroy makes the last calls, so a destroy call
        // from one of them ends here and does not delete the instance a second time.
        case CTallyScopeFramework::kDestroyAgreed:
            return kDestroyRefused;
        default:
            break;
    }
    if (framework->IsMajorFunctionStarted()) {
        state = CTallyScopeFramework::kDestroyDeferred;
        return kDestroyBusy;
    }
    finishDestroy(instance);
    return kDestroyDone;
}
