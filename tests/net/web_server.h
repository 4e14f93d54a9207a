// A real web server for the network tests: Debian's nginx started as a child
// process from a configuration in a private temporary folder, with
// certificates made there by openssl. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/net/loopback_server.h"

namespace nettest {

// A folder of its own under $TMPDIR or /tmp, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillory-net-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;  // empty when none could be made
};

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f.flush());
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Starts program (looked up in PATH, then in /usr/sbin) with args, its
// output appended to log; it dies with the test. The child's id, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  // Everything made before the fork: the child only calls what is safe there.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string fallback = "/usr/sbin/" + args.at(0);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  execvp(argv[0], argv.data());
  execv(fallback.c_str(), argv.data());
  static const char missing[] = "the program could not be run: is it installed?\n";
  if (write(2, missing, sizeof missing - 1) < 0) _exit(127);
  _exit(127);
}

// The child's exit status once it ended within ms, else -1 (it is then killed).
inline int Reap(pid_t pid, int ms) {
  if (pid < 0) return -1;
  const int64_t deadline = NowMillis() + ms;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (NowMillis() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(5000);
  }
}

// A self-signed certificate for the IPv4 address, its own authority, in
// dir/name.crt with its key in dir/name.key.
inline bool MakeCertificate(const std::string& dir, const std::string& name, const std::string& address) {
  return Reap(Spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-sha256", "-days", "2", "-subj", "/CN=" + address, "-addext",
                     "subjectAltName=IP:" + address, "-keyout", dir + "/" + name + ".key", "-out",
                     dir + "/" + name + ".crt"},
                    dir + "/openssl.log"),
              20000) == 0;
}

// A loopback port nothing listens on just now.
inline int FreePort() {
  int port = -1;
  const int fd = BoundSocket(port);
  if (fd >= 0) close(fd);
  return port;
}

// nginx in the foreground from dir/nginx.conf, which must keep its pid file,
// logs and temporary folders inside dir (the "daemon off;" head of
// NginxConfig does). Stopped when destroyed.
class Nginx {
 public:
  // Waits up to ms until every one of ports takes connections.
  Nginx(const std::string& dir, const std::vector<int>& ports, int ms = 5000) : _dir(dir) {
    unlink((dir + "/nginx.out").c_str());  // what an earlier try said
    _pid = Spawn({"nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"},
                 dir + "/nginx.out");
    const int64_t deadline = NowMillis() + ms;
    size_t up = 0;
    while (_pid > 0 && up < ports.size() && NowMillis() < deadline) {
      if (waitpid(_pid, nullptr, WNOHANG) != 0) {  // gave up, e.g. a port taken meanwhile
        _pid = -1;
        break;
      }
      if (Reachable(ports[up])) ++up;
      else usleep(10000);
    }
    _ok = _pid > 0 && up == ports.size();
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  ~Nginx() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);  // the master stops its worker, then itself
    Reap(_pid, 3000);
  }

  bool Ok() const { return _ok; }
  // What nginx said, for a failure's message.
  std::string Log() const { return ReadFile(_dir + "/nginx.out") + ReadFile(_dir + "/error.log"); }

 private:
  static bool Reachable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) close(fd);
    return ok;
  }

  std::string _dir;
  pid_t _pid = -1;
  bool _ok = false;
};

// The head of a configuration that keeps nginx in the foreground with all
// its files in dir. Started by root, nginx would hand the work to "nobody",
// who cannot enter a private temporary folder.
inline std::string NginxConfig(const std::string& dir) {
  std::string c = geteuid() == 0 ? "user root;\n" : "";
  c += "daemon off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
       "/error.log;\nevents { worker_connections 64; }\n";
  c += "http {\n  access_log off;\n";
  for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    c += std::string("  ") + t + "_temp_path " + dir + "/" + t + ";\n";
  return c;  // the caller adds its servers and the closing brace
}

}  // namespace nettest
