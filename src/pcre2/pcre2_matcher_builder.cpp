// Building Pcre2Matcher: pattern assembly, options, compilation, group names.
#include "pcre2/pcre2_matcher_builder.h"

#include <cstring>
#include <memory>
#include <optional>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/log.h"
#include "base/out_of_memory.h"
#include "base/utf8.h"

namespace quenn_pcre2 {

namespace {

// The class excludes both whitespace and non-whitespace, so no character is left and it fails at
// every position, also inside the line or word wrappers. An empty pattern would not do here, as it
// matches everywhere.
constexpr std::string_view kNeverMatches = "[^\\S\\s]";

// Puts a backslash before each character with a meaning in pattern syntax, so "a.b" becomes
// "a\.b". Other bytes, including those of multi-byte characters, go through unchanged.
void append_escaped_literal(std::string& out, std::string_view pattern) {
  for (char c : pattern) {
    // strchr also finds the terminating NUL of its string, so without the second test a NUL byte
    // in the pattern would get a backslash.
    if (std::strchr("#$()*+-.?[\\]^{|}", c) != nullptr && c != '\0') out.push_back('\\');
    out.push_back(c);
  }
}

// Why `text` does not compile alone, if it does not.
std::optional<Error> compile_failure(std::string_view text, std::uint32_t options) {
  int err = 0;
  PCRE2_SIZE err_offset = 0;
  // Only success or failure matters here: CodePtr frees the code on return.
  CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &err,
                             &err_offset, nullptr));
  if (code) return std::nullopt;
  return Error::compile(err, err_offset);
}

// A pattern that ends inside an extended-mode comment would swallow the closing parenthesis
// of its wrapping group; a line feed ends the comment and counts for nothing in that mode.
bool ends_in_comment(const std::string& pattern, std::uint32_t options) {
  // The search for '#' comes first because it spares most patterns two extra compilations. "(?x)a
  // # b" compiles alone, but in "(?:(?x)a # b)" the comment eats the parenthesis. A pattern that
  // fails alone gives false here, and build reports it.
  return pattern.find('#') != std::string::npos && !compile_failure(pattern, options) &&
         compile_failure("(?:" + pattern + ")", options);
}

// Whether the code point has the Unicode Uppercase property, asked of PCRE2's own tables
// so that it agrees with how PCRE2 folds case.
bool is_unicode_uppercase(std::string_view encoded) {
  struct Probe {
    CodePtr code;
    Probe() {
      int err = 0;
      PCRE2_SIZE off = 0;
      code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\p{Uppercase}"), PCRE2_ZERO_TERMINATED,
                               PCRE2_UTF | PCRE2_ANCHORED, &err, &off, nullptr));
      VLK_ASSERT(code != nullptr, "PCRE2 lacks the Uppercase property");
    }
  };
  // Compiled once, on the first call, and then only read, so concurrent calls can share it; the
  // match data below is made anew for each call.
  static const Probe probe;
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      allocated(pcre2_match_data_create(1, nullptr)), pcre2_match_data_free);
  int rc = pcre2_match(probe.code.get(), reinterpret_cast<PCRE2_SPTR>(encoded.data()),
                       encoded.size(), 0, 0, data.get(), nullptr);
  // A match gives 1, as the probe has no groups; no match and errors are negative, and both count
  // as not uppercase.
  return rc > 0;
}

}  // namespace

bool has_uppercase_literal(std::string_view pattern) {
  std::size_t i = 0;
  while (i < pattern.size()) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return false;
      // Steps over the backslash and one whole character, so "\S" holds no uppercase letter, while
      // in the escaped literal "\\S" the two backslashes pair up and the S counts.
      i += 1 + base::decode_utf8(pattern.substr(i + 1)).len;
      continue;
    }
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') return true;
      ++i;
      continue;
    }
    base::Utf8Decoded d = base::decode_utf8(pattern.substr(i));
    if (d.valid() && is_unicode_uppercase(pattern.substr(i, d.len))) return true;
    i += d.len;
  }
  return false;
}

std::uint32_t Pcre2MatcherBuilder::parse_options() const {
  // The printers search a reported line with the bytes before it in view and the subject
  // cut at its end: an empty line then starts at the end of a subject that ends in a
  // newline, where multi-line "^" holds only with PCRE2_ALT_CIRCUMFLEX.
  std::uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX;
  // PCRE2_MATCH_INVALID_UTF relaxes the check of haystacks only; the pattern itself must still be
  // valid UTF-8.
  if (config_.unicode) options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  return options;
}

Pcre2MatcherBuilder::FinalPattern Pcre2MatcherBuilder::final_pattern(
    std::span<const std::string> patterns) const {
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) joined.push_back('|');
    // The group keeps an inline option such as "(?i)" inside its own pattern; without it the
    // option would carry over into the alternatives that follow. "a|b" and "c" join to
    // "(?:a|b)|(?:c)".
    joined.append("(?:");
    if (config_.fixed_strings)
      append_escaped_literal(joined, patterns[i]);
    else
      joined.append(patterns[i]);
    if (!config_.fixed_strings && ends_in_comment(patterns[i], parse_options())) joined.push_back('\n');
    joined.push_back(')');
  }
  if (patterns.empty()) joined = kNeverMatches;

  FinalPattern out;
  out.caseless = config_.case_insensitive;
  // Smart case replaces the case_insensitive setting when both are on. It looks at the text before
  // the wrappers go on.
  if (config_.smart_case) out.caseless = !has_uppercase_literal(joined);

  // Line matching takes precedence over word matching. The outer group makes both assertions apply
  // to every alternative rather than to the first and last. The word form uses look-arounds
  // instead of "\b", so "-2" is found in "a -2", where no word boundary precedes the '-'.
  if (config_.line_regexp)
    out.text = "(?m:^)(?:" + joined + ")(?m:$)";
  else if (config_.word_regexp)
    out.text = "(?<!\\w)(?:" + joined + ")(?!\\w)";
  else
    out.text = std::move(joined);
  return out;
}

