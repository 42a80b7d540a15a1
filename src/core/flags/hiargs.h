// HighLevelArgs: the settings of a run, derived once from LowLevelArgs and the
// environment (current directory, terminals, standard input, processors, host name).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/stdout_writer.h"
#include "core/flags/lowargs.h"
#include "ignore/overrides.h"
#include "ignore/types.h"
#include "printer/color.h"
#include "printer/hyperlink.h"
#include "printer/path.h"
#include "printer/stats.h"
#include "searcher/binary_detection.h"
#include "searcher/mmap.h"

namespace vlk::flags {

// What from_low_level asks of the environment; tests substitute their own.
struct HiArgsEnv {
  std::function<base::Result<std::string>()> current_dir;
  std::function<bool()> stdout_is_terminal;
  std::function<bool()> is_readable_stdin;
  std::function<unsigned()> cpu_count;
  std::function<std::optional<std::string>()> platform_hostname;
  int stdin_fd = 0;  // where "-f -" reads patterns
  static HiArgsEnv system();
};

struct HighLevelArgs {
  // Taken unchanged from LowLevelArgs.
  std::optional<uint64_t> dfa_size_limit, max_columns, max_count, max_depth, max_filesize, regex_size_limit;
  ContextSetting context;
  EncodingSetting encoding;
  std::string field_context_separator, field_match_separator;
  std::optional<std::string> context_separator;
  std::vector<std::string> ignore_files;
  std::optional<std::string> pre;
  std::optional<std::string> replace;
  std::optional<char> path_separator;
  std::optional<SortSetting> sort;
  bool byte_offset = false, crlf = false, fixed_strings = false, follow = false, hidden = false,
       ignore_file_case_insensitive = false, include_zero = false, invert_match = false,
       max_columns_preview = false, multiline = false, multiline_dotall = false, no_ignore_dot = false,
       no_ignore_exclude = false, no_ignore_files = false, no_ignore_global = false, no_ignore_parent = false,
       no_ignore_vcs = false, no_require_git = false, no_unicode = false, null_data = false,
       one_file_system = false, only_matching = false, quiet = false, search_zip = false,
       stop_on_nonmatch = false, trim = false, vimgrep = false;
  std::optional<BoundarySetting> boundary;
  BufferSetting buffer = BufferSetting::Auto;
  CaseSetting case_ = CaseSetting::Sensitive;
  EngineSetting engine = EngineSetting::Default;

  // Derived.
  RunMode mode;
  std::string cwd;
  bool stdout_is_terminal = false;
  std::vector<std::string> patterns;  // de-duplicated, first-seen order
  std::vector<std::string> paths;     // "-" is standard input
  bool has_implicit_path = false;
  bool is_one_file = false;
  quenn_searcher::BinaryDetection explicit_binary_detection;
  quenn_searcher::BinaryDetection walked_binary_detection;
  quenn_printer::OutputColors color_specs;
  quenn_printer::SharedHyperlinkSettings hyperlink_settings = quenn_printer::no_hyperlinks();
  std::optional<quenn_printer::SearchStats> stats;  // present when statistics are gathered
  ignore::TypeMatcher types;
  ignore::OverrideMatcher overrides;  // --glob and --iglob
  ignore::OverrideMatcher pre_globs;  // --pre-glob
  ColorSetting color = ColorSetting::Auto;
  bool column = false;
  bool heading = false;
  std::optional<char> path_terminator;
  bool quit_early = false;
  uint64_t threads = 1;
  bool with_filename = false;
  std::optional<std::string> file_separator;
  bool line_number = false;
  quenn_searcher::MmapPolicy mmap = quenn_searcher::MmapPolicy::Never;

  static base::Result<HighLevelArgs> from_low_level(LowLevelArgs low);
  static base::Result<HighLevelArgs> from_low_level(LowLevelArgs low, const HiArgsEnv& env);

  // False when nothing can match: no pattern and no inverted matching, or -m 0.
  bool can_match() const;
};

// The standard-output writer of the sequential search and the listing modes.
quenn_cli::StdoutWriter make_stdout_writer(const HighLevelArgs& args);

// The settings of the file listing's path printer.
quenn_printer::PathPrinterConfig make_path_printer(const HighLevelArgs& args);

// The host name for hyperlinks: the output of `hostname_bin` when given and usable,
// else the platform's.
std::optional<std::string> host_name_for_hyperlinks(const std::optional<std::string>& hostname_bin,
                                                    const std::function<std::optional<std::string>()>& platform_hostname);
// The system's host name, or none (logged) when it cannot be had or is not UTF-8.
std::optional<std::string> platform_hostname();

// The walker's order of file names: plain byte order.
int compare_paths_for_sort(std::string_view a, std::string_view b);

// The built-in engine's error text, with a pointer to PCRE2 when the error is about a
// feature only PCRE2 has.
std::string add_pcre2_hint(std::string text);
// The error of the hybrid mode when both engines reject the patterns.
std::string hybrid_error_text(std::string_view builtin_error, std::string_view pcre2_error);

}  // namespace vlk::flags
