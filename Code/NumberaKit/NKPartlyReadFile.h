// A data file that was there but could not be read entirely (not a dictionary, a list of the
// wrong kind, entries we skipped). What we could not read is still the user's: the file is
// moved aside, as "<name>.unreadable", before the first write over it.
#ifndef NUMBERA_KIT_NK_PARTLY_READ_FILE_H
#define NUMBERA_KIT_NK_PARTLY_READ_FILE_H

#include <optional>
#include <string>

#include "NSError.h"

class NKPartlyReadFile {
  public:
    void note(const std::string& path) { m_path = path; }
    const std::optional<std::string>& path() const { return m_path; }
    // Before `path` is written: moves the noted file aside when it is that one. False, with a
    // log line and the reason in the error (may be null), when it could not be moved; nothing
    // may be written then.
    bool setAsideBeforeWriting(const std::string& path, NSError* error = nullptr);

  private:
    std::optional<std::string> m_path;
};

#endif
