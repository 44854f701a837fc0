// SPDX-License-Identifier: Apache-2.0
// The shared parts of the web pages.
#include "app/web_pages.h"

namespace kanaprint::app {

std::string page_path(pappl_printer_t* printer, const char* subpath) {
  char path[1024];
  papplPrinterGetPath(printer, subpath, path, sizeof path);
  return path;
}

std::string username_of(pappl_client_t* client) {
  const char* name = papplClientGetUsername(client);
  return name != nullptr && *name != '\0' ? name : "guest";
}

}  // namespace kanaprint::app
