// The test program's global operator new and delete: a request that
// memory_requests chose (system/memory_system.h) is refused with
// std::bad_alloc, as a system out of memory refuses it. Only the test
// program has them; the program's own allocator is the library's.
#include <cstdlib>
#include <new>

#include "system/memory_system.h"

namespace {

void* Allocate(std::size_t size) {
  if (kestravoln::memory_requests::RefuseThisRequest()) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// The forms that answer a refusal with a null pointer (such as the library's
// temporary buffers take) count and free alike, so that every block is
// freed by the allocator that gave it.
void* AllocateOrNull(std::size_t size) noexcept {
  if (kestravoln::memory_requests::RefuseThisRequest()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
