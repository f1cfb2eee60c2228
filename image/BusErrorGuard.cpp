#include "image/BusErrorGuard.h"

#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace zarn {
namespace {

struct Guard {
  const char* begin;
  const char* end;
  sigjmp_buf jump;
};

// The guarded run of this thread, if any. A bus error belongs to the thread whose read raised
// it, so only that thread's guard may catch it.
thread_local Guard* current = nullptr;

std::mutex turns;
// The handler the guarded run replaced; stays put while the run holds turns.
struct sigaction previous;

void PassOn(int signal, siginfo_t* info, void* context) {
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;  // a sent one; a fault cannot be ignored
  if (previous.sa_handler != SIG_DFL) {
    previous.sa_handler(signal);
    return;
  }
  // The default action: a fault happens again once the handler returns, a sent signal is sent
  // again (SA_NODEFER leaves it unblocked), and either ends the program as it would have.
  ::sigaction(signal, &previous, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard* guard = current;
  // Only a fault the kernel raised for a read in the range; not a signal sent with kill.
  if (guard != nullptr && info != nullptr && info->si_code > 0) {
    const char* at = static_cast<const char*>(info->si_addr);
    if (at >= guard->begin && at < guard->end) siglongjmp(guard->jump, 1);
  }
  PassOn(signal, info, context);
}

}  // namespace

bool RunGuardedAgainstBusError(const void* begin, std::size_t size, void (*work)(void*),
                               void* context) {
  std::lock_guard lock(turns);
  // A blocked SIGBUS raised by a fault ends the program without reaching any handler.
  sigset_t mask;
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &mask) != 0 || sigismember(&mask, SIGBUS)) return false;

  struct sigaction ours {};
  ours.sa_sigaction = OnBusError;
  // SA_NODEFER: the jump out of the handler then leaves SIGBUS unblocked, with no mask to restore.
  ours.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  // previous is filled in before the guard's handler, which reads it, is in place.
  if (::sigaction(SIGBUS, nullptr, &previous) != 0 || ::sigaction(SIGBUS, &ours, nullptr) != 0)
    return false;
  // Some runtimes (the sanitizers, for one) may keep a handler of their own in place.
  struct sigaction now {};
  if (::sigaction(SIGBUS, nullptr, &now) != 0 || !(now.sa_flags & SA_SIGINFO) ||
      now.sa_sigaction != OnBusError) {
    ::sigaction(SIGBUS, &previous, nullptr);
    return false;
  }

  Guard guard;
  guard.begin = static_cast<const char*>(begin);
  guard.end = guard.begin + size;
  volatile bool done = false;
  if (sigsetjmp(guard.jump, 0) == 0) {
    current = &guard;
    work(context);
    done = true;
  }
  current = nullptr;
  ::sigaction(SIGBUS, &previous, nullptr);
  return done;
}

}  // namespace zarn
