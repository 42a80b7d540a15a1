// Substring replacement for the documentation templates.
#include "core/flags/doc/replace.h"

namespace vlk::flags {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace vlk::flags
