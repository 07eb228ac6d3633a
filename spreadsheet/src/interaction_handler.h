// Answers the office's questions while a book loads, as a user who wants the book opened: a book
// that another program holds open is opened read-only; anything else that asks is approved or,
// when it cannot be, aborted. Nothing waits for a person.
#pragma once

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Reference.hxx>

namespace spreadsheet {

::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>
makeInteractionHandler();

}  // namespace spreadsheet
