// A folder of the bench's own holding a new, empty project made by planbase, for the benches that
// save projects. Header only; the benchmark links planbase.
#pragma once

#include "bench_fixture.h"

#include "planbase/base_project.h"

#include <string>

namespace bench_support {

// A TempFolder "<prefix>-XXXXXX" with the empty project `projectName` in it, removed with the
// object (or when the program ends first).
class ProjectFolder {
public:
    ProjectFolder(const std::string& prefix, const std::string& projectName)
        : m_folder(prefix), m_project(m_folder.file(projectName)) {
        if (planbase::createBaseProject(m_project) != 0) m_project.clear();
    }

    std::string file(const std::string& name) const { return m_folder.file(name); }
    // The project's path; empty when it could not be made.
    const std::string& project() const { return m_project; }

private:
    TempFolder m_folder;
    std::string m_project;
};

}  // namespace bench_support
