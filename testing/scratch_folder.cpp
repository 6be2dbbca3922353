/*
 * Makes a randomly named private folder, remembers the current directory, and undoes both on
 * destruction. The members resolve names under path_ and leave the file work to writeFile and
 * readFile, which also serve on their own. A failed read, write or open throws std::runtime_error,
 * while the destructor's clean-up ignores errors.
 */
#include "testing/scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace bale::testing {

namespace {

namespace fs = std::filesystem;

// Tests take rights away; the folder must still go at the end.
void makeWritable(const fs::path& root) {
  std::error_code error;
  // The root comes first: without its owner's read and search rights the iterator could not list
  // it.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Rights are added before the increment, which is when the iterator goes down into this
    // folder. Links are left out because fs::permissions follows them and would change a target
    // that may lie outside the root.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0;; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "bale-test-%016llx",
                  static_cast<unsigned long long>(random()));
    fs::path candidate = fs::temp_directory_path() / name;
    std::error_code error;
    // False for a name already taken, so the loop draws another; it throws when the 101st attempt
    // (attempt == 100) fails too.
    if (fs::create_directory(candidate, error)) {
      // Private, as a folder of mkdtemp's is.
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
      // Links in the temporary folder's path are resolved, so path_ matches what a process in it
      // gets as its current directory.
      path_ = fs::canonical(candidate);
      break;
    }
    if (attempt == 100) throw std::runtime_error("cannot make a scratch folder");
  }
  startingFolder_ = fs::current_path();
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // Leaves the folder before removing it, as Windows refuses to remove a process's current
  // directory.
  std::filesystem::current_path(startingFolder_, error);
  makeWritable(path_);
  std::filesystem::remove_all(path_, error);
}

void ScratchFolder::write(const std::string& relative, const std::string& bytes) const {
  writeFile(path_ / relative, bytes);
}

std::string ScratchFolder::read(const std::string& relative) const {
  return readFile(path_ / relative);
}

bool ScratchFolder::exists(const std::string& relative) const {
  std::error_code error;
  // symlink_status does not follow a link, so a dangling one counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / relative, error));
}

std::vector<std::string> ScratchFolder::list(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path_ / relative)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Folder ScratchFolder::open(const std::string& relative) const {
  std::string path = relative == "." ? path_.string() + "/" : (path_ / relative).string();
  Result<Folder> folder = Folder::open(path);
  if (!folder.ok()) throw std::runtime_error(failureReport(folder.failure()));
  return std::move(folder.value());
}

std::string patternBytes(std::size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  // A linear congruential generator in unsigned arithmetic, which wraps by definition: the same
  // seed and length give the same bytes. Each byte is bits 23 to 30 of the state, because the low
  // bits of such a generator repeat after short periods.
  unsigned state = seed * 2654435761u + 12345u;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes` here, yet str() still gives the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace bale::testing
