#pragma once

#include <cstdint>
#include <string>

namespace bale {

// A catalogue member that the scan found present.
struct FoundMember {
  std::string path;             // the folder prefix followed by the catalogue name
  std::uint64_t size = 0;       // the file's length when it was found
  std::int16_t catalogueIndex;  // 1 to 34
};

}  // namespace bale
