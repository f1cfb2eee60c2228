// Reading memory that a file is mapped into, without a bus error ending the program: a page of
// the file that is gone (another program cut the file short) or that the disk failed to deliver
// raises SIGBUS on the read that touches it.
#pragma once

#include <cstddef>

namespace zarn {

// Runs work(context) so that a bus error raised by reading [begin, begin + size) abandons it:
// returns true when work returned, false when it was abandoned or no guard could be set up (the
// caller then gets its bytes another way). Bus errors anywhere else go on to the handler that was
// set before, or end the program as they would have.
// While work runs the process's SIGBUS handler is this guard's, and it is put back as it was
// afterwards. Guarded runs of different threads take turns; work must not start another one.
// work may be abandoned at any read of the range: it must not allocate or lock, and whatever it
// writes the caller must be able to discard.
bool RunGuardedAgainstBusError(const void* begin, std::size_t size, void (*work)(void* context),
                               void* context);

}  // namespace zarn
