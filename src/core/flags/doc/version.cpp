// Version texts: the build's revision, its features, and what the processor offers.
#include "core/flags/doc/version.h"

#include <string_view>
#include <vector>

#include "build_info.h"
#include "pcre2/version.h"
#include "platform/cpu_features.h"

namespace vlk::flags {

namespace {

// Renders the short and long version texts and the PCRE2 text as strings. The long text starts
// with the short one, then lists build features, the vector extensions the compiler was allowed to
// use, those the running processor reports, and last the PCRE2 text. The lists share one signed
// format.
struct Feature {
  std::string_view name;
  bool present;
};

// A plus marks a present feature and a minus an absent one: SSE2 true and AVX2 false give
// "+SSE2,-AVX2". An empty list gives an empty string.
std::string join_items(const std::vector<Feature>& items) {
  std::string out;
  for (const auto& f : items) {
    if (!out.empty()) out += ',';
    out += f.present ? '+' : '-';
    out += f.name;
  }
  return out;
}

std::vector<Feature> simd_compile() {
#if defined(__x86_64__)
  return {
      {"SSE2", true},
#if defined(__SSSE3__)
      {"SSSE3", true},
#else
      {"SSSE3", false},
#endif
#if defined(__AVX2__)
      {"AVX2", true},
#else
      {"AVX2", false},
#endif
  };
#elif defined(__aarch64__)
  return {{"NEON", true}};
#else
  return {};
#endif
}

// Keeps the names and order of simd_compile, so the two printed lines can be compared item by
// item.
std::vector<Feature> simd_runtime() {
#if defined(__x86_64__)
  return {{"SSE2", platform::cpu_has_sse2()},
          {"SSSE3", platform::cpu_has_ssse3()},
          {"AVX2", platform::cpu_has_avx2()}};
#elif defined(__aarch64__)
  return {{"NEON", true}};
#else
  return {};
#endif
}

}  // namespace

std::string version_digits() {
  std::string out = kVersion;
  out += " (rev ";
  out += VLK_REVISION;
  out += ')';
  return out;
}

std::string render_short_version() { return "velkin " + version_digits(); }

Pcre2Version render_pcre2_version() {
  quenn_pcre2::Version v = quenn_pcre2::version();
  std::string text = "PCRE2 ";
  text += std::to_string(v.major);
  text += '.';
  text += std::to_string(v.minor);
  text += " is available";
  text += quenn_pcre2::is_jit_available() ? " (JIT is available)\n" : " (JIT is unavailable)\n";
  return {std::move(text), true};
}

std::string render_long_version() {
  std::string out = render_short_version();
  out += "\n\n";
  out += "features:" + join_items({{"pcre2", true}}) + "\n";
  out += "simd(compile):" + join_items(simd_compile()) + "\n";
  out += "simd(runtime):" + join_items(simd_runtime()) + "\n";
  out += "\n";
  // This text already ends in a newline, so the one added next leaves an empty last line.
  out += render_pcre2_version().text;
  out += "\n";
  return out;
}

}  // namespace vlk::flags
