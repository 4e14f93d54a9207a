// The X server's side of the program tests, apart from the game's headers.
#include "tests/program/x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Declared here so that Spawn can copy this process's environment into the child's.
extern char** environ;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls every 20 ms from 0 through timeoutMs inclusive, so 5000 gives up to 251 checks. A signal
// death maps to 128 + its number, so SIGKILL (9) gives 137, as the e2e test expects.
int WaitExit(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can keep counting
    // time.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Pause(20);
  }
  // After the time is up, the child is killed and then reaped with a blocking wait, so it leaves
  // no zombie behind.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

pid_t Spawn(std::vector<std::string> args, const std::map<std::string, std::string>& env,
            const std::string& errFile) {
  std::vector<std::string> envs;
  // Inherited variables are kept only when env has no key of the same name, so an entry in env
  // replaces the inherited one instead of being added twice.
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
  }
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  // argv and envp point into args and envs, which both outlive the posix_spawnp call below.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errFile.empty()) {
    // The open happens only in the child, on fd 2, and truncates any earlier log.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  // A nonzero return means nothing was started; the result is then 0, the value callers test for.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const pid_t pid = Spawn(std::move(args));
  int status = 0;
  // True only when xdotool was started, reaped, and exited normally with status 0; a crash or a
  // missing xdotool gives false.
  return pid && waitpid(pid, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TScreenShot GrabScreen() {
  TScreenShot shot;
  Display* d = XOpenDisplay(nullptr);
  // With no X display the shot stays empty, with width and height 0.
  if (!d) return shot;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attrs{};
  XGetWindowAttributes(d, root, &attrs);
  XImage* img = XGetImage(d, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (img) {
    shot.width = attrs.width;
    shot.height = attrs.height;
    // Three bytes per pixel, row by row, in the same order TScreenShot::At indexes.
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        // The red, green and blue bytes are taken from bits 16–23, 8–15 and 0–7 of each pixel
        // value.
        const unsigned long p = XGetPixel(img, x, y);
        unsigned char* q = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
        q[0] = static_cast<unsigned char>((p >> 16) & 255);
        q[1] = static_cast<unsigned char>((p >> 8) & 255);
        q[2] = static_cast<unsigned char>(p & 255);
      }
    }
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return shot;
}

bool AskToClose(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  // The message is the ClientMessage that a window manager sends when the user closes a window:
  // WM_PROTOCOLS, with WM_DELETE_WINDOW as its first datum.
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask, the event goes to the client that created the window. True means only that
  // the event was sent, not that the program acted on it.
  const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}
