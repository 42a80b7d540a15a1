// The short, long and PCRE2 version texts.
#pragma once

#include <string>

namespace vlk::flags {

inline constexpr const char* kVersion = "15.0.0";

// The version, " (rev ", the build's revision, ")".
std::string version_digits();

std::string render_short_version();
std::string render_long_version();

struct Pcre2Version {
  std::string text;
  bool available;
};
Pcre2Version render_pcre2_version();

}  // namespace vlk::flags
