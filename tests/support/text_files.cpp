#include "support/text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

std::string readBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string temporaryPath(const std::string& stem) {
  static int counter = 0;
  return ::testing::TempDir() + "tavro_" + stem + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(++counter);
}

std::string textModeLineEnd() {
  std::string path = temporaryPath("line_end");
  if (std::FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs("\n", file);
    std::fclose(file);
  }
  std::string written = readBinaryFile(path);
  std::remove(path.c_str());
  return written;
}

std::string fromTextMode(const std::string& bytes) {
  const std::string lineEnd = textModeLineEnd();
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.compare(i, lineEnd.size(), lineEnd) == 0) {
      text += '\n';
      i += lineEnd.size();
    } else {
      text += bytes[i++];
    }
  }
  return text;
}
