#include "NKPartlyReadFile.h"

#include "NKTextHelpers.h"
#include "PropertyListFile.h"

bool NKPartlyReadFile::setAsideBeforeWriting(const std::string& path, NSError* error) {
    if (!m_path || *m_path != path) return true;
    NSError failure;
    failure.code = 0;
    const std::optional<std::string> aside = PropertyListFile::moveAside(path, &failure);
    if (!aside && failure.code != 0) {
        NKLogLine("Warning: '" + path + "' could not be read entirely and cannot be moved aside (" +
                  NKUTF8(failure.localizedDescription) + "); it is not written over");
        if (error) *error = failure;
        return false;
    }
    if (aside)
        NKLogLine("The data file '" + path + "', not read entirely, was kept as '" + *aside + "'");
    m_path.reset();
    return true;
}
