/*
 * Holds a private anonymous mapping with one owner at a time: a move leaves null in the source, so
 * its destructor unmaps nothing.
 */
#include "platform/system_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace platform {

SystemMemoryBlock::SystemMemoryBlock(size_t size) : size_(size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not null; a size of 0 fails too.
  if (pages == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(pages);
}

SystemMemoryBlock::~SystemMemoryBlock() {
  if (data_ != nullptr) munmap(data_, size_);
}

SystemMemoryBlock::SystemMemoryBlock(SystemMemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SystemMemoryBlock& SystemMemoryBlock::operator=(SystemMemoryBlock&& other) noexcept {
  // Without this test a self-move would unmap the pages and keep their address.
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace platform
