// SPDX-License-Identifier: Apache-2.0
// The preview page answers GET with the form (and a preview, when the
// query names one) and POST with the form's actions. A request never draws:
// it queues a preview and is sent to a page that shows it once drawn,
// refreshing itself until then. A request's fields pick a preview by its
// random name and a page by its number, and choose among the values the
// printer offers; they never name a file, and everything echoed is escaped.
#include "app/preview_web.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "app/drivers.h"
#include "app/form_data.h"
#include "app/html.h"
#include "app/preview_jobs.h"
#include "app/web_pages.h"

namespace kanaprint::app {
namespace {

// Serves a printer's preview page, the picture of each page and the raw printer bytes as three web
// resources. set_up_previews stores the settings that add_preview_pages and print_bytes read, so
// it has to run first. Each callback gets its printer through the data pointer registered with it,
// and asks for authorization before it reads the request. on_get and on_post put new previews into
// the shared Previews store and redirect to the name it returns, while show builds the page for
// messages, failures and previews already stored. page_picture and printer_data then read the
// finished preview by that same name.
constexpr std::size_t kMaxDrain = 64 * 1024 * 1024;  // of a body too large to take, read and dropped
constexpr std::size_t kMaxNameBytes = 120;
constexpr int kRefreshSeconds = 1;
constexpr unsigned kShownDpi = 90;  // the pictures are drawn at 180 or 360: sharp when zoomed
constexpr char kPastedText[] = "Pasted text";

// Written by set_up_previews and read without a lock by the functions below, so it must be in
// place before requests are served.
PreviewSettings g_settings;

// --- The request --------------------------------------------------------

enum class Body : std::uint8_t { kRead, kTooLarge, kFailed };

// The request's body, when it is no larger than `limit`.
Body read_body(http_t* http, std::size_t limit, std::vector<std::uint8_t>& body) {
  const off_t length = httpGetLength2(http);
  // A length of 0 or less tells nothing, as with a body sent in chunks, so it passes here and the
  // loop counts what really comes.
  if (length > 0 && static_cast<std::uintmax_t>(length) > limit) return Body::kTooLarge;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = httpRead2(http, reinterpret_cast<char*>(buffer.data()), buffer.size());
    if (got < 0) return Body::kFailed;
    if (got == 0) return Body::kRead;
    // Compared by subtraction, which cannot wrap because the body never grows past the limit: with
    // a limit of 100 and 90 bytes held, 20 more are over the 10 left. The bytes just read are
    // dropped, and on_post drains the rest.
    if (static_cast<std::size_t>(got) > limit - body.size()) return Body::kTooLarge;
    body.insert(body.end(), buffer.begin(), buffer.begin() + got);
  }
}

// Reads the rest of a body and drops it, so that the browser, which sends
// all of it before it reads the answer, gets to see the answer; false when
// more than kMaxDrain comes (the connection is then closed).
bool drain(http_t* http) {
  std::vector<char> buffer(64 * 1024);
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = httpRead2(http, buffer.data(), buffer.size());
    // 0 is the end of the body, with the connection still usable; a negative result is a failed
    // read and counts as not drained.
    if (got <= 0) return got == 0;
    total += static_cast<std::size_t>(got);
    if (total > kMaxDrain) return false;
  }
}

// A missing field and an empty one both give "". Callers that must tell them apart, as for
// checkboxes, test the pointer first.
std::string text_of(const FormField* field) {
  if (field == nullptr) return "";
  return {reinterpret_cast<const char*>(field->value.data()), field->value.size()};
}

// The choices the form sent; a vendor option the form left out is a
// checkbox left empty.
Choices choices_of_form(const std::vector<FormField>& fields, const PrinterChoices& printer) {
  Choices choices;
  choices.media = text_of(find_field(fields, "media"));
  for (const VendorChoice& option : printer.vendor) {
    const FormField* field = find_field(fields, option.name);
    // Only fields that came are entered. print_options then reads a missing boolean as "false" and
    // refuses any other missing option.
    if (field != nullptr) choices.vendor.emplace_back(option.name, text_of(field));
  }
  for (const VendorChoice& option : printer.picture) {
    const FormField* field = find_field(fields, option.name);
    // Unlike a vendor option, a missing picture option takes the printer's default, so each of
    // them has an entry.
    choices.picture.emplace_back(option.name, field != nullptr ? text_of(field) : option.default_value);
  }
  const std::string copies = text_of(find_field(fields, "copies"));
  // The range is checked again in print_options, which has the message for it.
  choices.copies = static_cast<int>(form_number(copies.c_str(), 1, kMaxCopies));
  choices.page_ranges = valid_text(text_of(find_field(fields, "page-ranges")), 64);
  return choices;
}

