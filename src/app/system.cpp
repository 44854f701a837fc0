// SPDX-License-Identifier: Apache-2.0
// The system object of the server: its places, listeners, drivers, document
// formats and saved state.
#include "app/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/drivers.h"
#include "app/picture_job.h"
#include "app/preview_web.h"
#include "app/text_job.h"

#ifndef KANAPRINT_VERSION
#error "KANAPRINT_VERSION must be defined by the build"
#endif

namespace kanaprint::app {
namespace {

// A word can do both: "no-tls" turns on one flag and turns off another that is among the defaults.
struct ServerOption {
  const char* name;
  pappl_soptions_t set;    // turned on by the name
  pappl_soptions_t clear;  // turned off by it
};

// The words of `-o server-options=a,b,...`, as PAPPL's own servers take them.
constexpr ServerOption kServerOptions[] = {
    {"dnssd-host", PAPPL_SOPTIONS_DNSSD_HOST, PAPPL_SOPTIONS_NONE},
    {"no-multi-queue", PAPPL_SOPTIONS_NONE, PAPPL_SOPTIONS_MULTI_QUEUE},
    {"raw-socket", PAPPL_SOPTIONS_RAW_SOCKET, PAPPL_SOPTIONS_NONE},
    {"usb-printer", PAPPL_SOPTIONS_USB_PRINTER, PAPPL_SOPTIONS_NONE},
    {"no-web-interface", PAPPL_SOPTIONS_NONE, PAPPL_SOPTIONS_WEB_INTERFACE},
    {"web-log", PAPPL_SOPTIONS_WEB_LOG, PAPPL_SOPTIONS_NONE},
    {"web-network", PAPPL_SOPTIONS_WEB_NETWORK, PAPPL_SOPTIONS_NONE},
    {"web-remote", PAPPL_SOPTIONS_WEB_REMOTE, PAPPL_SOPTIONS_NONE},
    {"web-security", PAPPL_SOPTIONS_WEB_SECURITY, PAPPL_SOPTIONS_NONE},
    {"no-tls", PAPPL_SOPTIONS_NO_TLS, PAPPL_SOPTIONS_WEB_TLS},
};

// The words of server-options change this set rather than replace it, unless "none" empties it
// first.
constexpr pappl_soptions_t kDefaultServerOptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                                   PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY |
                                                   PAPPL_SOPTIONS_WEB_TLS;

struct LogLevel {
  const char* name;
  pappl_loglevel_t level;
};
constexpr LogLevel kLogLevels[] = {
    {"fatal", PAPPL_LOGLEVEL_FATAL}, {"error", PAPPL_LOGLEVEL_ERROR}, {"warn", PAPPL_LOGLEVEL_WARN},
    {"info", PAPPL_LOGLEVEL_INFO},   {"debug", PAPPL_LOGLEVEL_DEBUG},
};

const char* option(const char* name, int num_options, cups_option_t* options) {
  return cupsGetOption(name, num_options, options);
}

// Words apply from left to right on top of the flags passed in, so order counts: "none,web-log"
// leaves only the web log, while "web-log,none" leaves nothing. After a failure the flags may be
// partly changed, and the caller must drop them.
bool parse_server_options(const char* words, pappl_soptions_t& soptions) {
  std::string_view rest = words;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    // A comma at the very end is accepted, since nothing is left to read after it. An empty word
    // before a comma, as in "web-log,,no-tls", matches no row and is refused.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (word == "none") {
      soptions = PAPPL_SOPTIONS_NONE;
      continue;
    }
    const ServerOption* found = nullptr;
    for (const ServerOption& row : kServerOptions)
      if (word == row.name) found = &row;
    if (found == nullptr) {
      // The word is a slice of the option's text without its own terminator, so its length must be
      // passed along.
      std::fprintf(stderr, "%s: Unknown server option \"%.*s\".\n", kAppName, static_cast<int>(word.size()),
                   word.data());
      return false;
    }
    soptions = (soptions | found->set) & ~found->clear;
  }
  return true;
}

// Makes `path` and the folders above it that are missing.
bool make_directories(const std::string& path, mode_t mode) {
  // For "/var/lib/x" this makes "/var", "/var/lib" and then the whole path. The search starts at 1
  // so that the leading slash does not yield an empty first part. When no slash is left, the cut
  // at npos is the full path, and the loop ends after it.
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // A folder that exists already is no error and keeps its mode; `mode`, less the umask, goes
    // only to the folders made here.
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "%s: %s: %s\n", kAppName, part.c_str(), std::strerror(errno));
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// The one set of places of this process: PAPPL keeps pointers into it.
Places g_places;

