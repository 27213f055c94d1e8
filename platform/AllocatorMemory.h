#pragma once
// The memory allocator's own controls: how much freed memory it keeps for
// later allocations, and giving that memory back to the system. The program
// runs on gperftools' tcmalloc; a build without it (-DORV_TCMALLOC=OFF, the
// sanitizer builds) runs on glibc's allocator, and both are served here.

// Limits what the threads' caches of freed memory may hold in all. Called
// once, before the picture workers start.
void LimitAllocatorCaches();

// Gives the allocator's free memory back to the system. Decoding one large
// picture takes gigabytes that the allocator keeps once freed, and a window
// left open would hold them for nothing. It goes over the allocator's whole
// free store, holding tcmalloc's lock of its large blocks meanwhile (about
// 0.4 s for 3 GiB): call it when a burst of work ends, off the UI thread,
// not after every picture. Any thread.
void ReleaseFreeMemory();