// The file name of an upload without the folders some browsers send.
std::string file_name(const std::string& path) {
  // Both separators count, whatever system the browser runs on: "C:\letters\may.txt" and
  // "letters/may.txt" both give "may.txt".
  const std::size_t slash = path.find_last_of("/\\");
  return valid_text(slash == std::string::npos ? path : path.substr(slash + 1), kMaxNameBytes);
}

// PAPPL keeps the pointer to a job's name for as long as the job lives, so
// the names given to jobs printed from the page live as long as the
// program: each distinct name once, up to a bound, then a common name.
const char* lasting_name(const std::string& name) {
  constexpr std::size_t kMaxNames = 4096;
  static std::mutex mutex;
  static std::set<std::string> names;
  // Requests may be served on several threads at once, and the set is shared by all of them.
  const std::lock_guard lock(mutex);
  const auto found = names.find(name);
  // A known name is found before the bound is looked at, so it keeps working when the set is full.
  if (found != names.end()) return found->c_str();
  if (names.size() >= kMaxNames) return "Preview";
  // The nodes of a std::set do not move when others are inserted, and no name is erased, so the
  // pointer stays good. A container that moves its strings would break the names of jobs already
  // made.
  return names.insert(name).first->c_str();
}

// Spools `bytes` and makes them a job of the printer's own format, which
// passes them through unchanged: the job prints exactly what the preview
// shows. Its number, or 0 with `error` set.
int print_bytes(pappl_printer_t* printer, const Preview& preview, const std::string& username, std::string& error) {
  std::string path = g_settings.spool_directory + "/kanaprint-preview-XXXXXX";
  // mkostemp replaces the six X in place, so from here on `path` is the name of the new file.
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::string("The job cannot be spooled: ") + std::strerror(errno) + ".";
    return 0;
  }
  std::size_t written = 0;
  while (written < preview.bytes.size()) {
    // write may take only part of the bytes, so each round goes on from `written`. An interrupted
    // call is repeated; any other failure leaves the loop with the count short.
    const ssize_t n = write(fd, preview.bytes.data() + written, preview.bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // errno is saved now because close() may change it.
  const int write_error = written == preview.bytes.size() ? 0 : errno;
  // close() may be the first to report that the data did not reach the disk, so its result decides
  // too. It comes first in the condition so that the descriptor is closed after a failed write as
  // well.
  if (close(fd) != 0 || write_error != 0) {
    error = std::string("The job cannot be spooled: ") + std::strerror(write_error != 0 ? write_error : errno) + ".";
    unlink(path.c_str());
    return 0;
  }
  // On success the spooled file is left in place for the job to read. The name goes through
  // lasting_name because the preview, and its own string with it, may be gone before the job is.
  pappl_job_t* job = papplJobCreateWithFile(printer, username.c_str(), kEscpFormat, lasting_name(preview.name), 0,
                                            nullptr, path.c_str());
  if (job == nullptr) {
    // No job took the file over, so it is removed here.
    unlink(path.c_str());
    error = "The printer is busy with another job: print again when it is done.";
    return 0;
  }
  return papplJobGetID(job);
}

// --- The page -----------------------------------------------------------

void append_number(std::string& out, std::size_t n) { out += std::to_string(n); }

// An empty message writes nothing, so callers pass theirs on without a test. `role` goes out
// unescaped and has to be a literal, as "alert" and "status" are.
void banner(std::string& out, const std::string& message, const char* role) {
  if (message.empty()) return;
  out += "          <div class=\"banner\" role=\"";
  out += role;
  out += "\">";
  append_html(out, message);
  out += "</div>\n";
}

// Leaves the form element open: the caller adds its fields and the closing tag. The hidden session
// token is what on_post checks before it acts, so a form built without this function would be
// refused. The multipart encoding is needed too, for the upload and because on_post parses no
// other.
void start_form(std::string& out, pappl_client_t* client, const std::string& action) {
  char token[256];
  out += "          <form action=\"";
  append_html(out, action);
  out += "\" method=\"post\" enctype=\"multipart/form-data\">\n";
  out += "          <input type=\"hidden\" name=\"session\" value=\"";
  append_html(out, papplClientGetCSRFToken(client, token, sizeof token));
  out += "\">\n";
}

// Only the value is escaped; the name must be a literal.
void hidden(std::string& out, const char* name, const std::string& value) {
  out += "          <input type=\"hidden\" name=\"";
  out += name;
  out += "\" value=\"";
  append_html(out, value);
  out += "\">\n";
}

// A value that is not selected needs no mark. When no value of a list is, the browser shows the
// first.
void option_element(std::string& out, const std::string& value, const std::string& label, bool selected) {
  out += "<option value=\"";
  append_html(out, value);
  out += selected ? "\" selected>" : "\">";
  append_html(out, label);
  out += "</option>";
}

// Returns a pointer, so that a missing option, which falls back to its default, differs from one
// whose value is empty. It points into `values`, which must outlive its use.
const std::string* chosen(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return &value;
  return nullptr;
}

// A row of the form for `option`, its value `value` or else its default.
void append_option(std::string& out, const VendorChoice& option, const std::string* value) {
  const std::string current = value != nullptr ? *value : option.default_value;
  out += "            <tr><th><label for=\"";
  append_html(out, option.name);
  out += "\">";
  append_html(out, option_label(option.name));
  out += ":</label></th><td>";
  if (option.kind == VendorChoice::Kind::kBoolean) {
    out += "<input type=\"checkbox\" id=\"";
    append_html(out, option.name);
    out += "\" name=\"";
    append_html(out, option.name);
    // The box sends "true" when ticked and nothing when empty, so the unticked state reaches
    // print_options as a missing option.
    out += current == "true" ? "\" value=\"true\" checked>" : "\" value=\"true\">";
  } else {
    out += "<select id=\"";
    append_html(out, option.name);
    out += "\" name=\"";
    append_html(out, option.name);
    out += "\">";
    for (const std::string& v : option.values) option_element(out, v, value_label(option.name, v), v == current);
    out += "</select>";
  }
  out += "</td></tr>\n";
}

// The form: a new document, or the one of `preview` kept, and the options.
void append_form(std::string& out, pappl_client_t* client, pappl_printer_t* printer, const PrinterChoices& offer,
                 const Choices& choices, const std::string& preview_name, const Preview* preview) {
  start_form(out, client, page_path(printer, "preview"));
  // The name of the preview goes back with the form, so that on_post can use its document again
  // when neither a file nor a text is given.
  if (preview != nullptr) hidden(out, "p", preview_name);
  out += "          <table class=\"form\">\n"
         "            <tr><th><label for=\"file\">File:</label></th><td><input type=\"file\" id=\"file\" "
         "name=\"file\"></td></tr>\n"
         "            <tr><th><label for=\"text\">Or text:</label></th><td><textarea id=\"text\" name=\"text\" "
         "rows=\"6\" cols=\"60\" lang=\"ja\" aria-describedby=\"text-note\"></textarea><br>\n"
         "              <span id=\"text-note\">Text pasted here is read as UTF-8.";
  if (preview != nullptr) {
    out += " Leave both empty to keep ";
    append_html(out, preview->name);
    out += ".";
  }
  out += "</span></td></tr>\n";

  out += "            <tr><th><label for=\"media\">Paper:</label></th><td><select id=\"media\" name=\"media\">";
  for (const MediaChoice& media : offer.media)
    option_element(out, media.name, media.label, media.name == choices.media);
  out += "</select></td></tr>\n";

  // The rows follow the printer's offer and not the choices, so an option the choices lack still
  // gets its row, at the default.
  for (const VendorChoice& option : offer.vendor) append_option(out, option, chosen(choices.vendor, option.name));
  for (const VendorChoice& option : offer.picture) append_option(out, option, chosen(choices.picture, option.name));

  out += "            <tr><th><label for=\"copies\">Copies:</label></th><td><input type=\"number\" id=\"copies\" "
         "name=\"copies\" min=\"1\" max=\"";
  append_number(out, kMaxCopies);
  out += "\" value=\"";
  // A count of 0, from options that set none or from a field that could not be read, is shown as
  // 1, the least the field allows.
  append_number(out, static_cast<std::size_t>(choices.copies > 0 ? choices.copies : 1));
  out += "\"></td></tr>\n"
         "            <tr><th><label for=\"page-ranges\">Pages:</label></th><td><input type=\"text\" "
         "id=\"page-ranges\" name=\"page-ranges\" size=\"10\" aria-describedby=\"pages-note\" value=\"";
  append_html(out, choices.page_ranges);
  out += "\"> <span id=\"pages-note\">all when empty, or one page or a range of them, as 2-5</span></td></tr>\n"
         "            <tr><th></th><td><button type=\"submit\" name=\"action\" value=\"preview\">Show the "
         "pages</button></td></tr>\n"
         "          </table>\n"
         "          </form>\n";
}

// The preview: waiting, failed, or every page drawn.
void append_preview(std::string& out, pappl_client_t* client, pappl_printer_t* printer, const Preview& preview,
                    const std::string& name) {
  out += "          <h2>";
  append_html(out, preview.name);
  out += "</h2>\n";
  // The messages, the error, the pictures and the bytes are read only past this point, once the
  // state says they are finished.
  if (preview.state() != Preview::State::kDone) {
    out += "          <p role=\"status\">The pages are being drawn; this page shows them when they are.</p>\n";
    return;
  }
  // Messages come before the error and are shown along with it, since they may tell what led to
  // it.
  if (!preview.messages.empty()) {
    out += "          <pre>";
    append_html(out, preview.messages);
    out += "</pre>\n";
  }
  if (!preview.error.empty()) {
    banner(out, preview.error, "alert");
    return;
  }
  const std::size_t count = preview.pictures.page_count;
  // Fewer pictures may be kept than the document has pages: 30 pages with 20 pictures read "30
  // pages; the first 20 are shown".
  const std::size_t shown = preview.pictures.pages.size();
  out += "          <p id=\"page-count\">";
  append_number(out, count);
  out += count == 1 ? " page" : " pages";
  if (shown < count) {
    out += "; the first ";
    append_number(out, shown);
    out += " are shown";
  }
  out += ". The printer is sent <a href=\"";
  append_html(out, page_path(printer, "preview/data") + "?p=" + name);
  out += "\">";
  append_number(out, preview.bytes.size());
  out += preview.bytes.size() == 1 ? " byte</a>.</p>\n" : " bytes</a>.</p>\n";
  // Without bytes there is nothing to print, so the button is left out; on_post checks the same
  // again, as a request need not come from the button.
  if (!preview.bytes.empty()) {
    start_form(out, client, page_path(printer, "preview"));
    hidden(out, "p", name);
    out += "          <p><button type=\"submit\" name=\"action\" value=\"print\">Print these pages</button></p>\n"
           "          </form>\n";
  }
  const std::string picture = page_path(printer, "preview/page") + "?p=" + name + "&n=";
  out += "          <div class=\"pages\">\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const view::PagePicture& page = preview.pictures.pages[i];
    out += "            <figure style=\"display:inline-block;vertical-align:top;margin:0 1em 1em 0\"><img src=\"";
    // Page numbers in the query start at 1, and page_picture takes the 1 off again. The whole
    // address is escaped, which turns its "&" into the entity an attribute needs.
    append_html(out, picture + std::to_string(i + 1));
    out += "\" width=\"";
    // Multiplied before it is divided, as these are whole numbers: 1440 dots at 180 dpi give 720
    // pixels, whereas 90 / 180 taken first would give 0.
    append_number(out, page.width * kShownDpi / preview.dpi);
    out += "\" height=\"";
    append_number(out, page.height * kShownDpi / preview.dpi);
    out += "\" lang=\"ja\" style=\"max-width:100%;height:auto;border:1px solid #888;background:#fff\" alt=\"";
    // The text of the page stands in for its picture where that cannot be seen.
    append_html(out, page.text.empty() ? std::string("(no text)") : page.text);
    out += "\"><figcaption>Page ";
    append_number(out, i + 1);
    out += " of ";
    append_number(out, count);
    out += "</figcaption></figure>\n";
  }
  out += "          </div>\n";
}

