// LowLevelArgs: value conversions, error contexts and the debug form.
#include "core/flags/lowargs.h"

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "cli/escape.h"
#include "cli/human.h"

namespace vlk::flags {

// Turns flag values into typed settings and renders the collected settings as text. Conversion
// starts with unwrap_value, checks that the bytes are UTF-8, then hands them to a parser or
// unescaper; failures come back as errors wrapped in one of the context helpers at the end. The
// debug side builds one string from top to bottom, using small formatters for enums, optionals,
// lists and colour rules. Nothing here keeps state between calls, but the name tables depend on
// the declaration order of the enums they are indexed by.
std::string_view help_category_name(HelpCategory category) {
  switch (category) {
    case HelpCategory::Input: return "input";
    case HelpCategory::Search: return "search";
    case HelpCategory::Filter: return "filter";
    case HelpCategory::Output: return "output";
    case HelpCategory::OutputModes: return "output-modes";
    case HelpCategory::Logging: return "logging";
    case HelpCategory::OtherBehaviors: return "other-behaviors";
  }
  // Reached only if the value matches no enumerator, for instance after a bad cast. With no
  // default case in the switch, compilers can warn when a new category is left out.
  return "";
}

// The caller must already know the flag is a switch. The assertion names the mismatch before
// std::get would throw its generic variant error.
bool FlagValue::unwrap_switch() const {
  VLK_ASSERT(is_switch(), "got flag value but expected switch");
  return std::get<bool>(v_);
}

// Returns a reference into this FlagValue, not a copy, so it must not outlive the object.
// flag_value_to_text relies on this to return a view without allocating.
const std::string& FlagValue::unwrap_value() const {
  VLK_ASSERT(!is_switch(), "got switch but expected flag value");
  return std::get<std::string>(v_);
}

namespace {

const char* output_mode_name(OutputMode m) {
  switch (m) {
    case OutputMode::Standard: return "Standard";
    case OutputMode::FilesWithMatches: return "FilesWithMatches";
    case OutputMode::FilesWithoutMatch: return "FilesWithoutMatch";
    case OutputMode::Count: return "Count";
    case OutputMode::CountMatches: return "CountMatches";
    case OutputMode::JSON: return "JSON";
  }
  return "";
}

const char* generate_kind_name(GenerateKind g) {
  switch (g) {
    case GenerateKind::Man: return "Man";
    case GenerateKind::CompleteBash: return "CompleteBash";
    case GenerateKind::CompleteZsh: return "CompleteZsh";
    case GenerateKind::CompleteFish: return "CompleteFish";
    case GenerateKind::CompletePowerShell: return "CompletePowerShell";
  }
  return "";
}

// Formats an optional setting so that unset stays distinct from any set value: an empty optional
// gives None, while a set 0 gives 0. The if constexpr chain discards the branches that do not fit
// T, which lets string-only calls sit beside numeric ones in one template.
template <class T>
std::string opt(const std::optional<T>& v) {
  if (!v) return "None";
  if constexpr (std::is_same_v<T, std::string>) return base::debug_bytes(*v);
  else if constexpr (std::is_same_v<T, bool>) return *v ? "true" : "false";
  else if constexpr (std::is_same_v<T, char>) return base::debug_bytes(std::string(1, *v));
  else return base::str_cat(*v);
}

// A colour rule written back in the rule language, e.g. "match:fg:0x10".
std::string rule_text(const quenn_printer::ColorSpecRule& r) {
  using quenn_printer::SpecType;
  // These three tables, like kNamed and kStyle below, are indexed by the enum's numeric value
  // without a bounds check. Reordering or extending the enums means changing the tables in step.
  static constexpr const char* kOut[] = {"path", "line", "column", "match", "highlight"};
  static constexpr const char* kNamed[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
  static constexpr const char* kStyle[] = {"bold",      "nobold",      "intense", "nointense",
                                           "underline", "nounderline", "italic",  "noitalic"};
  std::string out = kOut[static_cast<int>(r.out)];
  // None and Style are complete at this point and return early. Only Fg and Bg break out to the
  // second switch, which appends the colour.
  switch (r.spec) {
    case SpecType::None: return out + ":none";
    case SpecType::Style: return out + ":style:" + kStyle[static_cast<int>(r.style)];
    case SpecType::Fg: out += ":fg:"; break;
    case SpecType::Bg: out += ":bg:"; break;
  }
  switch (r.color.kind) {
    case base::ColorValue::Kind::Named: out += kNamed[static_cast<int>(r.color.named)]; break;
    case base::ColorValue::Kind::Ansi256: base::str_append(out, static_cast<unsigned>(r.color.index)); break;
    case base::ColorValue::Kind::Rgb:
      // Channels are widened to unsigned so they are written as numbers and not as characters. A
      // foreground rule on match with channels 1, 2 and 3 becomes match:fg:1,2,3.
      base::str_append(out, static_cast<unsigned>(r.color.r), ",", static_cast<unsigned>(r.color.g), ",",
                       static_cast<unsigned>(r.color.b));
      break;
  }
  return out;
}

// Each element is escaped separately, so a comma or line break inside one can be told from the
// list's own punctuation. An empty vector gives [].
std::string list(const std::vector<std::string>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); i++) {
    if (i) out += ", ";
    out += base::debug_bytes(v[i]);
  }
  return out + "]";
}

}  // namespace

