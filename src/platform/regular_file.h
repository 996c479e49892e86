#pragma once

#include <cstdio>
#include <string>

namespace tavro::platform {

// The file of the name opened for reading in text mode ("r"), or null when it cannot be opened
// or is no regular file: a folder (which POSIX opens for reading, to fail at the first read),
// a device such as /dev/null or NUL, a pipe. Opening never waits for a writer of a pipe.
std::FILE* openRegularFileForReading(const std::string& name);

}  // namespace tavro::platform
