// HighLevelArgs::from_low_level and the small derivations around it.
#include "core/flags/hiargs.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/log.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "cli/pattern.h"
#include "cli/process.h"
#include "cli/program_path.h"
#include "cli/stdin.h"
#include "cli/white_space.h"
#include "platform/file.h"
#include "platform/system.h"

namespace vlk::flags {

namespace {

// Turns the parsed low-level arguments into the settings a run works with, resolving defaults that
// depend on the terminal, the working directory, standard input and the processor count. The
// conversion takes its patterns first, then treats the remaining positionals as paths, and later
// choices such as threads, file names and memory maps build on those paths. Facts about the
// process come through HiArgsEnv, so a caller can supply its own. The functions after the
// conversion build the path printer and output writer from the finished settings, look up a host
// name, order paths and word regex errors.
constexpr std::string_view kTarget = "vlk::flags::hiargs";

base::Error fail(std::string message) { return base::Error::msg(std::move(message)); }

// "-" as a path, component by component: trailing separators do not matter.
bool is_stdin_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "-/" and "-//" are cut down to "-" and match, while "./-" does not, which leaves a way to name
  // a file called "-".
  return path == "-";
}

// Sorting by path needs no file times and passes at once. The time keys are tried out on the
// running executable, so an unsupported key fails before any searching starts.
base::Result<void> check_sort_support(const SortSetting& sort) {
  if (sort.key == SortKey::Path) return {};
  const char* what = sort.key == SortKey::Modified   ? "sorting by last modified isn't supported: "
                     : sort.key == SortKey::Accessed ? "sorting by last accessed isn't supported: "
                                                     : "sorting by creation time isn't supported: ";
  auto info = platform::stat_path("/proc/self/exe");
  if (!info) return std::unexpected(fail(what + info.error().display()));
  // A successful stat may still carry no creation time; that case is reported with the system's
  // text for ENOTSUP.
  if (sort.key == SortKey::Created && !info->created)
    return std::unexpected(fail(what + base::io_error_text(ENOTSUP)));
  return {};
}

// Adds patterns in first-seen order, dropping repeats. Repeats are found at the end in an
// open-addressed table of hashes and indices, which neither copies the patterns nor
// allocates per pattern.
class PatternList {
 public:
  void push(std::string p) { list_.push_back(std::move(p)); }
  // Compacts list_ in place and then moves it out, so call it once, after the last push. For a, b,
  // a, c the third entry is dropped, c moves from place 2 to place 2 - 0 after the repeat is
  // skipped, and the result is a, b, c.
  std::vector<std::string> take() {
    // The table size is a power of two and at least twice the number of patterns: 20 patterns need
    // 40 slots, so 16 grows to 32 and then 64. At least half the slots stay empty, which
    // guarantees that the probe loop below ends.
    std::size_t slots = 16;
    while (slots < 2 * list_.size()) slots *= 2;
    struct Slot {
      std::size_t hash = 0;
      // This index marks an empty slot, so it can't also serve as the place of a kept pattern.
      std::uint32_t index = UINT32_MAX;
    };
    std::vector<Slot> table(slots);
    std::size_t w = 0;
    for (std::size_t r = 0; r < list_.size(); ++r) {
      const std::size_t h = std::hash<std::string>{}(list_[r]);
      // Masking with slots - 1 equals taking the remainder, because slots is a power of two. The
      // same mask wraps the probe from the last slot to the first.
      std::size_t at = h & (slots - 1);
      bool repeat = false;
      for (; table[at].index != UINT32_MAX; at = (at + 1) & (slots - 1))
        if (table[at].hash == h && list_[table[at].index] == list_[r]) {
          repeat = true;
          break;
        }
      if (repeat) continue;
      // Kept patterns move down in place; the table refers to their new places.
      if (w != r) list_[w] = std::move(list_[r]);
      // The probe stopped on an empty slot, so nothing is overwritten. The slot records the place
      // before w is advanced.
      table[at] = {h, static_cast<std::uint32_t>(w++)};
    }
    list_.resize(w);
    // list_ is a member, so without the explicit move the return would copy the patterns.
    return std::move(list_);
  }

