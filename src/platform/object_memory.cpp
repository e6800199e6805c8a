#include "platform/object_memory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform::object_memory {

namespace {

// A place given back, waiting for the next object of its size.
struct FreePlace {
  FreePlace* next;
};

// Objects are made and destroyed on the thread that runs the engines (the object table is not
// shared between threads either). Plain data only: nothing here is torn down at exit, so objects
// destroyed by other static destructors still find it.
struct Pool {
  FreePlace* free[kLargestPooled / kGranule + 1];
  char* next;  // the current block's unused part
  char* end;
};
Pool g_pool{};

constexpr std::size_t classOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

char* newBlock() {
#if defined(__linux__)
  // Twice the size, cut down to one block on a block boundary, so that the kernel can back it
  // with huge pages where it is asked to.
  void* raw = mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kBlockBytes - 1) &
                                          ~(std::uintptr_t{kBlockBytes} - 1));
  if (aligned != start) munmap(start, static_cast<std::size_t>(aligned - start));
  char* tail = aligned + kBlockBytes;
  if (tail != start + 2 * kBlockBytes) munmap(tail, static_cast<std::size_t>(start + 2 * kBlockBytes - tail));
#ifdef MADV_HUGEPAGE
  madvise(aligned, kBlockBytes, MADV_HUGEPAGE);  // a hint: without it the block works the same
#endif
  return aligned;
#else
  return static_cast<char*>(::operator new(kBlockBytes, std::align_val_t{kGranule}));
#endif
}

}  // namespace

void* allocate(std::size_t size) {
  if (size > kLargestPooled) return ::operator new(size);
  const std::size_t k = classOf(size == 0 ? 1 : size);
  if (FreePlace* place = g_pool.free[k]) {
    g_pool.free[k] = place->next;
    return place;
  }
  const std::size_t bytes = k * kGranule;
  if (static_cast<std::size_t>(g_pool.end - g_pool.next) < bytes) {
    // What is left of the block (less than one large object) stays unused.
    g_pool.next = newBlock();
    g_pool.end = g_pool.next + kBlockBytes;
  }
  void* p = g_pool.next;
  g_pool.next += bytes;
  return p;
}

void release(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size > kLargestPooled) {
    ::operator delete(p);
    return;
  }
  const std::size_t k = classOf(size == 0 ? 1 : size);
  auto* place = static_cast<FreePlace*>(p);
  place->next = g_pool.free[k];
  g_pool.free[k] = place;
}

}  // namespace platform::object_memory
