#pragma once

namespace server {

// Keeps freed heap memory for the next request instead of handing it back to the system after
// every answer: a 500-row answer allocates about a megabyte for its table and its encoded frame,
// and returning that each time costs every following request a fresh page fault per page.
// What is kept is bounded by the largest request's own peak. Call once at start.
void keepHeapBetweenRequests();

}  // namespace server