 private:
  std::vector<std::string> list_;
};

// Takes the patterns out of `low` and sets `stdin_consumed` when a pattern file was standard
// input; the caller needs that flag to choose and check the paths. Sources are read in the order
// given, which fixes the first-seen order that PatternList keeps.
base::Result<std::vector<std::string>> collect_patterns(LowLevelArgs& low, const HiArgsEnv& env,
                                                        bool& stdin_consumed) {
  // Other modes leave the positionals alone, so the first one stays a path instead of being taken
  // as a pattern.
  if (low.mode.kind != RunMode::Kind::Search) return std::vector<std::string>{};
  // Without patterns from flags, the first positional is the pattern. It must be erased, or the
  // caller would also search it as a path: "foo src" leaves just "src".
  if (low.patterns.empty()) {
    if (low.positional.empty()) return std::unexpected(fail("velkin requires at least one pattern to execute a search"));
    std::string p = std::move(low.positional.front());
    low.positional.erase(low.positional.begin());
    if (!base::is_valid_utf8(p)) return std::unexpected(fail("pattern given is not valid UTF-8"));
    return std::vector<std::string>{std::move(p)};
  }
  PatternList list;
  for (PatternInput& input : low.patterns) {
    if (input.kind == PatternInput::Kind::Regexp) {
      list.push(std::move(input.value));
      continue;
    }
    std::vector<std::string> lines;
    if (is_stdin_path(input.value)) {
      // Standard input can be read once, so a second "-" among the pattern files is an error
      // rather than an empty list.
      if (stdin_consumed)
        return std::unexpected(fail("error reading -f/--file from stdin: stdin has already been consumed"));
      if (auto r = quenn_cli::read_pattern_lines(env.stdin_fd, lines); !r)
        return std::unexpected(fail("<stdin>:" + r.error().display()));
      stdin_consumed = true;
    } else {
      auto fd = platform::open_read(input.value);
      if (!fd) return std::unexpected(fail(input.value + ": " + fd.error().display()));
      if (auto r = quenn_cli::read_pattern_lines(fd->get(), lines); !r)
        return std::unexpected(fail(input.value + ":" + r.error().display()));
    }
    // Lines from a file go through the same list as the other patterns, so a repeat is dropped
    // even when its two copies come from different sources.
    for (auto& l : lines) list.push(std::move(l));
  }
  return list.take();
}

// Applies the rules in command-line order on top of the default types. The order matters: a clear
// followed by an add leaves the new definition in place, while the reverse removes it.
base::Result<ignore::TypeMatcher> build_types(const std::vector<TypeRule>& rules, RunMode::Kind mode) {
  // Without type rules only the type listing reads the table; a search then has no
  // selection to match, so the table is not built at all.
  if (rules.empty() && mode != RunMode::Kind::Types) return ignore::TypeMatcher();
  ignore::TypeMatcherBuilder b;
  b.add_default_types();
  for (const TypeRule& rule : rules) {
    switch (rule.kind) {
      case TypeRule::Kind::Clear: b.clear(rule.value); break;
      case TypeRule::Kind::Add:
        if (auto e = b.add_definition(rule.value)) return std::unexpected(fail(e->display()));
        break;
      case TypeRule::Kind::Select: b.select(rule.value); break;
      case TypeRule::Kind::Negate: b.negate(rule.value); break;
    }
  }
  auto m = b.build();
  if (!m) return std::unexpected(fail(m.error().display()));
  return std::move(*m);
}

// A failed stat counts as "not a directory". A path that doesn't exist is therefore treated as a
// single file when is_one_file is worked out.
bool is_directory(const std::string& path) {
  auto info = platform::stat_path(path);
  return info && info->is_dir();
}

// A failed stat gives false here too, which keeps the automatic choice away from memory maps.
bool is_regular_file(const std::string& path) {
  auto info = platform::stat_path(path);
  return info && info->is_file();
}

}  // namespace

