// Standard output with its first write error kept. A listing longer than one
// buffer fails in the middle of the run, and by the end errno says nothing.
#pragma once

#include <optional>
#include <streambuf>
#include <string>

#include "frame/output_buffer.h"

namespace bale {

class StandardOutput {
 public:
  // Takes std::cout over for its lifetime.
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Flushes std::cout and C's stdout and closes descriptor 1. Answers nothing
  // when all that was written arrived, else the errno of the first failure
  // (0 when its cause is unknown).
  std::optional<int> close();

 private:
  class Buffer : public OutputBuffer {
   public:
    int error() const { return error_; }

   protected:
    bool handOn(std::string_view bytes) override;

   private:
    int error_ = 0;
  };

  Buffer buffer_;
  std::streambuf* previous_;
};

}  // namespace bale
