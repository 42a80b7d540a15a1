// Tests of command-line parsing and of every flag's effect on LowLevelArgs, checked
// through the record's debug form.
#include "core/flags/parse.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

// The debug lines that differ from a default record, joined by "; ", or the error.
std::string effects(const std::vector<std::string>& args) {
  LowLevelArgs a;
  // On an error the partly filled record is dropped and only the message is compared.
  if (auto r = parse_into(args, a); !r) return "ERROR " + r.error().display();
  std::istringstream got(a.debug()), def(LowLevelArgs{}.debug());
  std::string g, d, out;
  // Lines are paired by position, so the debug form must print the same fields in the same order
  // whatever their values; an extra line would compare later fields with the wrong defaults.
  while (std::getline(got, g) && std::getline(def, d)) {
    // A field set back to its default leaves no trace, so an empty result means that nothing was
    // set or that everything was undone, as with --stats --no-stats.
    if (g == d) continue;
    if (!out.empty()) out += "; ";
    out += g;
  }
  return out;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  // The brackets make empty arguments visible in a failure message: -r followed by an empty string
  // gives [-r][].
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

// The expected text lists fields in the record's order, not in that of the arguments: x --help
// gives special before positional.
struct Case {
  std::vector<std::string> args;
  std::string want;
};

void check(const std::vector<Case>& cases) {
  // A failing row does not stop the table, so one run shows every mismatch.
  for (const auto& c : cases) EXPECT_EQ(effects(c.args), c.want) << joined(c.args);
}

// The fields that --no-ignore or a single -u turns on together, in record order. no_ignore_files
// is not among them, so explicit ignore files stay in force. It is a std::string so that literals
// can be joined to it with +.
const std::string kIgnore5 =
    "no_ignore_dot: true; no_ignore_exclude: true; no_ignore_global: true; no_ignore_parent: true; "
    "no_ignore_vcs: true";

TEST(Parse, TokenFormsAndSpecialModes) {
  // The first five -A rows spell one value in every accepted form and must give the same record. A
  // flag that needs a value takes the next argument even if it begins with a dash, as in -e -foo.
  // A lone - is positional, and after -- so is everything else. Special modes share one field, so
  // the last one given remains.
  check({
      {{}, ""},
      {{"-A=3"}, "context: Lines { before: None, after: 3, both: None }"},
      {{"-A3"}, "context: Lines { before: None, after: 3, both: None }"},
      {{"-A", "3"}, "context: Lines { before: None, after: 3, both: None }"},
      {{"--after-context=3"}, "context: Lines { before: None, after: 3, both: None }"},
      {{"--after-context", "3"}, "context: Lines { before: None, after: 3, both: None }"},
      {{"-ab"}, "binary: TreatAsText; byte_offset: true"},
      {{"--e", "foo"}, "patterns: [Regexp(\"foo\")]"},
      {{"-e", "-foo"}, "patterns: [Regexp(\"-foo\")]"},
      {{"pat", "-", "--", "-x", "--y"}, "positional: [\"pat\", \"-\", \"-x\", \"--y\"]"},
      {{"--maxdepth", "3"}, "max_depth: 3"},
      {{"-h"}, "special: HelpShort"},
      {{"x", "--help"}, "special: HelpLong; positional: [\"x\"]"},
      {{"-V"}, "special: VersionShort"},
      {{"--version"}, "special: VersionLong"},
      {{"-hV"}, "special: VersionShort"},
      {{"--pcre2-version"}, "special: VersionPCRE2"},
      {{"--pcre2-version", "-V"}, "special: VersionShort"},
  });
}

// Messages are compared whole, and their start shows which step failed: "invalid CLI arguments"
// comes from the tokenizer, "unrecognized flag" from the lookup, "missing value" from the request
// for a value, and "error parsing flag" from applying the flag.
TEST(Parse, Errors) {
  const std::string fmt =
      "which should be a non-empty sequence of digits followed by an optional 'K', 'M' or 'G' suffix";
  // Only the first error is reported: in -m x --zzzzzz the unknown flag is not reached. The bytes
  // C3 A9 form one valid character and are shown as they are, while FF is not valid UTF-8 and
  // becomes the replacement character EF BF BD. The -j value is 2 to the power 64, one more than
  // an unsigned 64-bit integer holds. The flag is named as it was typed, so the same limit is
  // reported for -u and for --unrestricted.
  check({
      {{"-e"}, "ERROR missing value for flag -e"},
      {{"--max-count"}, "ERROR missing value for flag --max-count"},
      {{"--binary=yes"}, "ERROR invalid CLI arguments: unexpected argument for option '--binary': \"yes\""},
      {{"-a=b"}, "ERROR invalid CLI arguments: unexpected argument for option '-a': \"b\""},
      {{"--colour"}, "ERROR unrecognized flag --colour\n\nsimilar flags that are available: --color"},
      {{"--zzzzzz"}, "ERROR unrecognized flag --zzzzzz"},
      {{"-\xC3\xA9"}, "ERROR unrecognized flag -\xC3\xA9"},
      {{"-h", "-Y"}, "ERROR unrecognized flag -Y"},
      {{"-\xFF"}, "ERROR unrecognized flag -\xEF\xBF\xBD"},
      {{"-Y", "-h"}, "ERROR unrecognized flag -Y"},
      {{"-m", "x", "--zzzzzz"}, "ERROR error parsing flag -m: value is not a valid number: invalid digit found in string"},
      {{"--max-count="},
       "ERROR error parsing flag --max-count: value is not a valid number: cannot parse integer from empty string"},
      {{"-j", "18446744073709551616"},
       "ERROR error parsing flag -j: value is not a valid number: number too large to fit in target type"},
      {{"-uuuu"}, "ERROR error parsing flag -u: flag can only be repeated up to 3 times"},
      {{"-u", "-u", "-u", "--unrestricted"}, "ERROR error parsing flag --unrestricted: flag can only be repeated up to 3 times"},
      {{"--max-filesize", "10m"}, "ERROR error parsing flag --max-filesize: invalid size: invalid format for size '10m', " + fmt},
      {{"--dfa-size-limit", "\xFF"}, "ERROR error parsing flag --dfa-size-limit: value is not valid UTF-8"},
      {{"-E", "bogus"}, "ERROR error parsing flag -E: quenn config error: unknown encoding: bogus"},
      {{"-E", "AUTO"}, "ERROR error parsing flag -E: quenn config error: unknown encoding: AUTO"},
      {{"--encoding", "replacement"}, "ERROR error parsing flag --encoding: quenn config error: unknown encoding: replacement"},
      {{"--engine", "PCRE2"}, "ERROR error parsing flag --engine: unrecognized regex engine 'PCRE2'"},
      {{"--color", "ALWAYS"}, "ERROR error parsing flag --color: choice 'ALWAYS' is unrecognized"},
      {{"--sort", "size"}, "ERROR error parsing flag --sort: choice 'size' is unrecognized"},
      {{"--generate", "bash"}, "ERROR error parsing flag --generate: choice 'bash' is unrecognized"},
      {{"--path-separator", "//"},
       "ERROR error parsing flag --path-separator: A path separator must be exactly one byte, but the given "
       "separator is 2 bytes: //\nIn some shells on Windows '/' is automatically expanded. Use '//' instead."},
      {{"-e", "a\xFF"}, "ERROR error parsing flag -e: value is not valid UTF-8"},
      {{"--colors", "path:fg"},
       "ERROR error parsing flag --colors: invalid color spec format: 'path:fg'. Valid format is "
       "'(path|line|column|match|highlight):(fg|bg|style):(value)'."},
      {{"--hyperlink-format", "x://{paht}"},
       "ERROR error parsing flag --hyperlink-format: invalid hyperlink format: invalid hyperlink format variable: "
       "'paht', choose from: path, line, column, host, wslprefix"},
      {{"--context-separator", "\xFF"},
       "ERROR error parsing flag --context-separator: separator must be valid UTF-8 (use escape sequences to "
       "provide a separator that is not valid UTF-8)"},
  });
}

// Several pairs appear in both orders because conflicting flags are settled during parsing: --pre
// cat -z leaves only search_zip, and -z --pre cat leaves only pre.
TEST(Parse, InputAndSearchEffects) {
  // Turning a setting off does not disturb its rival: -z with an empty --pre keeps search_zip, and
  // --null-data --no-crlf keeps null_data. Case, boundary, engine and binary handling are each one
  // field, so the last flag replaces the value. A thread count of 0 gives the default, but a max
  // count of 0 is kept as a real limit. Size suffixes are powers of 1024: 10M is 10 * 1024 * 1024
  // = 10485760. Encoding labels may have spaces round them and are shown by their standard name.
  check({
      {{"-e", "a", "-e", "b", "-f", "-"}, "patterns: [Regexp(\"a\"), Regexp(\"b\"), File(\"-\")]"},
      {{"--pre", "cat", "-z"}, "search_zip: true"},
      {{"-z", "--pre", "cat"}, "pre: \"cat\""},
      {{"--pre", "cat", "--pre", ""}, ""},
      {{"-z", "--pre", ""}, "search_zip: true"},
      {{"--pre", "cat", "--no-pre"}, ""},
      {{"--pre-glob", "*.pdf", "--pre-glob", "*.doc"}, "pre_globs: [\"*.pdf\", \"*.doc\"]"},
      {{"--crlf", "--null-data"}, "null_data: true"},
      {{"--null-data", "--crlf"}, "crlf: true"},
      {{"--null-data", "--no-crlf"}, "null_data: true"},
      {{"-U", "--stop-on-nonmatch"}, "stop_on_nonmatch: true"},
      {{"--stop-on-nonmatch", "-U"}, "multiline: true"},
      {{"--stop-on-nonmatch", "--no-multiline"}, "stop_on_nonmatch: true"},
      {{"-m", "0"}, "max_count: 0"},
      {{"-m", "+7"}, "max_count: 7"},
      {{"-j", "0"}, ""},
      {{"-j4"}, "threads: 4"},
      {{"-E", "none"}, "encoding: Disabled"},
      {{"-E", "utf-16le"}, "encoding: Named(\"UTF-16LE\")"},
      {{"-E", " Latin1 "}, "encoding: Named(\"windows-1252\")"},
      {{"-E", "utf-16le", "--no-encoding"}, ""},
      {{"-E", "none", "-E", "auto"}, ""},
      {{"--engine", "auto", "--no-pcre2"}, ""},
      {{"-P"}, "engine: PCRE2"},
      {{"--auto-hybrid-regex"}, "engine: Auto"},
      {{"--engine", "pcre2", "--no-auto-hybrid-regex"}, ""},
      {{"-i", "-S"}, "case: Smart"},
      {{"-S", "-s"}, ""},
      {{"--smart-case", "-i"}, "case: Insensitive"},
      {{"-x", "-w"}, "boundary: Word"},
      {{"-w", "-x"}, "boundary: Line"},
      {{"-F", "--no-fixed-strings", "-v"}, "invert_match: true"},
      {{"-F"}, "fixed_strings: true"},
      {{"--mmap"}, "mmap: Always"},
      {{"--no-mmap"}, "mmap: Never"},
      {{"--multiline-dotall"}, "multiline_dotall: true"},
      {{"--no-pcre2-unicode"}, "no_unicode: true"},
      {{"--no-pcre2-unicode", "--unicode"}, ""},
      {{"--no-unicode", "--pcre2-unicode"}, ""},
      {{"-a"}, "binary: TreatAsText"},
      {{"--binary", "--no-text"}, ""},
      {{"-a", "--binary"}, "binary: SearchBinary"},
      {{"--dfa-size-limit", "10M", "--regex-size-limit", "1G"},
       "dfa_size_limit: 10485760; regex_size_limit: 1073741824"},
  });
}

// Each -u adds a step: the first sets the ignore fields, the second hidden, the third binary
// search. Later flags can undo these effects, but the count stays, so -uuu --no-binary --no-hidden
// still shows 3.
TEST(Parse, FilterEffects) {
  // --ignore-vcs gives back one of the fields that --no-ignore set, while --ignore gives back all
  // five. Type rules share one list and keep their order, because clearing a type before adding to
  // it differs from clearing it afterwards. A path may hold bytes that are not UTF-8, shown here
  // as an escape, although -e refuses them. A depth of 0 is a limit and not the absence of one.
  check({
      {{"-u"}, "unrestricted: 1; " + kIgnore5},
      {{"-uu"}, "unrestricted: 2; hidden: true; " + kIgnore5},
      {{"-uuu"}, "binary: SearchBinary; unrestricted: 3; hidden: true; " + kIgnore5},
      {{"-uuu", "--no-binary", "--no-hidden"}, "unrestricted: 3; " + kIgnore5},
      {{"--no-hidden", "-uu"}, "unrestricted: 2; hidden: true; " + kIgnore5},
      {{"--no-ignore", "--ignore-vcs"},
       "no_ignore_dot: true; no_ignore_exclude: true; no_ignore_global: true; no_ignore_parent: true"},
      {{"--no-ignore", "--ignore"}, ""},
      {{"--no-ignore-files"}, "no_ignore_files: true"},
      {{"--no-ignore-dot", "--no-ignore-exclude", "--no-ignore-global", "--no-ignore-parent", "--no-ignore-vcs"}, kIgnore5},
      {{"--no-ignore-vcs", "--ignore-vcs", "--no-require-git"}, "no_require_git: true"},
      {{"-L", "-.", "--one-file-system"}, "follow: true; hidden: true; one_file_system: true"},
      {{"-L", "--no-follow"}, ""},
      {{"-g", "*.txt", "-g", "!build/*"}, "globs: [\"*.txt\", \"!build/*\"]"},
      {{"--glob-case-insensitive", "--iglob", "*.RS"}, "iglobs: [\"*.RS\"]; glob_case_insensitive: true"},
      {{"--ignore-file", "a", "--ignore-file", "b", "--ignore-file-case-insensitive"},
       "ignore_files: [\"a\", \"b\"]; ignore_file_case_insensitive: true"},
      {{"--ignore-file", "\xFF"}, "ignore_files: [\"\\xFF\"]"},
      {{"-d", "0"}, "max_depth: 0"},
      {{"--max-filesize", "10M"}, "max_filesize: 10485760"},
      {{"--type-clear", "web", "--type-add", "web:*.html", "-t", "web", "-T", "css"},
       "type_rules: [Clear(\"web\"), Add(\"web:*.html\"), Select(\"web\"), Negate(\"css\")]"},
  });
}

// -A, -B and -C are stored side by side, so -C3 -A 5 keeps both numbers and leaves the choice to
// later code. --passthru and the line counts replace each other.
TEST(Parse, OutputEffects) {
  // An empty context separator or replacement is a value of its own, distinct from None or the
  // default. For the path separator, hostname command and hyperlink format an empty value restores
  // the default, as 0 does for -M. Separators are unescaped first, so \x2F becomes a slash, while
  // the unknown escape \q keeps its backslash, which the debug form then doubles. -p sets color,
  // heading and line_number, so a later --color changes just the first of them.
  check({
      {{"-A", "1", "-B", "2"}, "context: Lines { before: 2, after: 1, both: None }"},
      {{"-C3", "-A", "5"}, "context: Lines { before: None, after: 5, both: 3 }"},
      {{"-A1", "--passthru"}, "context: Passthru"},
      {{"--passthrough"}, "context: Passthru"},
      {{"--passthru", "-A", "2"}, "context: Lines { before: None, after: 2, both: None }"},
      {{"--context-separator="}, "context_separator: \"\""},
      {{"--no-context-separator"}, "context_separator: None"},
      {{"--context-separator", "\\x7F"}, "context_separator: \"\\x7F\""},
      {{"--field-match-separator="}, "field_match_separator: \"\""},
      {{"--field-context-separator", "\\t|a\\qb"}, "field_context_separator: \"\\t|a\\\\qb\""},
      {{"--path-separator", "\\\\"}, "path_separator: \"\\\\\""},
      {{"--path-separator", "\\x2F"}, "path_separator: \"/\""},
      {{"--path-separator", "/", "--path-separator", ""}, ""},
      {{"--color", "ansi"}, "color: Ansi"},
      {{"--pretty", "--color", "never"}, "color: Never; heading: true; line_number: true"},
      {{"--color", "never", "-p"}, "color: Always; heading: true; line_number: true"},
      {{"--colors", "match:fg:blue", "--colors", "path:none", "--colors", "line:style:nobold"},
       "colors: [\"match:fg:blue\", \"path:none\", \"line:style:nobold\"]"},
      {{"--hyperlink-format", "vscode"}, "hyperlink_format: \"vscode://file{path}:{line}:{column}\""},
      {{"--hyperlink-format", "vscode", "--hyperlink-format", ""}, ""},
      {{"--colors", "PATH:FG:Magenta", "--colors", "line:bg:0x10", "--colors", "match:bg:1,2,3"},
       "colors: [\"path:fg:magenta\", \"line:bg:16\", \"match:bg:1,2,3\"]"},
      {{"--hostname-bin", "h"}, "hostname_bin: \"h\""},
      {{"--hostname-bin", "h", "--hostname-bin", ""}, ""},
      {{"--no-heading", "--column"}, "column: true; heading: false"},
      {{"--heading", "--no-column"}, "column: false; heading: true"},
      {{"-n", "-N"}, "line_number: false"},
      {{"-N", "-n"}, "line_number: true"},
      {{"-I", "-H"}, "with_filename: true"},
      {{"-H", "-I"}, "with_filename: false"},
      {{"-b", "--include-zero", "--trim", "--vimgrep"}, "byte_offset: true; include_zero: true; trim: true; vimgrep: true"},
      {{"-M", "0"}, ""},
      {{"-M", "80", "--max-columns-preview"}, "max_columns: 80; max_columns_preview: true"},
      {{"-0", "-o", "-q"}, "null: true; only_matching: true; quiet: true"},
      {{"-r", "$1"}, "replace: \"$1\""},
      {{"-r", ""}, "replace: \"\""},
      {{"--sortr", "path", "--sort", "none"}, ""},
      {{"--sortr", "path", "--sortr", "none"}, ""},
      {{"--sortr", "modified"}, "sort: { reverse: true, key: Modified }"},
      {{"--sort", "created"}, "sort: { reverse: false, key: Created }"},
      {{"--sort", "accessed", "--sort-files"}, "sort: { reverse: false, key: Path }"},
      {{"--sort", "path", "--no-sort-files"}, ""},
      {{"--block-buffered", "--no-line-buffered"}, ""},
      {{"--line-buffered"}, "buffer: Line"},
      {{"--line-buffered", "--block-buffered"}, "buffer: Block"},
  });
}

TEST(Parse, ModeLoggingAndOtherEffects) {
  // --no-json undoes only JSON output, so --count and --type-list keep their modes. Logging is one
  // field in which the later flag wins, whereas no_messages and no_ignore_messages are separate
  // and can both be set.
  check({
      {{"-c", "--json"}, "mode: Search(JSON)"},
      {{"--json", "-c"}, "mode: Search(Count)"},
      {{"--files", "-c"}, "mode: Search(Count)"},
      {{"-c", "--files"}, "mode: Files"},
      {{"--count-matches"}, "mode: Search(CountMatches)"},
      {{"-l"}, "mode: Search(FilesWithMatches)"},
      {{"--files-without-match"}, "mode: Search(FilesWithoutMatch)"},
      {{"--type-list", "--no-json"}, "mode: Types"},
      {{"--count", "--no-json"}, "mode: Search(Count)"},
      {{"--json", "--no-json"}, ""},
      {{"--generate", "complete-bash"}, "mode: Generate(CompleteBash)"},
      {{"--generate=man"}, "mode: Generate(Man)"},
      {{"--debug", "--trace"}, "logging: Trace"},
      {{"--trace", "--debug"}, "logging: Debug"},
      {{"--no-messages", "--messages"}, ""},
      {{"--no-messages", "--no-ignore-messages"}, "no_ignore_messages: true; no_messages: true"},
      {{"--no-ignore-messages", "--ignore-messages"}, ""},
      {{"--stats"}, "stats: true"},
      {{"--stats", "--no-stats"}, ""},
      {{"--no-config"}, "no_config: true"},
  });
}

// Names are looked up without their dashes. The kind cannot be told from the spelling: no-ignore
// is a primary name and ignore is its negated form, while no-binary is the negated form of binary.
TEST(Parse, NameLookupAndDisplay) {
  const FlagParser& p = FlagParser::get();
  struct NameCase {
    const char* name;
    const char* display;
    FlagEntryKind kind;
  };
  for (auto [name, display, kind] :
       {NameCase{"e", "-e", FlagEntryKind::Primary}, {"regexp", "--regexp", FlagEntryKind::Primary},
        {"maxdepth", "--maxdepth", FlagEntryKind::Alias}, {"no-binary", "--no-binary", FlagEntryKind::Negated},
        {"ignore", "--ignore", FlagEntryKind::Negated}, {"no-ignore", "--no-ignore", FlagEntryKind::Primary}}) {
    auto idx = p.lookup(name);
    // Without an entry there is no index to read below, so the test must stop here.
    ASSERT_TRUE(idx.has_value()) << name;
    EXPECT_EQ(flag_display_name(p.entry(*idx)), display);
    EXPECT_EQ(p.entry(*idx).kind, kind) << name;
  }
  // Matching is exact: a different case is not accepted, nor is a prefix such as rege.
  EXPECT_FALSE(p.lookup("Regexp").has_value());
  EXPECT_FALSE(p.lookup("rege").has_value());
}

}  // namespace
}  // namespace vlk::flags