// Stores callables rather than results, so each fact is looked up when the conversion asks for it.
// The host name, for instance, is not fetched when no hyperlink format is set.
HiArgsEnv HiArgsEnv::system() {
  HiArgsEnv env;
  env.current_dir = [] { return platform::current_dir(); };
  env.stdout_is_terminal = [] { return quenn_cli::is_tty_stdout(); };
  env.is_readable_stdin = [] { return quenn_cli::is_readable_stdin(); };
  env.cpu_count = [] { return platform::cpu_count(); };
  env.platform_hostname = [] { return vlk::flags::platform_hostname(); };
  env.stdin_fd = 0;
  return env;
}

base::Result<HighLevelArgs> HighLevelArgs::from_low_level(LowLevelArgs low) {
  return from_low_level(std::move(low), HiArgsEnv::system());
}

// Consumes `low` and returns either complete settings or the first error met. Many steps read
// values set by earlier ones, so the order of the blocks matters: patterns before paths, paths and
// stats before the display defaults, and the bulk moves out of `low` last.
base::Result<HighLevelArgs> HighLevelArgs::from_low_level(LowLevelArgs low, const HiArgsEnv& env) {
  VLK_ASSERT(!low.special.has_value(), "special mode should have been handled before the high-level arguments");
  if (low.sort) {
    if (auto r = check_sort_support(*low.sort); !r) return std::unexpected(std::move(r.error()));
  }
  if (low.mode.kind == RunMode::Kind::Search) {
    // Counting with --only-matching counts matches instead of lines, and counting matches with
    // --invert-match falls back to lines, since an inverted line has no match to count. One branch
    // at most runs, so a change made by the first is not undone by the second.
    if (low.mode.output == OutputMode::Count && low.only_matching) low.mode.output = OutputMode::CountMatches;
    else if (low.mode.output == OutputMode::CountMatches && low.invert_match) low.mode.output = OutputMode::Count;
  }

  HighLevelArgs h;
  auto cwd = env.current_dir();
  if (!cwd)
    return std::unexpected(
        fail("failed to get current working directory: " + cwd.error().display() + "\ndid your CWD get deleted?"));
  // The glob matchers below are built against this directory, so it must be known before them.
  h.cwd = std::move(*cwd);
  VLK_DEBUG(kTarget, "read CWD from environment: ", h.cwd);
  h.stdout_is_terminal = env.stdout_is_terminal();
  bool stdin_consumed = false;

  // Must run before the positionals are moved into h.paths, because it may remove the first one as
  // the pattern.
  auto patterns = collect_patterns(low, env, stdin_consumed);
  if (!patterns) return std::unexpected(std::move(patterns.error()));
  h.patterns = std::move(*patterns);

  // Paths.
  h.paths = std::move(low.positional);
  // Patterns read from standard input have used it up, so a "-" among the paths would have nothing
  // left to search.
  if (stdin_consumed && std::any_of(h.paths.begin(), h.paths.end(), [](const auto& p) { return is_stdin_path(p); }))
    return std::unexpected(fail("error: attempted to read patterns from stdin while also searching stdin"));
  if (!h.paths.empty()) {
    VLK_DEBUG(kTarget, "number of paths given to search: ", h.paths.size());
    // Standard input is tested first, so "-" counts as one file without a stat. Two files, or one
    // directory, give false.
    h.is_one_file = h.paths.size() == 1 && (is_stdin_path(h.paths[0]) || !is_directory(h.paths[0]));
    VLK_DEBUG(kTarget, "is_one_file? ", h.is_one_file);
  } else {
    VLK_DEBUG(kTarget, "number of paths given to search: 0");
    bool readable = env.is_readable_stdin();
    // Standard input is chosen just when it is readable, was not used for patterns, and the mode
    // is a search. A file listing without paths therefore walks the current directory even inside
    // a pipe.
    bool search_cwd = !readable || stdin_consumed || low.mode.kind != RunMode::Kind::Search;
    VLK_DEBUG(kTarget, "using heuristics to determine whether to read from stdin or search ./ (is_readable_stdin=",
              readable, ", stdin_consumed=", stdin_consumed, ", mode=", low.mode.debug(), ")");
    VLK_DEBUG(kTarget, search_cwd ? "heuristic chose to search ./" : "heuristic chose to search stdin");
    h.paths = {search_cwd ? "./" : "-"};
    h.is_one_file = !search_cwd;
    h.has_implicit_path = true;
  }

  // Binary detection.
  using quenn_searcher::BinaryDetection;
  // With --null-data a NUL byte ends a record, so it can't also be the sign of a binary file.
  if (low.binary == BinarySetting::TreatAsText || low.null_data) {
    h.explicit_binary_detection = BinaryDetection::none();
    h.walked_binary_detection = BinaryDetection::none();
  } else {
    // A file the user named is searched on past a NUL byte, with conversion. A file found by
    // walking is given up at the NUL unless binary files were asked for.
    h.explicit_binary_detection = BinaryDetection::convert(0);
    h.walked_binary_detection =
        low.binary == BinarySetting::SearchBinary ? BinaryDetection::convert(0) : BinaryDetection::quit(0);
  }

  h.color_specs = quenn_printer::OutputColors::merge(low.colors);

  // Hyperlinks: the host is only looked up when a format needs it.
  auto hyper = std::make_shared<quenn_printer::HyperlinkSettings>();
  hyper->format = std::move(low.hyperlink_format);
  if (!hyper->format.empty()) {
    hyper->context.host = host_name_for_hyperlinks(low.hostname_bin, env.platform_hostname);
    if (hyper->context.host) VLK_DEBUG(kTarget, "found hostname for hyperlink configuration: ", *hyper->context.host);
  }
  VLK_DEBUG(kTarget, "hyperlink format: ", base::debug_bytes(hyper->format.display()));
  h.hyperlink_settings = std::move(hyper);

  // Statistics exist for JSON output, or when asked for, and stay unset outside search mode.
  // quit_early below depends on this.
  if (low.mode.kind == RunMode::Kind::Search && (low.mode.output == OutputMode::JSON || low.stats))
    h.stats = quenn_printer::SearchStats();

  auto types = build_types(low.type_rules, low.mode.kind);
  if (!types) return std::unexpected(std::move(types.error()));
  h.types = std::move(*types);
  auto overrides = ignore::OverrideMatcher::build(h.cwd, low.globs, low.iglobs, low.glob_case_insensitive);
  if (!overrides) return std::unexpected(fail(overrides.error().display()));
  h.overrides = std::move(*overrides);
  // The globs for the preprocessor have no separate case-insensitive list, and
  // --glob-case-insensitive has no effect on them.
  auto pre_globs = ignore::OverrideMatcher::build(h.cwd, low.pre_globs, {}, false);
  if (!pre_globs) return std::unexpected(fail(pre_globs.error().display()));
  h.pre_globs = std::move(*pre_globs);

  // Display defaults.
  h.color = low.color == ColorSetting::Auto && !h.stdout_is_terminal ? ColorSetting::Never : low.color;
  // An explicit setting wins in either direction; without one, --vimgrep turns columns on.
  h.column = low.column.value_or(low.vimgrep);
  // --vimgrep suppresses headings even when they were asked for. Otherwise an explicit choice
  // wins, and the default is headings on a terminal.
  h.heading = low.heading ? (*low.heading && !low.vimgrep) : (h.stdout_is_terminal && !low.vimgrep);
  if (low.null) h.path_terminator = '\0';
  // With --quiet the first match settles the answer, but statistics need the whole search to run.
  h.quit_early = low.quiet && !h.stats.has_value();

  // Sorted output and a single file get one thread, even if another number was given.
  if (low.sort || h.is_one_file) {
    h.threads = 1;
  } else if (low.threads) {
    h.threads = *low.threads;  // not capped here: the walker bounds what it starts
  } else {
    // A machine with 32 processors gets 12 threads, and a reported count of 0 still gets 1.
    h.threads = std::clamp<uint64_t>(env.cpu_count(), 1, 12);
  }
  VLK_DEBUG(kTarget, "using ", h.threads, " thread(s)");

  // An explicit choice wins. Otherwise names are shown for --vimgrep or when more than one file
  // may be searched, so one directory gets names and one plain file does not.
  h.with_filename = low.with_filename.value_or(low.vimgrep || !h.is_one_file);

  // Under headings the separator is an empty string, which differs from leaving it unset. Without
  // headings it is the context separator, and just when context lines were requested and passthru
  // is off.
  if (low.mode.is_search(OutputMode::Standard)) {
    if (h.heading) {
      h.file_separator = std::string();
    } else if (!low.context.passthru && (low.context.before_lines() > 0 || low.context.after_lines() > 0)) {
      // Copied, not moved, because low.context_separator is still handed to h.context_separator
      // further down.
      h.file_separator = low.context_separator;
    }
  }

  // An explicit choice comes first, then --quiet and the modes without a search turn numbers off,
  // and what is left depends on the output mode.
  if (low.line_number) {
    h.line_number = *low.line_number;
  } else if (low.quiet || low.mode.kind != RunMode::Kind::Search) {
    h.line_number = false;
  } else {
    switch (low.mode.output) {
      case OutputMode::JSON: h.line_number = true; break;
      case OutputMode::Standard:
        // On a terminal, line numbers are on unless standard input is the sole path. Columns and
        // --vimgrep turn them on in any case. This reads h.column and h.paths, so both must be
        // final here.
        h.line_number = (h.stdout_is_terminal && !(h.paths.size() == 1 && is_stdin_path(h.paths[0]))) || h.column ||
                        low.vimgrep;
        break;
      default: h.line_number = false; break;
    }
  }

  using quenn_searcher::MmapPolicy;
  switch (low.mmap) {
    case MmapSetting::Never: h.mmap = MmapPolicy::Never; break;
    case MmapSetting::Always: h.mmap = MmapPolicy::Try; break;
    case MmapSetting::Auto:
      // Memory maps are tried for up to 10 paths that are all regular files. One directory in the
      // list, such as the implicit "./", is enough to rule them out.
      h.mmap = h.paths.size() <= 10 && std::all_of(h.paths.begin(), h.paths.end(), is_regular_file) ? MmapPolicy::Try
                                                                                                      : MmapPolicy::Never;
      break;
  }

  // The mode is taken after the count adjustments at the top, so readers of the result see the
  // adjusted output mode.
  h.mode = low.mode;
  h.dfa_size_limit = low.dfa_size_limit;
  h.max_columns = low.max_columns;
  h.max_count = low.max_count;
  h.max_depth = low.max_depth;
  h.max_filesize = low.max_filesize;
  h.regex_size_limit = low.regex_size_limit;
  h.context = low.context;
  // From here on fields are moved out of `low`; a derivation that reads one of them has to come
  // before this point.
  h.encoding = std::move(low.encoding);
  h.field_context_separator = std::move(low.field_context_separator);
  h.field_match_separator = std::move(low.field_match_separator);
  h.context_separator = std::move(low.context_separator);
  h.ignore_files = std::move(low.ignore_files);
  h.pre = std::move(low.pre);
  h.replace = std::move(low.replace);
  h.path_separator = low.path_separator;
  h.sort = low.sort;
  h.byte_offset = low.byte_offset;
  h.crlf = low.crlf;
  h.fixed_strings = low.fixed_strings;
  h.follow = low.follow;
  h.hidden = low.hidden;
  h.ignore_file_case_insensitive = low.ignore_file_case_insensitive;
  h.include_zero = low.include_zero;
  h.invert_match = low.invert_match;
  h.max_columns_preview = low.max_columns_preview;
  h.multiline = low.multiline;
  h.multiline_dotall = low.multiline_dotall;
  h.no_ignore_dot = low.no_ignore_dot;
  h.no_ignore_exclude = low.no_ignore_exclude;
  h.no_ignore_files = low.no_ignore_files;
  h.no_ignore_global = low.no_ignore_global;
  h.no_ignore_parent = low.no_ignore_parent;
  h.no_ignore_vcs = low.no_ignore_vcs;
  h.no_require_git = low.no_require_git;
  h.no_unicode = low.no_unicode;
  h.null_data = low.null_data;
  h.one_file_system = low.one_file_system;
  h.only_matching = low.only_matching;
  h.quiet = low.quiet;
  h.search_zip = low.search_zip;
  h.stop_on_nonmatch = low.stop_on_nonmatch;
  h.trim = low.trim;
  h.vimgrep = low.vimgrep;
  h.boundary = low.boundary;
  h.buffer = low.buffer;
  h.case_ = low.case_;
  h.engine = low.engine;
  return h;
}

