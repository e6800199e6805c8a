// Where scene objects and components live in memory.
//
// A crowd of thousands of soldiers is tens of megabytes of objects, and every frame visits each
// soldier's few objects once or twice. From the general heap they sit between their own strings
// and vectors, each with the heap's header, on small pages: most visits then miss the cache and
// the address translation buffer too. Object memory is carved from large blocks instead (on
// Linux, blocks the kernel may back with huge pages), objects of one size reusing each other's
// places, in the order they were made. Only Object's own operator new and delete use it.
#pragma once

#include <cstddef>

namespace platform::object_memory {

// Memory for an object of `size` bytes, aligned for any ordinary type (16 bytes). Sizes above
// kLargestPooled come from the general heap.
void* allocate(std::size_t size);
// Gives back what allocate(size) returned, with the same size.
void release(void* p, std::size_t size) noexcept;

inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kLargestPooled = 2048;
inline constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

// Whether Object allocations go through the pool in this build. Sanitizer builds leave them to
// the general heap, whose every object the sanitizer then guards on its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kObjectsPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kObjectsPooled = false;
#else
inline constexpr bool kObjectsPooled = true;
#endif
#else
inline constexpr bool kObjectsPooled = true;
#endif

}  // namespace platform::object_memory
