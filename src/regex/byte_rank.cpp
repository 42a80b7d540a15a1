// A ranking of bytes in typical source code and prose. Only its top (250 and above: the
// space, e, t and the lead bytes C0..FF of multi-byte characters) decides anything; the
// rest orders the other bytes plausibly.
#include "regex/byte_rank.h"

#include <array>
#include <string_view>

namespace quenn_regex {

namespace {

constexpr std::array<std::uint8_t, 256> make_ranks() {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b) r[b] = 10;  // control bytes
  for (unsigned b = '!'; b <= '~'; ++b) r[b] = 170;
  for (unsigned b = '0'; b <= '9'; ++b) r[b] = 210;
  for (unsigned b = 'A'; b <= 'Z'; ++b) r[b] = 195;
  for (unsigned b = 0x80; b <= 0xBF; ++b) r[b] = 150;
  for (unsigned b = 0xC0; b <= 0xFF; ++b) r[b] = 255;
  constexpr std::string_view punct = ".,;()\"'=_-/:{}";
  for (char c : punct) r[static_cast<unsigned char>(c)] = 205;
  // Lowercase letters, most common first.
  constexpr std::string_view letters = "etaoinsrhldcumfpgwybvkjqz";
  constexpr std::uint8_t rank[] = {253, 251, 249, 248, 247, 246, 245, 244, 243, 239, 238, 237, 236,
                                   235, 234, 233, 232, 231, 230, 229, 228, 227, 225, 224, 223};
  for (std::size_t i = 0; i < letters.size(); ++i) r[static_cast<unsigned char>(letters[i])] = rank[i];
  r['x'] = 240;
  r[' '] = 255;
  r['\n'] = 242;
  r['\t'] = 200;
  r['\r'] = 180;
  return r;
}

constexpr std::array<std::uint8_t, 256> kRanks = make_ranks();

}  // namespace

std::uint8_t byte_frequency_rank(std::uint8_t b) { return kRanks[b]; }

}  // namespace quenn_regex
