// A seam of the mapped read for tests of a file that another program changes while it is being
// loaded. The product never sets one.
#pragma once

namespace zarn {

// While a hook is set, RegularFile::CopyMapped runs hook(context) once the file is mapped and
// before its bytes are copied. nullptr removes it. Not thread-safe: set it before the reads.
void SetMappedReadHook(void (*hook)(void* context), void* context);

}  // namespace zarn
