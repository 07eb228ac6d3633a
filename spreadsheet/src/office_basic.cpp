// Basic functions of ours in the office's application library.
#include "office_basic.h"

#include "model_impl.h"

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/theMasterScriptProviderFactory.hpp>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {

// Installs a Basic module in the office's application library and returns a script object for one
// of its functions. The order matters: the library must exist and be loaded before its modules can
// be replaced, and the module must be in place before the script provider is asked for the
// function. The result is kept in the caller's slot, so later calls return at once.
const Reference<script::provider::XScript>& basicFunction(
    OfficeSession& session, Reference<script::provider::XScript>& slot, const char* library,
    const char* module, const char* source, const char* function) {
    // A filled slot is returned without a look at the other arguments, so different functions need
    // different slots.
    if (slot.is()) return slot;
    const Reference<uno::XComponentContext>& context = session.context();
    Reference<script::XLibraryContainer> libraries(
        context->getServiceManager()->createInstanceWithContext(
            "com.sun.star.script.ApplicationScriptLibraryContainer", context),
        UNO_QUERY_THROW);
    const OUString libraryName = OUString::createFromAscii(library);
    if (!libraries->hasByName(libraryName)) libraries->createLibrary(libraryName);
    libraries->loadLibrary(libraryName);
    Reference<container::XNameContainer> modules(libraries->getByName(libraryName),
                                                 UNO_QUERY_THROW);
    const OUString moduleName = OUString::createFromAscii(module);
    // insertByName refuses a name that is already there, so the old module has to go first.
    if (modules->hasByName(moduleName)) modules->removeByName(moduleName);
    // The source is converted as ASCII, so the Basic text must hold no other characters.
    modules->insertByName(moduleName, Any(OUString::createFromAscii(source)));
    Reference<script::provider::XScriptProvider> provider(
        script::provider::theMasterScriptProviderFactory::get(context)->createScriptProvider(
            Any(OUString("user"))),
        UNO_QUERY_THROW);
    // The slot is assigned after the steps above have succeeded; an exception before that leaves
    // it empty, and the next call sets everything up again.
    slot = provider->getScript(toOUString(std::string("vnd.sun.star.script:") + library + "." +
                                          module + "." + function +
                                          "?language=Basic&location=application"));
    if (!slot.is())
        fail(ErrorCode::Failed, std::string("the office did not set up the function ") + function);
    return slot;
}

}  // namespace spreadsheet::detail
