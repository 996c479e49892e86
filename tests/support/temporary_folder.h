#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A new, empty folder of its own under the system's temporary folder, removed with everything
// in it when the object goes. Paths are handed out as the platform writes them, so they can be
// passed to the library's file operations as they are.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }
  // The path of a name inside the folder.
  std::string file(const std::string& name) const;
  // The names of the files in the folder, sorted.
  std::vector<std::string> fileNames() const;
  // The bytes of a file in the folder; empty when it cannot be read.
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path folder;
};

// Makes a folder the current folder for its lifetime, then returns to the one before.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path previous;
};