// Prints output only for Search and generate only for Generate, the same fields that operator==
// compares. Modes that compare equal therefore print the same text.
std::string RunMode::debug() const {
  switch (kind) {
    case Kind::Search: return base::str_cat("Search(", output_mode_name(output), ")");
    case Kind::Files: return "Files";
    case Kind::Types: return "Types";
    case Kind::Generate: return base::str_cat("Generate(", generate_kind_name(generate), ")");
  }
  return "";
}

std::string LowLevelArgs::debug() const {
  // Each table must list its names in the enum's declaration order, and that order differs between
  // similar enums: Never is 0 in ColorSetting but 2 in MmapSetting. A swapped entry would still
  // compile and print the wrong name.
  static constexpr const char* kSpecial[] = {"HelpShort", "HelpLong", "VersionShort", "VersionLong", "VersionPCRE2"};
  static constexpr const char* kType[] = {"Clear", "Add", "Select", "Negate"};
  static constexpr const char* kBinary[] = {"Auto", "SearchBinary", "TreatAsText"};
  static constexpr const char* kBuffer[] = {"Auto", "Line", "Block"};
  static constexpr const char* kCase[] = {"Sensitive", "Insensitive", "Smart"};
  static constexpr const char* kColor[] = {"Never", "Auto", "Always", "Ansi"};
  static constexpr const char* kEngine[] = {"Default", "Auto", "PCRE2"};
  static constexpr const char* kLog[] = {"Debug", "Trace"};
  static constexpr const char* kMmap[] = {"Auto", "Always", "Never"};
  static constexpr const char* kSortKey[] = {"Path", "Modified", "Accessed", "Created"};
  static constexpr const char* kBoundary[] = {"Line", "Word"};
  auto idx = [](auto e) { return static_cast<std::size_t>(e); };

  std::string o;
  // Both lambdas append to o by reference, so the order of the calls below is the order of the
  // output.
  auto line = [&](const char* name, const std::string& value) { base::str_append(o, name, ": ", value, "\n"); };
  auto flag = [&](const char* name, bool v) { line(name, v ? "true" : "false"); };

  line("mode", mode.debug());
  line("special", special ? kSpecial[idx(*special)] : "None");
  line("positional", list(positional));
  {
    // Built by hand because list() takes plain strings, while each pattern also needs its kind.
    // Regexp and File entries share one vector, so their relative order shows here.
    std::string p = "[";
    for (std::size_t i = 0; i < patterns.size(); i++) {
      if (i) p += ", ";
      p += patterns[i].kind == PatternInput::Kind::Regexp ? "Regexp(" : "File(";
      p += base::debug_bytes(patterns[i].value) + ")";
    }
    line("patterns", p + "]");
  }
  // Passthru hides the stored counts, just as before_lines() and after_lines() return 0 for it.
  if (context.passthru) {
    line("context", "Passthru");
  } else {
    // Shows the raw settings, not the resolved counts. With before 2, both 5 and after unset, this
    // prints 2, None and 5, although after_lines() would return 5.
    line("context", base::str_cat("Lines { before: ", opt(context.before), ", after: ", opt(context.after),
                                  ", both: ", opt(context.both), " }"));
  }
  // None here means no separator is set, which differs from a separator that is set but empty. The
  // two field separators below are plain strings and have no such state.
  line("context_separator", opt(context_separator));
  line("field_context_separator", base::debug_bytes(field_context_separator));
  line("field_match_separator", base::debug_bytes(field_match_separator));
  line("path_separator", opt(path_separator));
  {
    std::vector<std::string> rules;
    // Rules become text first, then pass through list() for the same escaping and brackets as the
    // other string lists.
    for (const auto& r : colors) rules.push_back(rule_text(r));
    line("colors", list(rules));
  }
  line("hyperlink_format", base::debug_bytes(hyperlink_format.display()));
  line("hostname_bin", opt(hostname_bin));
  line("pre", opt(pre));
  line("pre_globs", list(pre_globs));
  line("globs", list(globs));
  line("iglobs", list(iglobs));
  line("ignore_files", list(ignore_files));
  {
    std::string t = "[";
    for (std::size_t i = 0; i < type_rules.size(); i++) {
      if (i) t += ", ";
      t += base::str_cat(kType[idx(type_rules[i].kind)], "(", base::debug_bytes(type_rules[i].value), ")");
    }
    line("type_rules", t + "]");
  }
  line("replace", opt(replace));
  // The encoding member holds UTF-8 by default even when the kind is Auto or Disabled, so its name
  // is printed for Named alone.
  switch (encoding.kind) {
    case EncodingSetting::Kind::Auto: line("encoding", "Auto"); break;
    case EncodingSetting::Kind::Named:
      line("encoding", "Named(" + base::debug_bytes(encoding.encoding.name()) + ")");
      break;
    case EncodingSetting::Kind::Disabled: line("encoding", "Disabled"); break;
  }
  line("engine", kEngine[idx(engine)]);
  line("case", kCase[idx(case_)]);
  line("boundary", boundary ? kBoundary[idx(*boundary)] : "None");
  line("binary", kBinary[idx(binary)]);
  line("buffer", kBuffer[idx(buffer)]);
  line("color", kColor[idx(color)]);
  line("mmap", kMmap[idx(mmap)]);
  line("logging", logging ? kLog[idx(*logging)] : "None");
  line("sort", sort ? base::str_cat("{ reverse: ", sort->reverse, ", key: ", kSortKey[idx(sort->key)], " }")
                    : std::string("None"));
  // The optional booleans use opt() and not flag(), since they have three states: None, true and
  // false.
  line("column", opt(column));
  line("heading", opt(heading));
  line("line_number", opt(line_number));
  line("with_filename", opt(with_filename));
  line("dfa_size_limit", opt(dfa_size_limit));
  line("regex_size_limit", opt(regex_size_limit));
  line("max_filesize", opt(max_filesize));
  line("max_columns", opt(max_columns));
  line("max_count", opt(max_count));
  line("max_depth", opt(max_depth));
  line("threads", opt(threads));
  line("unrestricted", base::str_cat(unrestricted));
  // Nothing ties this list to the struct, so a field added to LowLevelArgs needs its own line
  // here, at the matching position, to appear in the output.
  flag("byte_offset", byte_offset);
  flag("crlf", crlf);
  flag("fixed_strings", fixed_strings);
  flag("follow", follow);
  flag("glob_case_insensitive", glob_case_insensitive);
  flag("hidden", hidden);
  flag("ignore_file_case_insensitive", ignore_file_case_insensitive);
  flag("include_zero", include_zero);
  flag("invert_match", invert_match);
  flag("max_columns_preview", max_columns_preview);
  flag("multiline", multiline);
  flag("multiline_dotall", multiline_dotall);
  flag("no_config", no_config);
  flag("no_ignore_dot", no_ignore_dot);
  flag("no_ignore_exclude", no_ignore_exclude);
  flag("no_ignore_files", no_ignore_files);
  flag("no_ignore_global", no_ignore_global);
  flag("no_ignore_messages", no_ignore_messages);
  flag("no_ignore_parent", no_ignore_parent);
  flag("no_ignore_vcs", no_ignore_vcs);
  flag("no_messages", no_messages);
  flag("no_require_git", no_require_git);
  flag("no_unicode", no_unicode);
  flag("null", null);
  flag("null_data", null_data);
  flag("one_file_system", one_file_system);
  flag("only_matching", only_matching);
  flag("quiet", quiet);
  flag("search_zip", search_zip);
  flag("stats", stats);
  flag("stop_on_nonmatch", stop_on_nonmatch);
  flag("trim", trim);
  flag("vimgrep", vimgrep);
  return o;
}

