// The spreadsheet program of one workbook: a new "Excel.Application" (its own office process).
#include "actions/filing/filing_context.h"

#include "automation/class_registry.h"

namespace actions::filing {

OfficeFactory officeApplication() {
    return [](std::string& error) {
        automation::DispatchPtr application;
        automation::ErrorInfo info;
        if (automation::FAILED(automation::createObject("Excel.Application", &application, &info))) {
            error = info.description;
            return automation::DispatchPtr();
        }
        return application;
    };
}

}  // namespace actions::filing
