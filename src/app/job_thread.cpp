// SPDX-License-Identifier: Apache-2.0
// One job at a time on each printer, each in one thread. PAPPL 1.3 starts
// a job's thread where it checks the printer for a job to start, but the
// printer counts as processing the job only once that thread runs: a
// second check in between (a job submitted as the previous one finishes)
// finds the same job still pending and starts it again. The two threads
// then print it together through one device and one job state, each frees
// the other's data and each finishes the job. And a job that finishes
// tells the printer it is free before it closes the device: the next job
// starts on the open device, and the first then closes it under the next.
//
// Each job thread begins in PAPPL's _papplJobProcess, which PAPPL takes
// through its symbol table, so the definition here comes first. It lets
// one thread through for a job that is pending and that no other thread
// holds, and ends any other at once, before it has touched the job; the
// thread it lets through waits until the printer's previous job has
// finished, device closed, and prints the job if it is pending still (not
// canceled or held meanwhile).
#include <dlfcn.h>
#include <pappl/pappl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using JobProcess = void* (*)(pappl_job_t*);

std::mutex g_mutex;
std::vector<int> g_running;  // the IDs of the jobs a thread holds
// Held by the thread printing on the printer of the ID, one for each
// printer there has been; never removed, so a thread holds its own.
std::map<int, std::unique_ptr<std::mutex>> g_printers;

// The job's ID when this thread is to print it; 0 when another thread
// holds it, or has printed it already.
int claim(pappl_job_t* job) {
  const std::lock_guard lock(g_mutex);
  const int id = papplJobGetID(job);
  if (std::find(g_running.begin(), g_running.end(), id) != g_running.end()) return 0;
  if (papplJobGetState(job) != IPP_JSTATE_PENDING) return 0;
  g_running.push_back(id);
  return id;
}

// By ID: the job may be gone once PAPPL has finished it.
void release(int id) {
  const std::lock_guard lock(g_mutex);
  g_running.erase(std::find(g_running.begin(), g_running.end(), id));
}

std::mutex& printer_turn(pappl_job_t* job) {
  const std::lock_guard lock(g_mutex);
  std::unique_ptr<std::mutex>& turn = g_printers[papplPrinterGetID(papplJobGetPrinter(job))];
  if (!turn) turn = std::make_unique<std::mutex>();
  return *turn;
}

}  // namespace

extern "C" void* _papplJobProcess(pappl_job_t* job) {
  static const auto process = reinterpret_cast<JobProcess>(dlsym(RTLD_NEXT, "_papplJobProcess"));
  if (process == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_FATAL, "PAPPL's job thread is missing: %s", dlerror());
    return nullptr;
  }
  const int id = claim(job);
  if (id == 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "A second thread for the job ends unused.");
    return nullptr;
  }
  {
    const std::lock_guard turn(printer_turn(job));
    if (papplJobGetState(job) == IPP_JSTATE_PENDING) process(job);
  }
  release(id);
  return nullptr;
}
