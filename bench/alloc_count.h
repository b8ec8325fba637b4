// Heap allocation counter of the benchmark program: counts malloc-family calls made on
// the calling thread between start and stop, by the object whose code asked for them.
#pragma once

constexpr int ALLOC_SITE_CAPACITY = 32;
constexpr int ALLOC_OBJECT_NAME_SIZE = 128;

struct AllocSite {
    char object[ALLOC_OBJECT_NAME_SIZE];  // shared object path, or "(program)"
    long count;
};

extern AllocSite alloc_sites[ALLOC_SITE_CAPACITY];  // one entry per asking object
extern int alloc_site_count;                        // entries of alloc_sites in use
extern long alloc_total;                            // calls counted
extern long alloc_own;                              // of those, asked for by the program's code

// Counting covers only the thread that starts it.
void start_counting_allocations();
void stop_counting_allocations();
