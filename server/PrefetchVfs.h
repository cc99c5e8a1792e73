#pragma once
// A SQLite VFS that does what the default one does and, each time SQLite maps a page of a
// database file for reading (with mmap_size set), asks the CPU for all of that page's cache lines
// at once. A step through a B-tree page reads its header, its cell pointers, the keys of a few
// cells and then a record, each line found through the one before; on a page that is not in the
// CPU's caches (a search's rows spread over a file of a gigabyte) those reads would wait on memory
// one after the other. Asked for together, they arrive in about the time of one.

namespace server::sql {

// The VFS's name, to open connections with. Registered (once, not as the default) on the first
// call; nullptr (SQLite's default) when it cannot be.
const char* prefetchingVfs();

}  // namespace server::sql
