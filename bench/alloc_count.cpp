// Heap allocation counter linked into the benchmark program: malloc and friends defined
// here take the place of the C library's for the whole process and, while the calling
// thread has counting switched on, tally each call by the code that asked for it.
#include "bench/alloc_count.h"
#include <dlfcn.h>
#include <execinfo.h>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

AllocSite alloc_sites[ALLOC_SITE_CAPACITY] = {};
int alloc_site_count = 0;
long alloc_total = 0;
long alloc_own = 0;

static thread_local bool counting = false;
// Set while a hook runs, so that what backtrace and dladdr allocate is not counted again.
static thread_local bool inside_hook = false;
static void* executable_base = nullptr;

// Objects whose frames stand between an allocation and the code that wanted it.
static bool is_allocator_object(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strncmp(name, "libc.so", 7) == 0 || std::strncmp(name, "libstdc++.so", 12) == 0;
}

__attribute__((noinline)) static void tally()
{
    inside_hook = true;
    ++alloc_total;
    void* frames[24];
    int depth = backtrace(frames, 24);
    const char* object = "(unknown)";
    bool own = false;
    // Frame 0 is tally itself, frame 1 the hook; the first frame past them outside the
    // allocator libraries (operator new, strdup, ...) names who asked.
    for (int i = 2; i < depth; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) == 0 || !info.dli_fname) {
            continue;
        }
        if (info.dli_fbase == executable_base) {
            own = true;
            object = "(program)";
            break;
        }
        if (!is_allocator_object(info.dli_fname)) {
            object = info.dli_fname;
            break;
        }
    }
    if (own) {
        ++alloc_own;
    }
    int slot = 0;
    while (slot < alloc_site_count && std::strcmp(alloc_sites[slot].object, object) != 0) {
        ++slot;
    }
    if (slot == alloc_site_count && alloc_site_count < ALLOC_SITE_CAPACITY) {
        std::strncpy(alloc_sites[slot].object, object, ALLOC_OBJECT_NAME_SIZE - 1);
        ++alloc_site_count;
    }
    if (slot < alloc_site_count) {
        ++alloc_sites[slot].count;
    }
    inside_hook = false;
}

void start_counting_allocations()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&start_counting_allocations), &info) != 0) {
        executable_base = info.dli_fbase;
    }
    // The first backtrace loads the unwinder, which allocates: do it before counting.
    void* frames[4];
    backtrace(frames, 4);
    counting = true;
}

void stop_counting_allocations()
{
    counting = false;
}

extern "C" {

void* malloc(size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (counting && !inside_hook) {
        tally();
    }
    void* block = __libc_memalign(alignment, size);
    if (!block) {
        return 12;  // ENOMEM
    }
    *result = block;
    return 0;
}

void free(void* block)
{
    __libc_free(block);
}

}  // extern "C"
