// SPDX-License-Identifier: Apache-2.0
#include "tests/support/process.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kanaprint::tests {

std::string kanaprint_path() {
  const char* p = std::getenv("KANAPRINT");
  return p ? p : KANAPRINT_BINARY;
}

std::string examples_path() {
  const char* p = std::getenv("KANAPRINT_EXAMPLES");
  return p ? p : KANAPRINT_EXAMPLES_DIR;
}

Result run(const Run& r) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
    throw std::runtime_error("pipe");
  const std::string program = r.program.empty() ? kanaprint_path() : r.program;
  std::vector<std::string> words;
  if (!r.no_argv0) words.push_back(r.argv0.empty() ? program : r.argv0);
  words.insert(words.end(), r.args.begin(), r.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  if (r.slow_nonblocking_reader && fcntl(out_pipe[1], F_SETFL, O_NONBLOCK) != 0)
    throw std::runtime_error("fcntl");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    signal(SIGPIPE, r.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (!r.stdin_path.empty()) {
      const int fd = open(r.stdin_path.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (r.close_stdout) {
      close(1);
    } else if (!r.stdout_path.empty()) {
      const int fd = open(r.stdout_path.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (r.address_limit != 0) {
      rlimit limit{r.address_limit, r.address_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  signal(SIGPIPE, SIG_IGN);

  Result result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (!r.stdin_path.empty() || r.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  if (r.close_stdout_after == 0) {
    close(out_fd);
    out_fd = -1;
  }
  while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const std::size_t chunk = std::min<std::size_t>(r.input.size() - written, 1 << 16);
        const ssize_t k = write(in_fd, r.input.data() + written, chunk);
        if (k > 0) written += static_cast<std::size_t>(k);
        if (k < 0 || written == r.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[1 << 16];
      const bool is_out = fds[i].fd == out_fd;
      const bool slow = is_out && r.slow_nonblocking_reader;
      const ssize_t k = read(fds[i].fd, buf, slow ? 4096 : sizeof buf);
      std::string& sink = is_out ? result.out : result.err;
      if (k > 0) sink.append(buf, static_cast<std::size_t>(k));
      if (k <= 0 || (is_out && result.out.size() >= r.close_stdout_after)) {
        close(fds[i].fd);
        (is_out ? out_fd : err_fd) = -1;
      }
      if (slow) usleep(100);
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.input_written = written;
  return result;
}

std::string iconv_convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "iconv_open failed";
  std::string in = text, out(text.size() * 4 + 64, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::string("iconv failed from ") + from + " to " + to;
  out.resize(out.size() - dst_left);
  return out;
}

TempDir::TempDir() {
  char name[] = "/tmp/kanaprint-test-XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = name;
}

TempDir::~TempDir() {
  const std::string cmd = "chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'";
  if (std::system(cmd.c_str()) != 0) {
  }
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> kept_inputs(const std::string& dir, std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  std::vector<std::string> inputs;
  for (const char* folder : folders) {
    const fs::path path = fs::path(dir) / folder;
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path().string());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace kanaprint::tests