// `state_file` is the pointer registered with the callback in make_system, which points into
// g_places.
bool save_state(pappl_system_t* system, void* state_file) {
  return papplSystemSaveState(system, static_cast<const char*>(state_file));
}

// One job at a time on each printer, taken when the printer is free: a
// Print-Job while a job is active is answered server-error-busy, which
// clients retry, so the printer streams its jobs instead of spooling them
// (job_thread.cpp keeps PAPPL from printing one job in two threads).
void set_up_printer(pappl_printer_t* printer, void*) {
  papplPrinterSetMaxActiveJobs(printer, 1);
  add_preview_pages(printer);
}

// A whole number option within [low, high]; false, reported, when it is
// given and is none.
bool number_option(const char* name, long low, long high, int num_options, cups_option_t* options, long& value) {
  // An option that is not given leaves `value` as it was, so callers put the default there first.
  const char* text = option(name, num_options, options);
  if (text == nullptr) return true;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise make a good number look bad.
  errno = 0;
  const long given = std::strtol(text, &end, 10);
  // `end == text` catches text without a number, and `*end` catches a tail, as in "12k". Both
  // bounds are allowed values.
  if (end == text || *end != '\0' || errno != 0 || given < low || given > high) {
    std::fprintf(stderr, "%s: Bad %s value \"%s\" (%ld to %ld).\n", kAppName, name, text, low, high);
    return false;
  }
  value = given;
  return true;
}

// The preview page's bounds and the documents each printer keeps.
bool preview_settings(int num_options, cups_option_t* options, PreviewSettings& settings) {
  // The defaults of PreviewSettings are loaded into locals, and the settings are written only once
  // all three options have passed. A bad value thus leaves them untouched.
  long upload = static_cast<long>(settings.limits.upload_bytes);
  long pages = static_cast<long>(settings.limits.pages);
  long kept = settings.kept_documents;
  if (!number_option("preview-upload-limit", 1024, 256L * 1024 * 1024, num_options, options, upload) ||
      !number_option("preview-page-limit", 1, 10000, num_options, options, pages) ||
      !number_option("preview-kept-jobs", 0, 1000, num_options, options, kept))
    return false;
  settings.limits.upload_bytes = static_cast<std::size_t>(upload);
  settings.limits.pages = static_cast<std::size_t>(pages);
  settings.kept_documents = static_cast<int>(kept);
  return true;
}

}  // namespace

const char* format_of_document(const unsigned char* header, size_t size, void*) {
  // The first byte alone decides: ESC or FS, with which ESC/P commands begin, marks printer data.
  // An empty document is taken as text.
  if (size > 0 && (header[0] == 0x1B || header[0] == 0x1C)) return kEscpFormat;
  return "text/plain";
}

// A state-directory option comes first and holds all three places; without it root gets the system
// folders and other users a folder of their own. Nothing is created here.
Places places_for(int num_options, cups_option_t* options, bool root) {
  Places places;
  const char* folder = option("state-directory", num_options, options);
  if (folder != nullptr) {
    places.state_file = std::string(folder) + "/" + kAppName + ".state";
    places.spool_directory = std::string(folder) + "/spool";
    places.log_file = std::string(folder) + "/" + kAppName + ".log";
  } else if (root) {
    places.state_file = std::string("/var/lib/") + kAppName + "/" + kAppName + ".state";
    places.spool_directory = std::string("/var/spool/") + kAppName;
    places.log_file = "syslog";
  } else {
    const char* state_home = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // XDG_STATE_HOME counts only as an absolute path; a relative one would depend on the folder
    // the server was started in. With HOME=/home/u and no XDG_STATE_HOME the base becomes
    // /home/u/.local/state.
    std::string base = state_home != nullptr && state_home[0] == '/' ? state_home
                       : home != nullptr                               ? std::string(home) + "/.local/state"
                                                                       : std::string("/tmp");
    base += std::string("/") + kAppName;
    places.state_file = base + "/" + kAppName + ".state";
    places.spool_directory = base + "/spool";
    places.log_file = base + "/" + kAppName + ".log";
  }
  // These two options come last so that they override the choice above in each case. They move
  // only the spool or the log; the state file stays where it was.
  if (const char* spool = option("spool-directory", num_options, options)) places.spool_directory = spool;
  if (const char* log = option("log-file", num_options, options)) places.log_file = log;
  return places;
}