void send_page(pappl_client_t* client, pappl_printer_t* printer, const std::string& body, bool refresh) {
  papplClientHTMLPrinterHeader(client, printer, "Preview", refresh ? kRefreshSeconds : 0, nullptr, nullptr);
  // The body goes out as it is and not as a format string, so a "%" in a document's text or name
  // does no harm. Everything from outside must have been escaped by then.
  papplClientHTMLPuts(client, body.c_str());
  papplClientHTMLPrinterFooter(client);
}

// The whole page: a message, the preview named, the form.
void show(pappl_client_t* client, pappl_printer_t* printer, const std::string& message, const std::string& name,
          const Preview* preview, const Choices* choices) {
  const PrinterChoices offer = printer_choices(printer);
  std::string body;
  banner(body, message, "status");
  if (preview != nullptr) append_preview(body, client, printer, *preview, name);
  body += preview != nullptr ? "          <h2>Change and look again</h2>\n" : "          <h2>Document</h2>\n";
  const Choices defaults = default_choices(offer);
  // Choices just sent come first, so that a refused form keeps what was entered; then those of the
  // preview, then the printer's defaults. `defaults` is a variable of its own because `shown` may
  // refer to it until the form is written.
  const Choices& shown = choices != nullptr ? *choices : preview != nullptr ? preview->choices : defaults;
  append_form(body, client, printer, offer, shown, name, preview);
  send_page(client, printer, body, preview != nullptr && preview->state() != Preview::State::kDone);
}

