// Answers the office's questions about a book, as a user who wants the book opened and saved: a
// book that another program holds open is opened read-only; a stale lock file left at a path the
// book is saved to is ignored; anything else is approved or, when it cannot be, aborted. A
// question the office keeps asking is aborted after a bounded number of answers. Nothing waits
// for a person.
#pragma once

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Reference.hxx>

namespace spreadsheet {

::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>
makeInteractionHandler();

}  // namespace spreadsheet