std::expected<Pcre2Matcher, Error> Pcre2MatcherBuilder::build(
    std::span<const std::string> patterns) const {
  return base::unless_out_of_memory([&] { return build_unguarded(patterns); }, [] {
    return Error::regex("out of memory while compiling the patterns");
  });
}

std::expected<Pcre2Matcher, Error> Pcre2MatcherBuilder::build_unguarded(
    std::span<const std::string> patterns) const {
  FinalPattern fp = final_pattern(patterns);
  VLK_TRACE("quenn_pcre2::matcher", "final regex: ", base::debug_bytes(fp.text));

  // Caseless and dot-all are added for the joined pattern only; the separate compilations of each
  // pattern do without them, as they change what matches, not what parses.
  std::uint32_t options = parse_options();
  if (config_.dot_matches_new_line) options |= PCRE2_DOTALL;
  if (fp.caseless) options |= PCRE2_CASELESS;

  auto shared = std::make_shared<Pcre2Matcher::Shared>();
  shared->pattern = fp.text;
  shared->options = options;
  shared->crlf = config_.crlf;
  shared->max_jit_stack_size = config_.max_jit_stack_size;
  CompiledCode& cc = shared->code;

  cc.context.reset(allocated(pcre2_compile_context_create(nullptr)));
  // The newline convention is read from the context during compilation, so it must be set before
  // pcre2_compile.
  if (config_.crlf) {
    int rc = pcre2_set_newline(cc.context.get(), PCRE2_NEWLINE_ANYCRLF);
    VLK_ASSERT(rc == 0, "PCRE2_NEWLINE_ANYCRLF is a legal value");
  }

  int err = 0;
  PCRE2_SIZE err_offset = 0;
  cc.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(fp.text.data()), fp.text.size(), options,
                              &err, &err_offset, cc.context.get()));
  // The error offset counts from the start of the assembled text, wrappers included.
  if (!cc.code) return std::unexpected(Error::compile(err, err_offset));
  // Each pattern must also stand on its own: once wrapped and joined, a stray ")" could
  // close its wrapper and reach into its neighbours.
  if (!config_.fixed_strings) {
    // "a)|(?:b" shows the need: wrapped it reads "(?:a)|(?:b)" and compiles, but alone it fails
    // here.
    for (const std::string& p : patterns)
      if (auto failure = compile_failure(p, parse_options())) return std::unexpected(*failure);
  }

  // The machine code is attached to cc.code and freed with it. A failure is only logged, and the
  // build goes on.
  int jit = pcre2_jit_compile(cc.code.get(), PCRE2_JIT_COMPLETE);
  if (jit == 0) {
    cc.jit_compiled = true;
  } else {
    VLK_DEBUG("pcre2::bytes", "JIT compilation failed: ", Error::jit(jit).display());
  }

  std::uint32_t name_count = 0, entry_size = 0, capture_count = 0;
  PCRE2_SPTR table = nullptr;
  if (int rc = pcre2_pattern_info(cc.code.get(), PCRE2_INFO_NAMECOUNT, &name_count); rc != 0)
    return std::unexpected(Error::info(rc));
  if (int rc = pcre2_pattern_info(cc.code.get(), PCRE2_INFO_NAMEENTRYSIZE, &entry_size); rc != 0)
    return std::unexpected(Error::info(rc));
  if (int rc = pcre2_pattern_info(cc.code.get(), PCRE2_INFO_NAMETABLE, &table); rc != 0)
    return std::unexpected(Error::info(rc));
  if (int rc = pcre2_pattern_info(cc.code.get(), PCRE2_INFO_CAPTURECOUNT, &capture_count); rc != 0)
    return std::unexpected(Error::info(rc));

  // PCRE2 does not count group 0, hence the extra entry: "(a)(?<n>b)" reports 2 and gets three
  // entries, of which only the last is named.
  shared->capture_names.assign(std::size_t{capture_count} + 1, std::nullopt);
  for (std::uint32_t e = 0; e < name_count; ++e) {
    // Entries have a fixed size: two bytes of group number, high byte first, then the name and a
    // NUL. The table lies inside the compiled code, so names are copied out as strings.
    std::string_view entry(reinterpret_cast<const char*>(table) + std::size_t{e} * entry_size,
                           entry_size);
    VLK_ASSERT(entry.size() >= 2, "a NUL in name table entry");
    std::size_t group = (static_cast<unsigned char>(entry[0]) << 8) |
                        static_cast<unsigned char>(entry[1]);
    // The search starts after the number, whose high byte is 0 for any group below 256.
    std::size_t nul = entry.find('\0', 2);
    VLK_ASSERT(nul != std::string_view::npos, "a NUL in name table entry");
    std::string_view name = entry.substr(2, nul - 2);
    VLK_ASSERT(base::is_valid_utf8(name), "valid UTF-8 for capture name");
    VLK_ASSERT(group < shared->capture_names.size(), "capture group number out of range in name table");
    shared->capture_names[group] = std::string(name);
  }
  // Groups may share a name under "(?J)". The indexes rise and later ones overwrite, so the name
  // then maps to its highest group number.
  for (std::size_t i = 0; i < shared->capture_names.size(); ++i)
    if (const auto& name = shared->capture_names[i]) shared->name_to_index[*name] = i;

  return Pcre2Matcher(std::move(shared));
}

}  // namespace quenn_pcre2
