// SPDX-License-Identifier: Apache-2.0
// What the application's own web pages share: a request's form fields, the
// paths of a printer's pages, the name of the user asking.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace kanaprint::app {

// The fields of a GET query or of a form sent URL-encoded, as PAPPL reads
// them; freed with the object.
class QueryForm {
 public:
  explicit QueryForm(pappl_client_t* client) : count_(papplClientGetForm(client, &options_)) {}
  ~QueryForm() { cupsFreeOptions(count_, options_); }
  QueryForm(const QueryForm&) = delete;
  QueryForm& operator=(const QueryForm&) = delete;

  const char* get(const char* name) const { return cupsGetOption(name, count_, options_); }
  bool empty() const { return count_ == 0; }
  // PAPPL's check of the form's hidden session field.
  bool valid(pappl_client_t* client) const { return papplClientIsValidForm(client, count_, options_); }

 private:
  cups_option_t* options_ = nullptr;
  int count_;
};

// The path of one of the printer's pages, as "/name/jobs".
std::string page_path(pappl_printer_t* printer, const char* subpath);

// The user a job made from a page belongs to: the login, or "guest".
std::string username_of(pappl_client_t* client);

}  // namespace kanaprint::app
