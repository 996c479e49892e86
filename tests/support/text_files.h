#pragma once

#include <string>

// What a line feed written in text mode becomes on this platform ("\n", or "\r\n" on Windows).
std::string textModeLineEnd();

// Bytes written in text mode with the platform's line ends turned back into "\n".
std::string fromTextMode(const std::string& bytes);

// The bytes of a file, unconverted; empty when it cannot be read.
std::string readBinaryFile(const std::string& path);

// A path in the test's temporary folder, unique per call within the process.
std::string temporaryPath(const std::string& stem);
