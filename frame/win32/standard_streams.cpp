#include "frame/win32/standard_streams.h"

#include <algorithm>

namespace bale {

namespace {

// Where the last whole UTF-8 character of `bytes` ends: the bytes after it
// begin a character the next write completes.
std::size_t wholeCharacters(const std::string& bytes) {
  std::size_t end = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    auto byte = static_cast<unsigned char>(bytes[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? end - back : end;
  }
  return end;
}

}  // namespace

bool StandardStream::Buffer::writeBytes(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
    if (!::WriteFile(handle, bytes, want, &put, nullptr)) {
      if (error_ == 0) error_ = ::GetLastError();
      return false;
    }
    bytes += put;
    length -= put;
  }
  return true;
}

bool StandardStream::Buffer::writeConsole(HANDLE handle, const char* bytes, std::size_t length) {
  cut_.append(bytes, length);
  std::size_t whole = wholeCharacters(cut_);
  if (whole == 0) return true;
  // Bytes that are not UTF-8 become replacement characters: the console
  // shows text, and the programs escape whatever else they print.
  int in = static_cast<int>(whole);
  int n = ::MultiByteToWideChar(CP_UTF8, 0, cut_.data(), in, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, cut_.data(), in, text.data(), n);
  cut_.erase(0, whole);
  for (std::size_t done = 0; done < text.size();) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
    if (!::WriteConsoleW(handle, text.data() + done, want, &put, nullptr) || put == 0) {
      if (error_ == 0) error_ = ::GetLastError();
      return false;
    }
    done += put;
  }
  return true;
}

// The first error stays.
bool StandardStream::Buffer::handOn(std::string_view bytes) {
  HANDLE handle = ::GetStdHandle(which_);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    if (error_ == 0) error_ = ERROR_INVALID_HANDLE;
    return false;
  }
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) return writeConsole(handle, bytes.data(), bytes.size());
  return writeBytes(handle, bytes.data(), bytes.size());
}

StandardStream::StandardStream(std::ostream& stream, DWORD which)
    : stream_(stream), buffer_(which), previous_(stream.rdbuf(&buffer_)) {}

StandardStream::~StandardStream() {
  stream_.flush();
  stream_.rdbuf(previous_);
}

}  // namespace bale
