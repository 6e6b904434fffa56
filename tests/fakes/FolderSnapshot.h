// Everything below a folder, for tests that prove a refused request changed
// nothing: each entry's kind and permissions, a file's bytes, a link's target, all
// without following links. Two equal snapshots mean nothing was written, created,
// removed or left behind.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fakes {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& top) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status status = it->symlink_status();
    struct stat info {};
    ::lstat(it->path().c_str(), &info);
    const std::string mode = " mode " + std::to_string(info.st_mode & 07777) + " ";
    std::string& entry = entries[it->path().lexically_relative(top).string()];
    if (fs::is_symlink(status)) {
      entry = "link -> " + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(status)) {
      entry = "folder" + mode;
    } else if (fs::is_regular_file(status)) {
      entry = "file" + mode + FileBytes(it->path());
    } else {
      entry = "other" + mode;  // a pipe: reading it would wait for a writer
    }
  }
  return entries;
}

}  // namespace fakes