// Tells a caller whether a search could report anything. No patterns match no line, but inverted
// they select every line, so that case still returns true. A maximum count of 0 rules out results
// whatever the patterns are.
bool HighLevelArgs::can_match() const {
  if (patterns.empty() && !invert_match) return false;
  return !(max_count && *max_count == 0);
}

quenn_printer::PathPrinterConfig make_path_printer(const HighLevelArgs& args) {
  quenn_printer::PathPrinterConfig c;
  c.colors = args.color_specs;
  c.hyperlink = args.hyperlink_settings;
  // Left unset, path_separator keeps the default of the printer's configuration.
  if (args.path_separator) c.path_separator = static_cast<uint8_t>(*args.path_separator);
  c.terminator = args.path_terminator ? static_cast<uint8_t>(*args.path_terminator) : uint8_t{'\n'};
  return c;
}

quenn_cli::StdoutWriter make_stdout_writer(const HighLevelArgs& args) {
  // from_low_level has already turned Auto into Never when output is not a terminal, so settings
  // from there carry Auto just for terminals.
  quenn_cli::ColorChoice choice = quenn_cli::ColorChoice::Never;
  switch (args.color) {
    case ColorSetting::Never: choice = quenn_cli::ColorChoice::Never; break;
    case ColorSetting::Auto: choice = quenn_cli::ColorChoice::Auto; break;
    case ColorSetting::Always: choice = quenn_cli::ColorChoice::Always; break;
    case ColorSetting::Ansi: choice = quenn_cli::ColorChoice::AlwaysAnsi; break;
  }
  // Auto means line buffering on a terminal, where results should appear as they are found, and
  // block buffering elsewhere. An explicit line setting holds for pipes too.
  bool line = args.buffer == BufferSetting::Line || (args.buffer == BufferSetting::Auto && args.stdout_is_terminal);
  if (!line) return quenn_cli::stdout_block_buffered(choice);
  // Records that end in NUL stream as well: lines under --null-data, and paths under
  // --null where the output is a list of paths.
  const bool path_list = args.mode.kind == RunMode::Kind::Files ||
                         args.mode.is_search(OutputMode::FilesWithMatches) ||
                         args.mode.is_search(OutputMode::FilesWithoutMatch);
  const bool nul_records = args.null_data || (path_list && args.path_terminator == '\0');
  return quenn_cli::stdout_line_buffered(choice, nul_records ? '\0' : '\n');
}