// The value must not be a switch, or unwrap_value asserts. The returned view points into the
// caller's FlagValue and is valid only while that object lives unchanged.
base::Result<std::string_view> flag_value_to_text(const FlagValue& value) {
  const std::string& v = value.unwrap_value();
  if (!base::is_valid_utf8(v)) return std::unexpected(base::Error::msg("value is not valid UTF-8"));
  return v;
}

// A UTF-8 failure is passed on as it is; only a failed parse gains the invalid number context. The
// message thus tells bad bytes from bad digits.
base::Result<uint64_t> parse_flag_number(const FlagValue& value) {
  auto text = flag_value_to_text(value);
  if (!text) return std::unexpected(std::move(text.error()));
  auto n = quenn_cli::parse_u64_decimal(*text);
  if (!n) return std::unexpected(context_invalid_number(base::Error::msg(n.error())));
  return *n;
}

// Follows the same two steps as parse_flag_number, but accepts a size suffix and labels parse
// failures as an invalid size.
base::Result<uint64_t> flag_value_to_size(const FlagValue& value) {
  auto text = flag_value_to_text(value);
  if (!text) return std::unexpected(std::move(text.error()));
  auto n = quenn_cli::parse_size_with_suffix(*text);
  if (!n) return std::unexpected(context_invalid_size(base::Error::msg(n.error().display())));
  return *n;
}

