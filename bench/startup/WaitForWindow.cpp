// Starts a program and says how long it took until a window whose title holds a given text was
// on the screen (mapped, with that title). For start-up figures on a bare X server (Xvfb, no
// window manager: top-level windows are children of the root window).
//
//   wait-for-window TITLE TIMEOUT_MS PROGRAM [ARG]...
//
// Prints the milliseconds from just before the program was started, and ends the program.
// Exit status 0 when the window came, 1 when the timeout passed first, 2 on wrong use.
// SPDX-License-Identifier: MIT
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string TitleOf(Display* display, Window window, Atom netName, Atom utf8) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && type == utf8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may go before it is read

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: wait-for-window TITLE TIMEOUT_MS PROGRAM [ARG]...\n");
    return 2;
  }
  const std::string wanted = argv[1];
  const int timeoutMs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wait-for-window: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  bool found = false;
  const int fd = ConnectionNumber(display);
  while (!found) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (waited >= timeoutMs) break;
    if (XPending(display) == 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(timeoutMs - waited));
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    Window window = None;
    if (event.type == MapNotify) {
      window = event.xmap.window;
      // A title set after the window is shown (an image loaded once the window is up).
      XSelectInput(display, window, PropertyChangeMask);
    } else if (event.type == PropertyNotify &&
               (event.xproperty.atom == netName || event.xproperty.atom == XA_WM_NAME)) {
      window = event.xproperty.window;
    }
    if (window == None) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
      continue;
    found = TitleOf(display, window, netName, utf8).find(wanted) != std::string::npos;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (!found) {
    std::fprintf(stderr, "wait-for-window: no window titled \"%s\" after %d ms\n", wanted.c_str(),
                 timeoutMs);
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}
