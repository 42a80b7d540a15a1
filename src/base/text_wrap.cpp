// Greedy text wrapping and line indentation.
#include "base/text_wrap.h"

#include <vector>

#include "base/bytes.h"
#include "base/utf8.h"

namespace base {

namespace {

struct Word {
  std::string_view text;    // without its trailing spaces
  std::size_t spaces = 0;   // spaces after it
  std::size_t width = 0;    // of text, in code points
};

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The byte length of the first `chars` code points of `s`.
std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  while (i < s.size() && chars > 0) {
    std::size_t len = utf8_sequence_len(static_cast<unsigned char>(s[i]));
    if (len == 0 || i + len > s.size()) len = 1;
    i += len;
    chars--;
  }
  return i;
}

std::vector<Word> split_words(std::string_view text, std::size_t width) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::size_t after = end;
    while (after < text.size() && text[after] == ' ') after++;
    std::string_view w = text.substr(i, end - i);
    // Over-wide words become pieces of exactly `width`; the last keeps the spaces.
    while (char_count(w) > width) {
      std::size_t cut = prefix_bytes(w, width);
      words.push_back(Word{w.substr(0, cut), 0, width});
      w.remove_prefix(cut);
    }
    words.push_back(Word{w, after - end, char_count(w)});
    i = after;
  }
  return words;
}

}  // namespace

std::string wrap_text(std::string_view text, std::size_t width) {
  if (width == 0) width = 1;
  std::string out;
  std::string line;
  std::size_t line_width = 0;  // including the spaces after its last word
  std::size_t pending_spaces = 0;
  bool line_empty = true;
  for (const Word& w : split_words(text, width)) {
    if (!line_empty && line_width + w.width > width) {
      out += line;
      out += '\n';
      line.clear();
      line_width = 0;
      pending_spaces = 0;
      line_empty = true;
    }
    line.append(pending_spaces, ' ');
    line += w.text;
    line_width += w.width + w.spaces;
    pending_spaces = w.spaces;
    line_empty = false;
  }
  out += line;
  return out;
}

std::string indent_lines(std::string_view text, std::string_view indent) {
  std::string out;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t nl = text.find('\n', i);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(i, end - i);
    if (!trim_ascii(line).empty()) out += indent;
    out += line;
    if (nl == std::string_view::npos) break;
    out += '\n';
    i = nl + 1;
  }
  return out;
}

}  // namespace base
