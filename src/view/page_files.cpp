// SPDX-License-Identifier: Apache-2.0
// Every file is reached through the open folder (openat, renameat), so the
// folder cannot be swapped between two steps of one page. A new file is
// made with O_EXCL and O_NOFOLLOW: nothing that was already there is opened.
#include "view/page_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kanaprint::view {
namespace {

// Writes grayscale pages as numbered PNG files in one folder and clears away higher-numbered ones.
// open() must succeed first, since the other calls work through the descriptor it keeps in dir_.
// write_page() fills a temporary file and then renames it, so a page's own name never shows a
// half-written picture. open() and write_page() leave the text of a failure in error_, while
// remove_pages_after() prints its own.
constexpr const char* kProgram = "kanaprint-view";
// Names a new file may try before the folder counts as unwritable.
constexpr int kTemporaryTries = 100;

std::string page_name(std::size_t number) {
  // The number is padded to three digits but never cut: 7 gives page-007.png, 1234 gives
  // page-1234.png.
  char name[32];
  std::snprintf(name, sizeof name, "page-%03zu.png", number);
  return name;
}

}  // namespace

PageFolder::~PageFolder() {
  if (dir_ >= 0) close(dir_);
}

bool PageFolder::open(const std::string& dir) {
  dir_name_ = dir;
  // EEXIST also comes when the path is a plain file; O_DIRECTORY below then refuses it.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error_ = "cannot make " + dir + ": " + std::strerror(errno);
    return false;
  }
  dir_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    error_ = "cannot open " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string PageFolder::page_path(std::size_t number) const { return dir_name_ + "/" + page_name(number); }

bool PageFolder::write_page(std::size_t number, std::span<const std::uint8_t> pixels, std::uint32_t width,
                            std::uint32_t height) {
  const std::string name = page_name(number);
  // A hidden name beside the page's own, new to the folder.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryTries && fd < 0; ++attempt) {
    temporary = "." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
    fd = openat(dir_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt; any other error ends the loop with errno
    // kept for the message.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(number, std::strerror(errno), nullptr);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved first, because close() may change errno.
    const int error = errno;
    close(fd);
    return failed(number, std::strerror(error), temporary.c_str());
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  std::string reason;
  // A row stride of 0 means rows packed without gaps, so `pixels` must hold width * height bytes.
  if (png_image_write_to_stdio(&image, file, 0, pixels.data(), 0, nullptr) == 0) reason = image.message;
  png_image_free(&image);
  if (std::fflush(file) != 0 && reason.empty()) reason = std::strerror(errno);
  // Closed even after an earlier failure, to release the descriptor; `reason` keeps the first
  // error met.
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  if (!reason.empty()) return failed(number, reason, temporary.c_str());
  if (renameat(dir_, temporary.c_str(), dir_, name.c_str()) != 0) {
    return failed(number, std::strerror(errno), temporary.c_str());
  }
  return true;
}

bool PageFolder::failed(std::size_t number, const std::string& reason, const char* temporary) {
  error_ = "cannot write " + page_path(number) + ": " + reason;
  if (temporary != nullptr) unlinkat(dir_, temporary, 0);
  return false;
}

void PageFolder::remove_pages_after(std::size_t last, std::FILE* err) {
  for (std::size_t number = last + 1;; ++number) {
    const std::string name = page_name(number);
    struct stat status {};
    // The first number without an entry ends the sweep: with `last` 3 and pages 4, 5 and 7
    // present, 7 stays. A symbolic link is judged as itself, so it counts as no regular file.
    if (fstatat(dir_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(status.st_mode)) {
      std::fprintf(err, "%s: %s is no page file of an earlier run and stays\n", kProgram,
                   page_path(number).c_str());
      continue;
    }
    if (unlinkat(dir_, name.c_str(), 0) != 0) {
      std::fprintf(err, "%s: cannot remove %s: %s\n", kProgram, page_path(number).c_str(), std::strerror(errno));
    }
  }
}

}  // namespace kanaprint::view
