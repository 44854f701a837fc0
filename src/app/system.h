// SPDX-License-Identifier: Apache-2.0
// The printer application's system: where it keeps its state, spool and
// log, what it listens on, and the document formats it takes.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace kanaprint::app {

inline constexpr char kAppName[] = "kanaprint-app";

// Where the server keeps its files.
struct Places {
  std::string state_file;
  std::string spool_directory;
  std::string log_file;  // a path, "syslog" or "-" (standard error)
};

// The places for the server options: under `state-directory` when it is
// given (a test's folder: state, spool/ and the log all in it), else those
// of a system service when run as root (/var/lib, /var/spool, syslog), else
// the user's ($XDG_STATE_HOME or ~/.local/state, then kanaprint-app/).
// `spool-directory` and `log-file` override their part.
Places places_for(int num_options, cups_option_t* options, bool root);

// PAPPL's callback for the formats it does not recognise by itself: the
// printer's own ESC/P starts with a command; anything else is taken for text.
const char* format_of_document(const unsigned char* header, size_t size, void* context);

// papplMainloop's system callback.
pappl_system_t* make_system(int num_options, cups_option_t* options, void* context);

}  // namespace kanaprint::app
