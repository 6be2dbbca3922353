// The buffer behind a standard stream, on every host: fixed room, handed on
// whole when it is full or flushed. Each host hands the bytes on its own way.
#pragma once

#include <streambuf>
#include <string_view>

namespace bale {

class OutputBuffer : public std::streambuf {
 public:
  OutputBuffer() { setp(space_, space_ + sizeof space_); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

 protected:
  // Writes `bytes` out; false when any of them were lost. What could not be
  // written is lost either way: the buffer is empty again after.
  virtual bool handOn(std::string_view bytes) = 0;

  int overflow(int c) override;
  int sync() override;

 private:
  bool drain();

  char space_[8192];
};

}  // namespace bale