// See Other makes the browser fetch the page with GET, so reloading it does not send the form
// again. The query is added unescaped, so callers pass only preview names and numbers.
bool redirect(pappl_client_t* client, pappl_printer_t* printer, const std::string& query) {
  const std::string location = page_path(printer, "preview") + "?" + query;
  return papplClientRespondRedirect(client, HTTP_STATUS_SEE_OTHER, location.c_str());
}

// --- Actions ------------------------------------------------------------

// A preview of a job whose document is kept: made once, then found again.
bool show_job(pappl_client_t* client, pappl_printer_t* printer, int job_id) {
  pappl_job_t* job = papplPrinterFindJob(printer, job_id);
  // No such job and a job without kept pages both leave the path empty, and get the same message.
  const std::string document_path = job != nullptr && job_pages_kept(job) ? papplJobGetFilename(job) : "";
  if (document_path.empty()) {
    show(client, printer, "Job " + std::to_string(job_id) + " has no pages to show: its document is not kept.", "",
         nullptr, nullptr);
    return true;
  }
  const int printer_id = papplPrinterGetID(printer);
  const std::time_t created = papplJobGetTimeCreated(job);
  // The time of creation is part of the key, so another job that comes to have the same number is
  // not shown the pages of the earlier one.
  std::string name = Previews::instance().find_job(printer_id, job_id, created);
  if (!name.empty()) return redirect(client, printer, "p=" + name);

  auto preview = std::make_shared<Preview>();
  preview->printer_id = printer_id;
  if (const char* driver = papplPrinterGetDriverName(printer)) preview->driver = driver;
  preview->job_id = job_id;
  preview->job_created = created;
  preview->name = valid_text(std::string("Job ") + std::to_string(job_id) + ": " + papplJobGetName(job), kMaxNameBytes);
  preview->format = papplJobGetFormat(job);
  // The options are those the job itself would print with, not choices from a form. The result may
  // be null, which is tested together with the document below.
  preview->options.reset(papplJobCreatePrintOptions(job, 0, false));
  auto document = std::make_shared<std::vector<std::uint8_t>>();
  // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link.
  const int fd = open(document_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const std::size_t limit = Previews::instance().limits().printer_bytes;
  bool read = fd >= 0;
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (read) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || document->size() + static_cast<std::size_t>(got) > limit) {
      // 0 is the end of the file and the only good way out. A read error or a document past the
      // limit sets `read` to false, and the part read so far is not used.
      read = got == 0;
      break;
    }
    document->insert(document->end(), buffer.begin(), buffer.begin() + got);
  }
  if (fd >= 0) close(fd);
  if (!read || !preview->options) {
    show(client, printer, "The document of job " + std::to_string(job_id) + " cannot be read, or is too large.", "",
         nullptr, nullptr);
    return true;
  }
  preview->document = std::move(document);
  // Worked out from the job's options, so that the form under the preview starts from how the job
  // was printed. It has to come before add, which takes the preview over.
  preview->choices = choices_of(*preview->options, printer_choices(printer));
  name = Previews::instance().add(std::move(preview));
  // An empty name means that the store did not take the preview, so there is no page to redirect
  // to.
  if (name.empty()) {
    show(client, printer, "Too many pages are being drawn: try again in a moment.", "", nullptr, nullptr);
    return true;
  }
  return redirect(client, printer, "p=" + name);
}