// Options that can be refused are checked before any folder is made, so a mistyped value leaves
// nothing on disk. Each failure returns null.
pappl_system_t* make_system(int num_options, cups_option_t* options, void*) {
  pappl_loglevel_t level = PAPPL_LOGLEVEL_UNSPEC;
  if (const char* name = option("log-level", num_options, options)) {
    const LogLevel* found = nullptr;
    for (const LogLevel& row : kLogLevels)
      if (std::strcmp(name, row.name) == 0) found = &row;
    if (found == nullptr) {
      std::fprintf(stderr, "%s: Bad log-level value \"%s\".\n", kAppName, name);
      return nullptr;
    }
    level = found->level;
  }
  pappl_soptions_t soptions = kDefaultServerOptions;
  if (const char* words = option("server-options", num_options, options))
    if (!parse_server_options(words, soptions)) return nullptr;
  // Port 0 leaves the choice of a port to PAPPL.
  int port = 0;
  if (const char* text = option("server-port", num_options, options)) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // No errno test is needed here: strtol clamps an overflowing number to the limits of long,
    // which lie outside 0 to 65535.
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
      std::fprintf(stderr, "%s: Bad server-port value \"%s\".\n", kAppName, text);
      return nullptr;
    }
    port = static_cast<int>(value);
  }

  PreviewSettings previews;
  if (!preview_settings(num_options, options, previews)) return nullptr;

  // The places must be in the global before PAPPL gets pointers to their text, and must not be
  // assigned again while the system lives.
  g_places = places_for(num_options, options, getuid() == 0);
  const std::string state_folder = g_places.state_file.substr(0, g_places.state_file.rfind('/'));
  // The state folder is made first because the spool may lie inside it: the shared parents then
  // get 0755, and only the spool folder is closed to other users.
  if (!make_directories(state_folder, 0755) || !make_directories(g_places.spool_directory, 0700)) return nullptr;

  const char* name = option("system-name", num_options, options);
  pappl_system_t* system =
      papplSystemCreate(soptions, name != nullptr ? name : "kanaprint", port, "_print,_universal",
                        g_places.spool_directory.c_str(), g_places.log_file.c_str(), level,
                        option("auth-service", num_options, options), false);
  if (system == nullptr) return nullptr;

  // The option's presence is what counts, whatever its value: "private-server=no" also leaves out
  // the network listeners.
  if (option("private-server", num_options, options) == nullptr)
    papplSystemAddListeners(system, option("listen-hostname", num_options, options));
  if (const char* host = option("server-hostname", num_options, options)) papplSystemSetHostName(system, host);
  if (const char* group = option("admin-group", num_options, options)) papplSystemSetAdminGroup(system, group);

  // The preview setup needs the final spool folder and must run before the saved state is loaded
  // below, since loading makes printers and set_up_printer adds their preview pages.
  previews.spool_directory = g_places.spool_directory;
  set_up_previews(system, previews);
  const auto drivers = pappl_drivers();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(), driver_for_device,
                               set_up_printer, fill_driver, nullptr);
  papplSystemSetMIMECallback(system, format_of_document, nullptr);
  papplSystemAddMIMEFilter(system, "text/plain", kEscpFormat, print_text_job, nullptr);
  // Taken before PAPPL's own filters of pictures to raster, so that a printed
  // picture is made by the code that makes its preview.
  papplSystemAddMIMEFilter(system, "image/png", kEscpFormat, print_picture_job, nullptr);
  papplSystemAddMIMEFilter(system, "image/jpeg", kEscpFormat, print_picture_job, nullptr);

  pappl_version_t version{};
  papplCopyString(version.name, kAppName, sizeof version.name);
  papplCopyString(version.sversion, KANAPRINT_VERSION, sizeof version.sversion);
  // Parts missing from the version stay 0, as the struct was cleared: "1.2" gives 1, 2, 0.
  std::sscanf(KANAPRINT_VERSION, "%hu.%hu.%hu", &version.version[0], &version.version[1], &version.version[2]);
  papplSystemSetVersions(system, 1, &version);
  papplSystemSetFooterHTML(system, "kanaprint-app " KANAPRINT_VERSION
                                   ": Japanese text and pictures on ESC/P kanji printers.");

  // data() is used instead of c_str() because the callback's argument is a non-const pointer.
  papplSystemSetSaveCallback(system, save_state, g_places.state_file.data());
  // Loading comes after the drivers are registered, because the printers in the state file are
  // made again through them. When no state can be loaded, as on a first start, the DNS-SD name is
  // set here; otherwise the loaded state is left as it is.
  if (!papplSystemLoadState(system, g_places.state_file.c_str()))
    papplSystemSetDNSSDName(system, name != nullptr ? name : "kanaprint");
  return system;
}

}  // namespace kanaprint::app