// Returns no name when the lookup fails or the name isn't valid UTF-8. Either reason goes to the
// debug log, so the caller can carry on without a host.
std::optional<std::string> platform_hostname() {
  auto name = platform::host_name();
  if (!name) {
    VLK_DEBUG(kTarget, "could not get hostname: ", name.error().display());
    return std::nullopt;
  }
  if (!base::is_valid_utf8(*name)) {
    VLK_DEBUG(kTarget, "got hostname ", base::debug_bytes(*name), ", but it's not valid UTF-8");
    return std::nullopt;
  }
  return std::move(*name);
}

// Runs the configured program and uses its trimmed output as the host name. A failure at any step
// is logged and answered with `platform()`, so a bad program does not stop the search; the result
// is empty when that fallback has no name either.
std::optional<std::string> host_name_for_hyperlinks(const std::optional<std::string>& hostname_bin,
                                                    const std::function<std::optional<std::string>()>& platform) {
  if (!hostname_bin) return platform();
  const std::string shown = base::debug_bytes(*hostname_bin);
  auto program = quenn_cli::find_program_on_path(*hostname_bin);
  if (!program) {
    VLK_DEBUG(kTarget, "failed to run command '", shown, "' to get hostname (falling back to platform hostname): ",
              program.error().display());
    return platform();
  }
  // Its stderr is drained on a thread of its own: a chatty program must not block on a
  // full stderr pipe while we wait for its stdout.
  auto reader = quenn_cli::ProcessReaderBuilder().stderr_thread(true).build(
      quenn_cli::Command{*program, {}, quenn_cli::Command::Stdin::Null});
  if (!reader) {
    VLK_DEBUG(kTarget, "failed to spawn command '", shown, "' to get hostname (falling back to platform hostname): ",
              reader.error().display());
    return platform();
  }
  std::string out;
  char buf[4096];
  for (;;) {
    // A read may return part of the output, so pieces are gathered until a read of 0 bytes marks
    // the end. On a read error the part gathered so far is discarded.
    auto n = reader->read(buf);
    if (!n) {
      VLK_DEBUG(kTarget, "failed to read output from command '", shown,
                "' to get hostname (falling back to platform hostname): ", n.error().display());
      return platform();
    }
    if (*n == 0) break;
    out.append(buf, *n);
  }
  // Checked on the whole output, since a character may be split between two reads.
  if (!base::is_valid_utf8(out)) {
    VLK_DEBUG(kTarget, "failed to read output from command '", shown,
              "' to get hostname (falling back to platform hostname): stream did not contain valid UTF-8");
    return platform();
  }
  std::string_view trimmed = quenn_cli::trim_white_space(out);
  if (trimmed.empty()) {
    VLK_DEBUG(kTarget, "output from command '", shown,
              "' is empty after trimming leading and trailing whitespace (falling back to platform hostname)");
    return platform();
  }
  // `trimmed` points into the local `out`, so the name must be copied before returning.
  return std::string(trimmed);
}

