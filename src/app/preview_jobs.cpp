// SPDX-License-Identifier: Apache-2.0
// The jobs list, twenty jobs a page with the newest first, each with the
// buttons its state allows (cancel, hold, release), which act only on a job
// still in such a state, and, while its document is kept, a link to its
// pages; a finished job is printed again from its pages, so that it prints
// what they show.
#include "app/preview_jobs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/html.h"
#include "app/form_data.h"
#include "app/preview.h"
#include "app/web_pages.h"

namespace kanaprint::app {
namespace {

// Builds a printer's jobs page and carries out what its buttons post. The page callback first
// checks that the client may see it, then performs a posted action, so that the list below already
// shows the outcome. PAPPL calls the row function for each job listed, and the rows gather in one
// string that is sent at the end. One function decides from a job's state both which buttons a row
// gets and which posted actions are accepted, so the two cannot drift apart.
constexpr int kJobsPerPage = 20;
constexpr int kRefreshSeconds = 10;

// Local time without the date. localtime_r fills a buffer of this call's own, so requests on
// several threads do not share one; the eight characters and the closing null fit in 16.
std::string clock_time(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

// What the rows need, handed through the untyped pointer of PAPPL's iteration. It must live until
// the iteration returns; each row appends to the same string.
struct Listing {
  pappl_client_t* client;
  std::string jobs_path;
  std::string preview_path;
  std::string token;
  std::string out;
};

// A form of its own for each button, since each posts one action for one job; act() reads the
// hidden action and job-id fields back. The action and label are written unescaped, so they must
// be fixed texts without markup characters, while the path and the token are escaped.
void button(Listing& list, const char* action, int job_id, const char* label) {
  list.out += "<form action=\"";
  append_html(list.out, list.jobs_path);
  list.out += "\" method=\"post\"><input type=\"hidden\" name=\"session\" value=\"";
  append_html(list.out, list.token);
  list.out += "\"><input type=\"hidden\" name=\"action\" value=\"";
  list.out += action;
  list.out += "\"><input type=\"hidden\" name=\"job-id\" value=\"";
  list.out += std::to_string(job_id);
  list.out += "\"><input type=\"submit\" value=\"";
  list.out += label;
  list.out += "\"></form> ";
}

// The actions a job's state allows: the list's buttons, and the actions a
// form may ask for. A form from a page shown before the job moved on may
// ask for another, which is refused: PAPPL 1.3 would cancel a finished job,
// its document dropped and its state rewritten.
struct Actions {
  bool cancel = false;
  bool hold = false;
  bool release = false;
};

// Fields not named in a result stay false, so a state grants only what is listed for it, and a
// finished job grants nothing.
Actions actions_of(pappl_job_t* job) {
  switch (papplJobGetState(job)) {
    case IPP_JSTATE_PENDING:
      // Hold is not offered on a printer whose limit of active jobs is 1.
      return {.cancel = true, .hold = papplPrinterGetMaxActiveJobs(papplJobGetPrinter(job)) != 1};
    case IPP_JSTATE_HELD:
      return {.cancel = true, .release = true};
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
      // A canceled job can remain in these states until its processing ends; a second cancel is
      // not offered meanwhile.
      return {.cancel = !papplJobIsCanceled(job)};
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
    case IPP_JSTATE_COMPLETED:
      break;
  }
  return {};
}

void add_row(pappl_job_t* job, void* data) {
  Listing& list = *static_cast<Listing*>(data);
  const int id = papplJobGetID(job);
  const Actions can = actions_of(job);
  std::string when;
  switch (papplJobGetState(job)) {
    case IPP_JSTATE_PENDING:
      when = "Queued at " + clock_time(papplJobGetTimeCreated(job));
      break;
    case IPP_JSTATE_HELD:
      when = "Held since " + clock_time(papplJobGetTimeCreated(job));
      break;
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
      // In these two states cancel is missing only because the job has been canceled already, so
      // its absence here means that the job is winding down.
      when = can.cancel ? "Started at " + clock_time(papplJobGetTimeProcessed(job)) : std::string("Canceling");
      break;
    case IPP_JSTATE_CANCELED:
      when = "Canceled at " + clock_time(papplJobGetTimeCompleted(job));
      break;
    case IPP_JSTATE_ABORTED:
      when = "Aborted at " + clock_time(papplJobGetTimeCompleted(job));
      break;
    case IPP_JSTATE_COMPLETED:
      when = "Completed at " + clock_time(papplJobGetTimeCompleted(job));
      break;
  }
  list.out += "              <tr><td>";
  list.out += std::to_string(id);
  list.out += "</td><td>";
  // The name and the owner come with the job, so they are escaped to show as text; a missing one
  // leaves its cell empty.
  append_html(list.out, papplJobGetName(job) != nullptr ? papplJobGetName(job) : "");
  list.out += "</td><td>";
  append_html(list.out, papplJobGetUsername(job) != nullptr ? papplJobGetUsername(job) : "");
  list.out += "</td><td>";
  list.out += std::to_string(papplJobGetImpressionsCompleted(job));
  list.out += "</td><td>";
  append_html(list.out, when);
  list.out += "</td><td>";
  if (job_pages_kept(job)) {
    list.out += "<a class=\"btn\" href=\"";
    append_html(list.out, list.preview_path + "?job=" + std::to_string(id));
    list.out += "\" aria-label=\"Pages of job ";
    list.out += std::to_string(id);
    list.out += "\">Pages</a> ";
  }
  if (can.cancel) button(list, "cancel-job", id, "Cancel Job");
  if (can.hold) button(list, "hold-job", id, "Hold Job");
  if (can.release) button(list, "release-job", id, "Release Job");
  list.out += "</td></tr>\n";
}

// The numbers of the list's pages, when there is more than one.
void append_pager(std::string& out, const std::string& path, int jobs, int first) {
  // Twenty jobs or fewer need no pager. With 45 jobs, (45 + 19) / 20 gives 3 pages, and a first
  // job of 21 gives (21 - 1) / 20 = 1, the second page, shown as a plain number.
  if (jobs <= kJobsPerPage) return;
  const int pages = (jobs + kJobsPerPage - 1) / kJobsPerPage;
  const int current = (first - 1) / kJobsPerPage;
  out += "          <div class=\"pager\">";
  for (int page = 0; page < pages; ++page) {
    if (page == current) {
      out += ' ';
      out += std::to_string(page + 1);
      continue;
    }
    out += " <a class=\"btn\" href=\"";
    // Jobs are counted from 1, so the links of three pages lead to 1, 21 and 41.
    append_html(out, path + "?job-index=" + std::to_string(page * kJobsPerPage + 1));
    out += "\">" + std::to_string(page + 1) + "</a>";
  }
  out += "</div>\n";
}

// An action of the list's buttons; the message that says what it did.
std::string act(pappl_client_t* client, pappl_printer_t* printer) {
  const QueryForm form(client);
  if (form.empty()) return "Invalid form data.";
  // The form is validated before a job is looked up or changed on its word.
  if (!form.valid(client)) return "Invalid form submission.";
  // The upper bound keeps the number within an int, so the cast below loses nothing; a result of 0
  // or less looks up no job.
  const long id = form_number(form.get("job-id"), 1, INT_MAX);
  pappl_job_t* job = id > 0 ? papplPrinterFindJob(printer, static_cast<int>(id)) : nullptr;
  if (job == nullptr) return "There is no such job.";
  const char* action = form.get("action");
  const std::string username = username_of(client);
  if (action == nullptr) return "Missing action.";
  const std::string action_name = action;
  const Actions can = actions_of(job);
  const std::string job_number = "Job " + std::to_string(id);
  if (action_name == "cancel-job") {
    // The job states are numbered so that canceled, aborted and completed come last. A refused
    // cancel at or past canceled means the job is over; before that, the job is already being
    // canceled.
    if (!can.cancel)
      return job_number + (papplJobGetState(job) >= IPP_JSTATE_CANCELED ? " has finished." : " is being canceled.");
    papplJobCancel(job);
    return "Job canceled.";
  }
  // PAPPL checks the state again as it holds or releases the job.
  if (action_name == "hold-job") {
    // PAPPL is asked only when the state allows it, and its own refusal gives the same message.
    // The hold has no set end: it lasts until the job is released.
    const bool held = can.hold && papplJobHold(job, username.c_str(), "indefinite", 0);
    return held ? "Job held." : job_number + " cannot be held.";
  }
  if (action_name == "release-job") {
    const bool released = can.release && papplJobRelease(job, username.c_str());
    return released ? "Job released." : job_number + " is not held.";
  }
  return "Unknown action.";
}

bool jobs_page(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  // True also when the client is turned away, because the authorization has then answered the
  // request itself.
  if (!papplClientHTMLAuthorize(client)) return true;
  std::string message;
  int first = 1;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    // A post leaves the first job at 1, so the answer shows the first page of the list, whichever
    // page the button was on.
    message = act(client, printer);
  } else {
    const QueryForm query(client);
    // A missing or unusable index leaves the list at its first job.
    const long index = form_number(query.get("job-index"), 1, INT_MAX);
    if (index > 0) first = static_cast<int>(index);
  }

  // The page reloads itself only while the printer is printing; 0 asks for no reload.
  const bool busy = papplPrinterGetState(printer) == IPP_PSTATE_PROCESSING;
  const std::string cancel_all = page_path(printer, "cancelall");
  const bool active = papplPrinterGetNumberOfActiveJobs(printer) > 0;
  papplClientHTMLPrinterHeader(client, printer, "Jobs", busy ? kRefreshSeconds : 0,
                               active ? "Cancel All Jobs" : nullptr, active ? cancel_all.c_str() : nullptr);
  Listing list{client, page_path(printer, "jobs"), page_path(printer, "preview"), "", ""};
  char token[256];
  list.token = papplClientGetCSRFToken(client, token, sizeof token);
  if (!message.empty()) {
    list.out += "          <div class=\"banner\" role=\"status\">";
    append_html(list.out, message);
    list.out += "</div>\n";
  }
  // Counted once, so that the pagers above and below the table agree even when a job arrives in
  // between.
  const int jobs = papplPrinterGetNumberOfJobs(printer);
  if (jobs == 0) {
    list.out += "          <p>No jobs in history.</p>\n";
  } else {
    append_pager(list.out, list.jobs_path, jobs, first);
    list.out +=
        "          <table class=\"list\" summary=\"Jobs\">\n"
        "            <thead>\n"
        "              <tr><th>Job #</th><th>Name</th><th>Owner</th><th>Pages Completed</th><th>Status</th>"
        "<th></th></tr>\n"
        "            </thead>\n"
        "            <tbody>\n";
    // Runs before the string is sent and fills at most twenty rows from the first job on, so the
    // list may safely live on this function's stack.
    papplPrinterIterateAllJobs(printer, add_row, &list, first, kJobsPerPage);
    list.out += "            </tbody>\n"
                "          </table>\n";
    append_pager(list.out, list.jobs_path, jobs, first);
  }
  papplClientHTMLPuts(client, list.out.c_str());
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

bool job_pages_kept(pappl_job_t* job) {
  const ipp_jstate_t state = papplJobGetState(job);
  // Only held and finished jobs pass: held is asked for by name because its number lies below
  // canceled, as do those of pending, processing and stopped jobs.
  if (state != IPP_JSTATE_HELD && state < IPP_JSTATE_CANCELED) return false;
  const char* format = papplJobGetFormat(job);
  // A job without a document file has nothing to draw from. The format is tested for null before
  // it becomes a string, and a kind that cannot be previewed gets no link.
  return papplJobGetFilename(job) != nullptr && format != nullptr && document_kind(format) != DocumentKind::kOther;
}

// The printer is handed over as the callback's data, which the page casts back, so it must stay
// valid as long as the page can be asked for.
void add_jobs_page(pappl_printer_t* printer) {
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), page_path(printer, "jobs").c_str(), "text/html",
                                 jobs_page, printer);
}

}  // namespace kanaprint::app