bool on_get(pappl_client_t* client, pappl_printer_t* printer) {
  const QueryForm query(client);
  if (const char* job = query.get("job")) {
    const long id = form_number(job, 1, INT_MAX);
    // Anything below 1 means the field held no usable number. The upper bound of INT_MAX makes the
    // cast to int below lose nothing.
    if (id < 1) {
      show(client, printer, "There is no such job.", "", nullptr, nullptr);
      return true;
    }
    return show_job(client, printer, static_cast<int>(id));
  }
  const char* name = query.get("p");
  if (name == nullptr) {
    show(client, printer, "", "", nullptr, nullptr);
    return true;
  }
  // The shared pointer keeps the preview alive while its page is built, even if the store lets go
  // of it meanwhile. The printer's number is part of the search, as each printer has its own page.
  const std::shared_ptr<Preview> preview = Previews::instance().find(name, papplPrinterGetID(printer));
  if (!preview) {
    show(client, printer, "This preview is no longer kept: show the pages again.", "", nullptr, nullptr);
    return true;
  }
  std::string message;
  if (const char* printed = query.get("printed")) {
    const long id = form_number(printed, 1, INT_MAX);
    // The number comes from the query that on_post redirected to; one that does not parse only
    // leaves the message out.
    if (id > 0) message = "These pages print as job " + std::to_string(id) + ".";
  }
  show(client, printer, message, name, preview.get(), nullptr);
  return true;
}

