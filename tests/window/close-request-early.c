/* close-request-early PID: sends the window manager a close request (_NET_CLOSE_WINDOW to the
 * root window) for the program PID's window the moment that window exists, without waiting for
 * the window manager to manage it, as a sender that never reads the client list does. Prints the
 * window and whether it was in _NET_CLIENT_LIST when the request left. Used by close-request
 * --early; built there with the C compiler and Xlib. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static Atom pidAtom;

/* The first window below `w` whose _NET_WM_PID is `pid`, or 0. */
static Window FindWindowOf(Display* d, Window w, unsigned long pid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != NULL) {
    const unsigned long owner = count == 1 ? *(unsigned long*)data : 0;
    XFree(data);
    if (owner == pid) return w;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = FindWindowOf(d, children[i], pid);
  if (children != NULL) XFree(children);
  return found;
}

static int Managed(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  int listed = 0;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                         4096, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data != NULL) {
    for (unsigned long i = 0; i < count; ++i) listed |= ((unsigned long*)data)[i] == w;
    XFree(data);
  }
  return listed;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) return 2;
  const unsigned long pid = strtoul(argv[1], NULL, 10);
  pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Window w = 0;
  for (long i = 0; i < 1000000 && w == 0; ++i) w = FindWindowOf(d, DefaultRootWindow(d), pid);
  if (w == 0) return 3;
  const int managed = Managed(d, w);
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2; /* from a pager or taskbar */
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
  printf("0x%lx %s\n", w, managed ? "managed" : "not-managed");
  XCloseDisplay(d);
  return 0;
}
