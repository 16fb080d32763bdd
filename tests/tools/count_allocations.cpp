// Preloaded into a program by the soak tests: counts the heap allocations the process
// makes and, at exit, writes the count to the file named by MODE13_ALLOCATION_COUNT.

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

std::atomic<unsigned long long> allocations{0};

struct Report {
  ~Report() {
    const char* path = std::getenv("MODE13_ALLOCATION_COUNT");
    if (!path) return;
    if (std::FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%llu\n", allocations.load());
      std::fclose(out);
    }
  }
} report;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  ++allocations;
  return __libc_realloc(block, size);
}

}
