// TempDir for tests: a fresh directory (its canonical path) that is removed with
// everything in it, with helpers to lay out files, directories and links inside it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/fatal.h"

namespace platform::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vlk-test-XXXXXX").string();
    VLK_ASSERT(::mkdtemp(tmpl.data()) != nullptr, "cannot make a temporary directory");
    path_ = std::filesystem::canonical(tmpl).string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string join(std::string_view rel) const { return path_ + "/" + std::string(rel); }
  // Writes `contents` to `rel` (creating its directories) and returns the file's path.
  std::string write(std::string_view rel, std::string_view contents) const {
    std::filesystem::path p = join(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return p.string();
  }
  void mkdir(std::string_view rel) const { std::filesystem::create_directories(join(rel)); }
  void symlink(std::string_view target, std::string_view rel) const {
    std::filesystem::path p = join(rel);
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::create_symlink(std::string(target), p);
  }

 private:
  std::string path_;
};

}  // namespace platform::testing
