#include "server/Memory.h"

#include <malloc.h>

namespace server {

void keepHeapBetweenRequests() {
    // Blocks up to 32 MiB come from the heap rather than a mapping of their own, and up to
    // 64 MiB of free heap top is kept.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace server