bool on_post(pappl_client_t* client, pappl_printer_t* printer) {
  http_t* http = papplClientGetHTTP(client);
  const PreviewLimits limits = Previews::instance().limits();
  std::vector<std::uint8_t> body;
  switch (read_body(http, limits.upload_bytes, body)) {
    case Body::kRead:
      break;
    case Body::kTooLarge: {
      // Drained before the answer is written, for the reason given at drain. Its result is
      // returned, so the connection is kept only when the whole body has been read.
      const bool drained = drain(http);
      show(client, printer,
           "The upload is larger than the " + std::to_string(limits.upload_bytes) +
               " bytes this page takes: print a document this large directly.",
           "", nullptr, nullptr);
      return drained;
    }
    case Body::kFailed:
      // The body broke off, so there is no request to answer and the connection is given up.
      return false;
  }
  std::vector<FormField> fields;
  const std::string boundary = form_boundary(httpGetField(http, HTTP_FIELD_CONTENT_TYPE));
  if (!parse_form(body, boundary, fields)) {
    show(client, printer, "The form came damaged: send it again.", "", nullptr, nullptr);
    return true;
  }
  cups_option_t* session = nullptr;
  // PAPPL checks the token in a list of CUPS options, while this form is parsed here, so the one
  // field is put into such a list for the call. The check stands before any field is acted on, and
  // an absent token goes in as "".
  const int session_count = cupsAddOption("session", text_of(find_field(fields, "session")).c_str(), 0, &session);
  const bool valid = papplClientIsValidForm(client, session_count, session);
  cupsFreeOptions(session_count, session);
  if (!valid) {
    show(client, printer, "The form is out of date: send it again from this page.", "", nullptr, nullptr);
    return true;
  }

  const std::string action = text_of(find_field(fields, "action"));
  const std::string previous_name = text_of(find_field(fields, "p"));
  const int printer_id = papplPrinterGetID(printer);
  const std::shared_ptr<Preview> previous =
      previous_name.empty() ? nullptr : Previews::instance().find(previous_name, printer_id);
  // A name that finds nothing is answered with a message of its own. An empty name is no fault: it
  // is the form for a first document.
  if (!previous_name.empty() && !previous) {
    show(client, printer, "This preview is no longer kept: show the pages again.", "", nullptr, nullptr);
    return true;
  }

  if (action == "print") {
    // The conditions under which append_preview shows the button, tested again because the request
    // may come without it or too early. The order matters: the error and the bytes are read only
    // after the state is seen to be done.
    if (!previous || previous->state() != Preview::State::kDone || !previous->error.empty() ||
        previous->bytes.empty()) {
      show(client, printer, "There is nothing to print yet.", previous_name, previous.get(), nullptr);
      return true;
    }
    std::string error;
    const int job_id = print_bytes(printer, *previous, username_of(client), error);
    // 0 is no job's number, so it serves as the sign of failure, with the reason in `error`.
    if (job_id == 0) {
      show(client, printer, error, previous_name, previous.get(), nullptr);
      return true;
    }
    // The preview stays in the store and is shown again with the job's number, so the same pages
    // can be printed once more.
    return redirect(client, printer, "p=" + previous_name + "&printed=" + std::to_string(job_id));
  }

  // Show the pages: of a new document, or of the one kept, with the options chosen.
  const PrinterChoices offer = printer_choices(printer);
  Choices choices = choices_of_form(fields, offer);
  auto preview = std::make_shared<Preview>();
  preview->printer_id = printer_id;
  if (const char* driver = papplPrinterGetDriverName(printer)) preview->driver = driver;
  const FormField* file = find_field(fields, "file");
  std::string text = text_of(find_field(fields, "text"));
  // A browser sends the file field with an empty name when no file was chosen, so the name decides
  // and not the presence of the field. A file goes before a pasted text, and either goes before
  // the document kept.
  if (file != nullptr && file->filename && !file->filename->empty()) {
    if (file->value.empty()) {
      show(client, printer, "The file " + file_name(*file->filename) + " is empty.", previous_name, previous.get(),
           &choices);
      return true;
    }
    preview->name = file_name(*file->filename);
    preview->document = std::make_shared<const std::vector<std::uint8_t>>(file->value.begin(), file->value.end());
    // Found from the content; the name and the type the browser gave are not consulted.
    preview->format = detect_format(*preview->document);
  } else if (!text.empty()) {
    // A browser sends a text area's lines ended by CR LF; a text file has LF.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines.push_back(text[i]);
    preview->name = kPastedText;
    preview->document = std::make_shared<const std::vector<std::uint8_t>>(lines.begin(), lines.end());
    preview->format = "text/plain";
    for (auto& [key, value] : choices.vendor)
      if (key == kKanjiCode) value = "utf-8";
  } else if (previous) {
    preview->name = previous->name;
    // The document is shared, not copied: looking again with other options costs no second copy,
    // and it lives until the last preview that uses it is gone.
    preview->document = previous->document;
    preview->format = previous->format;
    // With options from the form this is no longer the preview of the job itself, so it carries no
    // job number.
    preview->job_id = 0;
  } else {
    show(client, printer, "Choose a file or paste a text.", "", nullptr, &choices);
    return true;
  }
  std::string error;
  preview->options = print_options(offer, choices, error);
  if (!preview->options) {
    // `choices` is passed back so that the form shows again what was entered, beside the reason it
    // was refused.
    show(client, printer, error, previous_name, previous.get(), &choices);
    return true;
  }
  // Moved only now that the options are accepted, since the refusal above still needed them.
  preview->choices = std::move(choices);
  const std::string name = Previews::instance().add(std::move(preview));
  if (name.empty()) {
    // Both the preview and the choices have been moved away by now, so the form falls back to the
    // earlier preview's choices, or to the defaults.
    show(client, printer, "Too many pages are being drawn: try again in a moment.", previous_name, previous.get(),
         nullptr);
    return true;
  }
  return redirect(client, printer, "p=" + name);
}