// Repeats the UTF-8 check instead of calling flag_value_to_text so that the error can point to
// escapes. The check covers the text as typed, not the result: \xFF is four ASCII characters,
// passes, and decodes to a single byte that is not valid UTF-8.
base::Result<std::string> flag_value_to_separator(const FlagValue& value) {
  const std::string& v = value.unwrap_value();
  if (!base::is_valid_utf8(v))
    return std::unexpected(base::Error::msg(
        "separator must be valid UTF-8 (use escape sequences to provide a separator that is not valid UTF-8)"));
  return quenn_cli::unescape(v);
}

// Like the other helpers here, takes the inner error by value and moves it into the wrapped one,
// so callers should pass a temporary or an error they no longer need.
base::Error context_invalid_number(base::Error inner) { return std::move(inner).context("value is not a valid number"); }
base::Error context_error_parsing_flag(base::Error inner, std::string_view flag_name) {
  return std::move(inner).context(base::str_cat("error parsing flag ", flag_name));
}
base::Error context_invalid_hyperlink_format(base::Error inner) {
  return std::move(inner).context("invalid hyperlink format");
}
base::Error context_invalid_size(base::Error inner) { return std::move(inner).context("invalid size"); }
base::Error context_invalid_cli_arguments(base::Error inner) {
  return std::move(inner).context("invalid CLI arguments");
}

}  // namespace vlk::flags
