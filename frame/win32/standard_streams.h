// Standard output and error on Windows. The programs write UTF-8; a console
// gets it as UTF-16 through WriteConsoleW, so that its code pages stay as
// its owner set them, and a file or a pipe gets the bytes themselves.
#pragma once

#include <windows.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "frame/output_buffer.h"

namespace bale {

class StandardStream {
 public:
  // Takes `stream` over for its lifetime, writing to the standard handle
  // `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) as it is at each write.
  StandardStream(std::ostream& stream, DWORD which);
  ~StandardStream();
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

  // The system's error of the first write that failed; 0 if none did.
  DWORD error() const { return buffer_.error(); }

 private:
  class Buffer : public OutputBuffer {
   public:
    explicit Buffer(DWORD which) : which_(which) {}
    DWORD error() const { return error_; }

   protected:
    bool handOn(std::string_view bytes) override;

   private:
    bool writeBytes(HANDLE handle, const char* bytes, std::size_t length);
    bool writeConsole(HANDLE handle, const char* bytes, std::size_t length);

    DWORD which_;
    // The first bytes of a character that the buffer's end cut, held back
    // from the console until the rest comes.
    std::string cut_;
    DWORD error_ = 0;
  };

  std::ostream& stream_;
  Buffer buffer_;
  std::streambuf* previous_;
};

}  // namespace bale