bool preview_page(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  // When authorization fails PAPPL has already sent its answer, so nothing more is written and the
  // request counts as handled.
  if (!papplClientHTMLAuthorize(client)) return true;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) return on_post(client, printer);
  return on_get(client, printer);
}

// The preview named in the query when it is drawn, or nullptr.
std::shared_ptr<Preview> drawn_preview(pappl_printer_t* printer, const QueryForm& query) {
  const char* name = query.get("p");
  if (name == nullptr) return nullptr;
  std::shared_ptr<Preview> preview = Previews::instance().find(name, papplPrinterGetID(printer));
  // Unknown, unfinished and failed previews all give nullptr, which both callers answer with Not
  // Found. Past this test the pictures and bytes may be read.
  if (!preview || preview->state() != Preview::State::kDone || !preview->error.empty()) return nullptr;
  return preview;
}

bool send(pappl_client_t* client, const char* type, std::span<const std::uint8_t> bytes) {
  // The header announces the exact length, so the bytes written next must be just as many, or the
  // browser would wait for more or take the rest for the next answer.
  if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, type, 0, bytes.size())) return false;
  http_t* http = papplClientGetHTTP(client);
  if (httpWrite2(http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) < 0) return false;
  // The flush pushes out what is still buffered, and its failure counts as a failure of the whole.
  return httpFlushWrite(http) >= 0;
}

