#pragma once

#include <cstdio>
#include <string>

namespace tavro::platform {

// Files at the library's fixed location: the debug-dump marker "TAVRO_DEBUG", the dump files
// "TAVRO_<channel id>.<ext>" and the export limit file "TAVRO_exportAscii2". On Windows the
// location is the root folder of drive C ("C:\"); on POSIX it is /tmp.
//
// The location may be writable by everyone, so a planted link must not redirect what the
// library reads or writes there: names are opened without following a symbolic link, only a
// regular file owned by this process's user is used, and files are created readable and
// writable by their owner only.

// The full path of a fixed file name.
std::string fixedFilePath(const std::string& name);

// The fixed file opened for reading in text mode, or null when it is absent or refused.
std::FILE* openFixedFileForReading(const std::string& name);
// The fixed file created or truncated and opened for writing in text mode ("w"), or null when
// it cannot be opened or is refused.
std::FILE* openFixedFileForWriting(const std::string& name);

// Moves the fixed location for this process (a folder path ending without a separator), so
// that tests do not share it; an empty text restores the platform's location.
void setFixedFileFolder(const std::string& folder);

}  // namespace tavro::platform
