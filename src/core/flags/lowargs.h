// LowLevelArgs: one field per flag effect, exactly as the command line and the
// configuration file set them; the setting enums; and the value conversions that the
// flags' apply operations share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/flags/flag.h"
#include "encoding/encoding.h"
#include "printer/color.h"
#include "printer/hyperlink.h"

namespace vlk::flags {

enum class OutputMode : uint8_t { Standard, FilesWithMatches, FilesWithoutMatch, Count, CountMatches, JSON };
enum class GenerateKind : uint8_t { Man, CompleteBash, CompleteZsh, CompleteFish, CompletePowerShell };

struct RunMode {
  enum class Kind : uint8_t { Search, Files, Types, Generate };
  Kind kind = Kind::Search;
  OutputMode output = OutputMode::Standard;  // for Search
  GenerateKind generate = GenerateKind::Man;  // for Generate

  static RunMode search(OutputMode m) { return RunMode{Kind::Search, m, GenerateKind::Man}; }
  static RunMode files() { return RunMode{Kind::Files, OutputMode::Standard, GenerateKind::Man}; }
  static RunMode types() { return RunMode{Kind::Types, OutputMode::Standard, GenerateKind::Man}; }
  static RunMode generate_mode(GenerateKind g) { return RunMode{Kind::Generate, OutputMode::Standard, g}; }
  bool is_search(OutputMode m) const { return kind == Kind::Search && output == m; }
  friend bool operator==(const RunMode& a, const RunMode& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::Search) return a.output == b.output;
    if (a.kind == Kind::Generate) return a.generate == b.generate;
    return true;
  }
  // "Search(Standard)", "Files", "Types", "Generate(Man)".
  std::string debug() const;
};

enum class SpecialMode : uint8_t { HelpShort, HelpLong, VersionShort, VersionLong, VersionPCRE2 };

struct PatternInput {
  enum class Kind : uint8_t { Regexp, File };
  Kind kind;
  std::string value;  // the pattern, or the path of a pattern file ("-": standard input)
  friend bool operator==(const PatternInput&, const PatternInput&) = default;
};

struct TypeRule {
  enum class Kind : uint8_t { Clear, Add, Select, Negate };
  Kind kind;
  std::string value;  // a type name, or for Add a definition
  friend bool operator==(const TypeRule&, const TypeRule&) = default;
};

struct ContextSetting {
  bool passthru = false;  // otherwise line counts, each optional
  std::optional<uint64_t> before, after, both;

  // The counts the searcher uses: each own count, else the shared one, else 0.
  uint64_t before_lines() const { return passthru ? 0 : before.value_or(both.value_or(0)); }
  uint64_t after_lines() const { return passthru ? 0 : after.value_or(both.value_or(0)); }
  friend bool operator==(const ContextSetting&, const ContextSetting&) = default;
};

struct EncodingSetting {
  enum class Kind : uint8_t { Auto, Named, Disabled };
  Kind kind = Kind::Auto;
  encoding::TextEncoding encoding = encoding::TextEncoding::utf8();  // for Named
};

enum class BinarySetting : uint8_t { Auto, SearchBinary, TreatAsText };
enum class BufferSetting : uint8_t { Auto, Line, Block };
enum class CaseSetting : uint8_t { Sensitive, Insensitive, Smart };
enum class ColorSetting : uint8_t { Never, Auto, Always, Ansi };
enum class EngineSetting : uint8_t { Default, Auto, PCRE2 };
enum class LogSetting : uint8_t { Debug, Trace };
enum class MmapSetting : uint8_t { Auto, Always, Never };
enum class SortKey : uint8_t { Path, Modified, Accessed, Created };
struct SortSetting {
  bool reverse = false;
  SortKey key = SortKey::Path;
  friend bool operator==(const SortSetting&, const SortSetting&) = default;
};
enum class BoundarySetting : uint8_t { Line, Word };

