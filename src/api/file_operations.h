#pragma once

#include <string>

#include "file/file_holder.h"
#include "file/setup_file.h"

namespace tavro {

// The file-name rule of the text files: IllegalStringException "A file name must be
// specified." for an empty name, GeneralException "The file name = \"<name>\" is invalid." for
// one ending in "\\", "/" or ":"; otherwise ".csv" is appended unless the name ends in exactly
// that.
void checkFileName(std::string& name);

// The building operations through which the setup import rebuilds a setup, as a caller would
// call them.
extern const SetupOperations kSetupBuildingOperations;

}  // namespace tavro

// Implementation functions of the file operations. Each takes the exported name under which
// the caller entered, then the file name, and returns 0 or a negative error code. The text
// files are named by checkFileName and opened in text mode; a file that cannot be opened is
// refused with GeneralException "The file \"<checked name>\" cannot be opened.". A write, the
// flush or the close of an exported file that fails is GeneralException "The file \"<checked
// name>\" cannot be written." (the binary export names fileName as given). Every file is
// closed on every way out, and a file written in part keeps the lines before the failure.

// Writes the setup (patterns, events, channels with their sequences) into a text file. A name
// that would not be read back as written refuses the setup before anything is written
// (exportAscii).
int TAVRO_exportAsciiImpl(const char* functionName, const char* fileName);
// Replaces the setup with the one in a setup text file. Only a regular file is read: any other
// name (a folder, a device) cannot be opened, and that leaves the setup untouched. A read error
// fails the import like a structural error of the file, with "The file \"<checked name>\"
// cannot be read.".
int TAVRO_importAsciiImpl(const char* functionName, const char* fileName);
// Writes the expanded waveforms and measurement points of every channel into a text file.
int TAVRO_exportAscii2Impl(const char* functionName, const char* fileName);

// Writes each channel's binary waveform image, in ascending id order, to the file named
// fileName + "_" + the channel id (no extension added). A channel's file is created before its
// image is built, so a channel that fails validation leaves an empty file; the channels
// before it are complete and no later one is written.
int TAVRO_exportBinaryImpl(const char* functionName, const char* fileName);