bool page_picture(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (!papplClientHTMLAuthorize(client)) return true;
  const QueryForm query(client);
  const std::shared_ptr<Preview> preview = drawn_preview(printer, query);
  // Without a finished preview the page is 0. The upper bound is the number of pictures kept, not
  // of pages in the document, so the index below stays inside the vector.
  const long page = preview ? form_number(query.get("n"), 1, static_cast<long>(preview->pictures.pages.size())) : 0;
  if (page < 1) return papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
  // Only a view of the picture is passed on; `preview` holds the bytes in place until they are
  // sent.
  return send(client, "image/png", preview->pictures.pages[static_cast<std::size_t>(page - 1)].png);
}

bool printer_data(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (!papplClientHTMLAuthorize(client)) return true;
  const QueryForm query(client);
  const std::shared_ptr<Preview> preview = drawn_preview(printer, query);
  if (!preview) return papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
  return send(client, "application/octet-stream", preview->bytes);
}

}  // namespace

void set_up_previews(pappl_system_t*, const PreviewSettings& settings) {
  // Stored whole, as the spool folder and the number of documents kept are read from here later,
  // while the limits also go to the store.
  g_settings = settings;
  Previews::instance().set_limits(settings.limits);
}

void add_preview_pages(pappl_printer_t* printer) {
  pappl_system_t* system = papplPrinterGetSystem(printer);
  // Set before the test for the web interface, so the number of jobs kept applies to a system
  // without one too.
  papplPrinterSetMaxPreservedJobs(printer, g_settings.kept_documents);
  if ((papplSystemGetOptions(system) & PAPPL_SOPTIONS_WEB_INTERFACE) == 0) return;
  // PAPPL takes a copy of each path.
  const std::string page = page_path(printer, "preview");
  // `printer` is handed back as the callback's data, which is how one function serves the pages of
  // each printer, and it must stay valid while the resource is registered.
  papplSystemAddResourceCallback(system, page.c_str(), "text/html", preview_page, printer);
  papplSystemAddResourceCallback(system, page_path(printer, "preview/page").c_str(), "image/png", page_picture,
                                 printer);
  papplSystemAddResourceCallback(system, page_path(printer, "preview/data").c_str(), "application/octet-stream",
                                 printer_data, printer);
  add_jobs_page(printer);
  papplPrinterAddLink(printer, "Preview", page.c_str(), PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS);
}

}  // namespace kanaprint::app