struct LowLevelArgs {
  RunMode mode = RunMode::search(OutputMode::Standard);
  std::optional<SpecialMode> special;
  std::vector<std::string> positional;
  std::vector<PatternInput> patterns;
  ContextSetting context;
  std::optional<std::string> context_separator = std::string("--");
  std::string field_context_separator = "-";
  std::string field_match_separator = ":";
  std::optional<char> path_separator;
  std::vector<quenn_printer::ColorSpecRule> colors;
  quenn_printer::HyperlinkTemplate hyperlink_format;  // empty: no hyperlinks
  std::optional<std::string> hostname_bin;
  std::optional<std::string> pre;
  std::vector<std::string> pre_globs;
  std::vector<std::string> globs;
  std::vector<std::string> iglobs;
  std::vector<std::string> ignore_files;
  std::vector<TypeRule> type_rules;
  std::optional<std::string> replace;
  EncodingSetting encoding;
  EngineSetting engine = EngineSetting::Default;
  CaseSetting case_ = CaseSetting::Sensitive;
  std::optional<BoundarySetting> boundary;
  BinarySetting binary = BinarySetting::Auto;
  BufferSetting buffer = BufferSetting::Auto;
  ColorSetting color = ColorSetting::Auto;
  MmapSetting mmap = MmapSetting::Auto;
  std::optional<LogSetting> logging;
  std::optional<SortSetting> sort;
  std::optional<bool> column;
  std::optional<bool> heading;
  std::optional<bool> line_number;
  std::optional<bool> with_filename;
  std::optional<uint64_t> dfa_size_limit;
  std::optional<uint64_t> regex_size_limit;
  std::optional<uint64_t> max_filesize;
  std::optional<uint64_t> max_columns;
  std::optional<uint64_t> max_count;
  std::optional<uint64_t> max_depth;
  std::optional<uint64_t> threads;
  uint64_t unrestricted = 0;
  bool byte_offset = false;
  bool crlf = false;
  bool fixed_strings = false;
  bool follow = false;
  bool glob_case_insensitive = false;
  bool hidden = false;
  bool ignore_file_case_insensitive = false;
  bool include_zero = false;
  bool invert_match = false;
  bool max_columns_preview = false;
  bool multiline = false;
  bool multiline_dotall = false;
  bool no_config = false;
  bool no_ignore_dot = false;
  bool no_ignore_exclude = false;
  bool no_ignore_files = false;
  bool no_ignore_global = false;
  bool no_ignore_messages = false;
  bool no_ignore_parent = false;
  bool no_ignore_vcs = false;
  bool no_messages = false;
  bool no_require_git = false;
  bool no_unicode = false;
  bool null = false;
  bool null_data = false;
  bool one_file_system = false;
  bool only_matching = false;
  bool quiet = false;
  bool search_zip = false;
  bool stats = false;
  bool stop_on_nonmatch = false;
  bool trim = false;
  bool vimgrep = false;

  // One "field: value" line per field, in declaration order; byte strings in escaped
  // debug form. For tests and diagnostics.
  std::string debug() const;
};

// Value conversions shared by the flags.
// The value as text; it refers into `value`.
base::Result<std::string_view> flag_value_to_text(const FlagValue& value);
base::Result<uint64_t> parse_flag_number(const FlagValue& value);
base::Result<uint64_t> flag_value_to_size(const FlagValue& value);
// Text, then \\ \0 \n \r \t \xHH decoded into bytes; may be empty.
base::Result<std::string> flag_value_to_separator(const FlagValue& value);

// Context constructors for argument errors.
base::Error context_invalid_number(base::Error inner);
base::Error context_error_parsing_flag(base::Error inner, std::string_view flag_name);
base::Error context_invalid_hyperlink_format(base::Error inner);
base::Error context_invalid_size(base::Error inner);
base::Error context_invalid_cli_arguments(base::Error inner);

}  // namespace vlk::flags
