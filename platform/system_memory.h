// Memory taken from the system in whole pages and given back to it when
// the block is freed. For the large buffers a stage fills and drops at its
// end: the allocator would keep their pages for later use, and the stages
// after would add their own peak on top of them.
#pragma once

#include <cstddef>

namespace platform {

class SystemMemoryBlock {
 public:
  // At least `size` bytes, zeroed; raises std::bad_alloc when the system
  // has none to give.
  SystemMemoryBlock() = default;  // none
  explicit SystemMemoryBlock(size_t size);
  ~SystemMemoryBlock();
  SystemMemoryBlock(SystemMemoryBlock&& other) noexcept;
  SystemMemoryBlock& operator=(SystemMemoryBlock&& other) noexcept;
  SystemMemoryBlock(const SystemMemoryBlock&) = delete;
  SystemMemoryBlock& operator=(const SystemMemoryBlock&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform
