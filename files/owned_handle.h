// One open handle of the host's, closed when its owner goes.
#pragma once

#include <cstdint>
#include <utility>

namespace bale {

// A descriptor on POSIX hosts, a handle on Windows.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Each host closes its own; answers the host's error number, 0 when closed.
int closeNativeHandle(NativeHandle handle);

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      (void)close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { (void)close(); }

  NativeHandle get() const { return handle_; }
  bool open() const { return handle_ != kNoHandle; }

  // Gives the handle up without closing it.
  NativeHandle release() { return std::exchange(handle_, kNoHandle); }

  // Closes it now; the host's error number, 0 when it closed well.
  int close() { return open() ? closeNativeHandle(std::exchange(handle_, kNoHandle)) : 0; }

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace bale
