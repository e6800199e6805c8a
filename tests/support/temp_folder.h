// A folder of a test's own under the system's temporary folder ($TMPDIR, else /tmp), made by
// mkdtemp so that no other case, run or checkout running at the same time can share it, and
// removed with everything in it at the end. Names built from a process id or a test's seed are
// not enough: other checkouts run the same tests at the same moment.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

class TempFolder {
 public:
  // `prefix` starts the folder's name, so a folder left by a killed run says whose it was.
  explicit TempFolder(const std::string& prefix = "phalanx-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder like " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A name inside the folder, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