// Returns -1, 0 or 1 by plain byte order. "a-b" sorts before "a/b" because '-' is 0x2D and '/' is
// 0x2F. If one path is a prefix of the other, the shorter comes first: "src" before "src/x".
int compare_paths_for_sort(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  // Empty views may hold a null pointer, which memcmp must not be given even for a length of 0.
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Looks for the two feature names in the error text and appends the hint once, even if both occur.
// Other texts come back unchanged.
std::string add_pcre2_hint(std::string text) {
  if (text.find("backreferences") != std::string::npos || text.find("look-around") != std::string::npos)
    text += "\n\nConsider enabling PCRE2 with the --pcre2 flag, which can handle backreferences\nand look-around.";
  return text;
}

// Puts both engines' errors into one message, with the default engine's error between two lines of
// 79 tildes so that its own line breaks can't blur into the PCRE2 part.
std::string hybrid_error_text(std::string_view builtin_error, std::string_view pcre2_error) {
  const std::string divider(79, '~');
  return base::str_cat("regex could not be compiled with either the default regex engine or with PCRE2.\n\n"
                       "default regex engine error:\n",
                       divider, "\n", builtin_error, "\n", divider, "\n\nPCRE2 regex engine error:\n", pcre2_error);
}

}  // namespace vlk::flags
