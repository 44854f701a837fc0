// SPDX-License-Identifier: Apache-2.0
// Previews: a document with a job's options, the bytes the printer is sent
// for it, made by the job code into memory, and its pages drawn from those
// bytes by kanaprint-view's code. They are drawn one at a time on a thread
// of their own, never on a request's, and kept a while under a random name.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/preview_options.h"
#include "view/page_images.h"

namespace kanaprint::app {

struct PreviewLimits {
  std::size_t upload_bytes = 2 * 1024 * 1024;     // of a request's body
  std::size_t pages = 100;                        // pictures drawn of one preview
  std::size_t printer_bytes = 64 * 1024 * 1024;   // printer data of one preview
};

// How the job code prints a document of a MIME type.
enum class DocumentKind : std::uint8_t {
  kText,     // through the text library
  kEscp,     // the printer's own language, passed through
  kPicture,  // as bit images: PNG and JPEG
  kRaster,   // PWG and Apple raster, as bit images
  kOther,    // not at all
};

DocumentKind document_kind(const std::string& format);

// The MIME type of a document told from its first bytes, as PAPPL and the
// application tell a job's.
std::string detect_format(std::span<const std::uint8_t> document);

class Preview {
 public:
  enum class State : std::uint8_t { kWaiting, kDrawing, kDone };

  // What is shown; set before the preview is added, and never changed after.
  int printer_id = 0;
  std::string driver;     // the printer's
  int job_id = 0;         // the job shown; 0 for a document of the preview page
  std::time_t job_created = 0;
  std::string name;       // the document's
  std::string format;     // its MIME type
  std::shared_ptr<const std::vector<std::uint8_t>> document;
  PrintOptions options;
  Choices choices;

  // What the drawing made; to be read once state() is kDone.
  std::vector<std::uint8_t> bytes;  // what the printer is sent
  view::PagePictures pictures;
  unsigned dpi = 180;               // of the pictures
  std::string messages;             // what the job code reported
  std::string error;                // why there is nothing to show; empty when there is

  State state() const { return state_.load(std::memory_order_acquire); }

 private:
  friend class Previews;
  std::atomic<State> state_{State::kWaiting};
};

// The previews of the whole application.
class Previews {
 public:
  static Previews& instance();

  Previews() = default;
  ~Previews();
  Previews(const Previews&) = delete;
  Previews& operator=(const Previews&) = delete;

  void set_limits(const PreviewLimits& limits);
  PreviewLimits limits() const;

  // Queues `preview` for drawing and returns its name, or "" when too many
  // wait already.
  std::string add(std::shared_ptr<Preview> preview);

  // The preview called `name` of printer `printer_id`, or nullptr.
  std::shared_ptr<Preview> find(const std::string& name, int printer_id) const;

  // The name of the kept preview of a job, or "".
  std::string find_job(int printer_id, int job_id, std::time_t created) const;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<Preview> preview;
  };

  void run();
  void draw(Preview& preview, const PreviewLimits& limits);
  void drop_oldest();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  PreviewLimits limits_;
  std::deque<Entry> kept_;                      // oldest first
  std::deque<std::shared_ptr<Preview>> waiting_;
  bool stopping_ = false;
  std::string mincho_file_, gothic_file_;       // found at the first drawing
  std::thread worker_;                          // started by the first add()
};

}  // namespace kanaprint::app
