// The flags of the categories "input" and "search": patterns, preprocessing and how
// patterns match.
#include "base/str_cat.h"
#include "core/flags/flag_def.h"
#include "searcher/config_error.h"

namespace vlk::flags {

namespace {

using HC = HelpCategory;

// Describes command-line flags as structs without state, each with static constants for its names
// and help text and a static apply that stores one parsed value in LowLevelArgs. The structs never
// call each other and meet only in that record: flags that exclude one another write the same
// field, or clear the other's field when turned on. The flag applied last therefore wins, and
// since parse_args puts the configuration file's arguments before the command line, the command
// line can undo what the file set. add_input_search_flags registers the structs, and one that it
// does not list stays unused.
struct Regexp {
  static constexpr int index = 1;
  // The long name is also what other help texts use to point here, as in \flag{regexp} in the text
  // of --file. Renaming a flag means changing those marks as well.
  static constexpr std::string_view debug_name = "Regexp", long_name = "regexp";
  static constexpr char short_name = 'e';
  static constexpr std::string_view value_name = "PATTERN";
  static constexpr HC category = HC::Input;
  static constexpr std::string_view brief = "A pattern to search for.";
  // In a raw string a backslash stands for itself, so roff escapes such as \- and \fB stay in the
  // text exactly as written. The text mixes roff requests such as .sp and .EX with the \flag{...}
  // marks, and it starts with the newline that follows the opening parenthesis.
  static constexpr std::string_view doc = R"(
A pattern to search for. This option can be provided multiple times, where
all patterns given are searched, in addition to any patterns provided by
\flag{file}. Lines matching at least one of the provided patterns are printed.
This flag can also be used when searching for patterns that start with a dash.
.sp
For example, to search for the literal \fB\-foo\fP:
.sp
.EX
    vlk \-e \-foo
.EE
.sp
You can also use the special \fB\-\-\fP delimiter to indicate that no more
flags will be provided. Namely, the following is equivalent to the above:
.sp
.EX
    vlk \-\- \-foo
.EE
.sp
When \flag{file} or \flag{regexp} is used, then velkin treats all positional
arguments as files or directories to search.
)";
  // One flag on the command line can reach apply twice: parse_args parses cli_args into a first
  // record and, when the configuration file yields arguments, parses them again into a fresh one.
  // An apply must therefore write to nothing but the record it is given; an effect elsewhere would
  // happen twice.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // Appends instead of replacing, to the same list that --file uses, so the order of both flags
    // is kept. With -e a -f list -e b the list holds Regexp a, File list, Regexp b. The
    // std::string gives the record its own copy of the text.
    a.patterns.push_back(PatternInput{PatternInput::Kind::Regexp, std::string(text)});
    return {};
  }
};

struct File {
  static constexpr int index = 2;
  static constexpr std::string_view debug_name = "File", long_name = "file";
  static constexpr char short_name = 'f';
  static constexpr std::string_view value_name = "PATTERNFILE";
  static constexpr HC category = HC::Input;
  // Says that the value is a path, which value_name alone does not tell; Pre asks for commands and
  // Encoding for encoding names in the same way. Flags whose value has no such kind leave the
  // constant out.
  static constexpr CompletionKind completion = CompletionKind::Path;
  static constexpr std::string_view brief = "Search for patterns from the given file.";
  static constexpr std::string_view doc = R"(
Search for patterns from the given file, with one pattern per line. When this
flag is used multiple times or in combination with the \flag{regexp} flag, then
all patterns provided are searched. Empty pattern lines will match all input
lines, and the newline is not counted as part of the pattern.
.sp
A line is printed if and only if it matches at least one of the patterns.
.sp
When \fIPATTERNFILE\fP is \fB\-\fP, then standard input will be read for the
patterns.
.sp
When \flag{file} or \flag{regexp} is used, then velkin treats all positional
arguments as files or directories to search.
)";
  // Only the name is recorded here. The file is not opened, so a missing pattern file is not
  // noticed by apply, and a lone dash is stored like any other name.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The value is taken as it is, without the flag_value_to_text step that Regexp uses, because
    // it is a file name and not pattern text.
    a.patterns.push_back(PatternInput{PatternInput::Kind::File, v.unwrap_value()});
    return {};
  }
};

struct Pre {
  static constexpr int index = 75;
  // The two forms differ in shape: --pre carries a value while --no-pre is a bare switch. apply
  // has to tell them apart before it unwraps anything.
  static constexpr std::string_view debug_name = "Pre", long_name = "pre", negated_name = "no-pre";
  static constexpr std::string_view value_name = "COMMAND";
  static constexpr HC category = HC::Input;
  static constexpr CompletionKind completion = CompletionKind::Command;
  static constexpr std::string_view brief = "Search output of COMMAND for each PATH.";
  static constexpr std::string_view doc = R"(
For each input \fIPATH\fP, this flag causes velkin to search standard output
of \fICOMMAND\fP \fIPATH\fP instead of the contents of \fIPATH\fP. This option
expects the \fICOMMAND\fP program to either be a path or to be available in
your \fBPATH\fP. Either an empty string \fICOMMAND\fP or the
\flag-negate{pre} flag will disable this behavior.
.sp
The \fICOMMAND\fP is also given the contents of \fIPATH\fP on its standard
input. When it exits with a failing status, that is reported as an error for
that file, quoting what it wrote on standard error. What it writes on
standard error is ignored when it exits successfully. A path that begins with
a dash is passed with \fB./\fP in front of it, so that the command does not
read it as an option.
.sp
A preprocessor is not run when velkin is searching standard input.
.sp
Running a preprocessor for every file is expensive. Use \flag{pre-glob} to
limit it to the files that need it, for example to decompress or to convert
documents to text. Otherwise, using a preprocessor is slower than searching
the files directly.
.sp
This overrides the \flag{search-zip} flag.
)";
  // Keeps the rule that a preprocessor and search_zip are not both on after either flag was
  // applied; SearchZip::apply holds up the other half. With -z --pre cat the record ends with pre
  // = cat and search_zip false, and with --pre cat -z it ends with no pre and search_zip true.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // This test must come first, since unwrap_value is meant for the form with a value and
    // unwrap_switch for the negated one.
    if (v.is_switch()) {
      // A switch can only come from --no-pre, so its value must be off. The assertion records that
      // rule; it is no check of user input.
      VLK_ASSERT(!v.unwrap_switch(), "there is no affirmative switch for --pre");
      // Only the command is cleared. search_zip stays as it was, so -z --no-pre still searches
      // compressed files.
      a.pre.reset();
      return {};
    }
    const std::string& path = v.unwrap_value();
    // An empty command means none, so pre never holds an empty string from this flag and code that
    // reads it need only ask whether it is set. Like --no-pre, this branch leaves search_zip
    // alone: turning the preprocessor off is no reason to turn decompression off.
    if (path.empty()) {
      a.pre.reset();
    } else {
      a.pre = path;
      // Cleared only when a real command is set, because only then do the two compete for the same
      // files.
      a.search_zip = false;
    }
    return {};
  }
};

struct PreGlob {
  static constexpr int index = 76;
  static constexpr std::string_view debug_name = "PreGlob", long_name = "pre-glob";
  static constexpr std::string_view value_name = "GLOB";
  static constexpr HC category = HC::Input;
  static constexpr std::string_view brief = "Include or exclude files from a preprocessor.";
  // Double quotes need no escape in a raw string, as the shell script in this text shows. Only a
  // closing parenthesis directly followed by a double quote ends it, so help text must not contain
  // that pair.
  static constexpr std::string_view doc = R"(
This flag works in conjunction with the \flag{pre} flag. Namely, when one or
more \flag{pre-glob} flags are given, then only files that match the given set
of globs will be handed to the command specified by the \flag{pre} flag. Any
non-matching files will be searched without using the preprocessor command.
.sp
This flag is useful when searching many files with the \flag{pre} flag.
Namely, it provides the ability to avoid process overhead for files that
don't need preprocessing. For example, given the following shell script,
\fIpre-pdftotext\fP:
.sp
.EX
    #!/bin/sh
    pdftotext "$1" \-
.EE
.sp
then it is possible to use \fB\-\-pre\fP \fIpre-pdftotext\fP
\fB\-\-pre\-glob\fP '\fI*.pdf\fP' to make it so only PDF files are handed to
the preprocessor.
.sp
This flag may be provided multiple times. Globs are matched like those of
\flag{glob}: a glob starting with \fB!\fP excludes the matching files.
)";
  // The globs are collected whether or not --pre is given, and clearing pre does not clear them.
  // With --pre a --pre-glob '*.pdf' --pre b the glob stays and goes with command b.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // The order of the globs is kept, and the glob is stored as text without being compiled, so
    // apply does not report a malformed one.
    a.pre_globs.push_back(std::string(text));
    return {};
  }
};

struct SearchZip {
  static constexpr int index = 81;
  static constexpr std::string_view debug_name = "SearchZip", long_name = "search-zip",
                                    negated_name = "no-search-zip";
  static constexpr char short_name = 'z';
  static constexpr HC category = HC::Input;
  static constexpr std::string_view brief = "Search in compressed files.";
  static constexpr std::string_view doc = R"(
This flag instructs velkin to search in compressed files. Currently gzip,
bzip2, xz, LZ4, LZMA, Brotli and Zstd files are supported, recognized by their
file name extensions. This option expects the decompression binaries (such as
\fBgzip\fP) to be available in your \fBPATH\fP; the formats whose programs
cannot be found are searched as they are.
.sp
Note that this flag does not make velkin search archive formats as directory
trees. It only makes velkin detect compressed files and then decompress them
before searching their contents as it would any other file.
.sp
This overrides the \flag{pre} flag.
)";
  // The counterpart of Pre::apply. Both must change together if the way the two flags exclude each
  // other changes.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.search_zip = v.unwrap_switch();
    // Only turning the flag on drops the preprocessor. With --pre cat --no-search-zip the command
    // cat stays, because switching off something that was not in use must not undo another choice.
    if (a.search_zip) a.pre.reset();
    return {};
  }
};

// One of three flags that write the single field case_, along with IgnoreCase and SmartCase. One
// field with three values means no two modes can be set at once and no flag has to clear another:
// -i -S -s ends as Sensitive.
struct CaseSensitive {
  static constexpr int index = 8;
  static constexpr std::string_view debug_name = "CaseSensitive", long_name = "case-sensitive";
  static constexpr char short_name = 's';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Search case sensitively (default).";
  static constexpr std::string_view doc = R"(
Execute the search case sensitively. This is the default mode.
.sp
This is a global option that applies to all patterns given to velkin.
Individual patterns can still be matched case insensitively by using inline
regex flags. For example, \fB(?i)abc\fP will match \fBabc\fP case
insensitively even when this flag is used.
.sp
This flag overrides the \flag{ignore-case} and \flag{smart-case} flags.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The struct declares no negated_name, so the only value expected is on. A struct that gains a
    // negated name must drop this call and handle both values.
    require_on(v, "flag has no negation");
    a.case_ = CaseSetting::Sensitive;
    return {};
  }
};

// Shares the choice of line terminator with NullData. The record keeps two booleans for it, so
// each apply that turns one on has to turn the other off.
struct Crlf {
  static constexpr int index = 16;
  static constexpr std::string_view debug_name = "Crlf", long_name = "crlf", negated_name = "no-crlf";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Use CRLF line terminators (nice for Windows).";
  static constexpr std::string_view doc = R"(
When enabled, velkin will treat CRLF (\fB\\r\\n\fP) as a line terminator
instead of just \fB\\n\fP.
.sp
Principally, this permits the line anchor assertions \fB^\fP and \fB$\fP in
regex patterns to treat CRLF, CR or LF as line terminators instead of just LF.
Note that they will never match between a CR and a LF. CRLF line terminators
are also removed from the lines that velkin prints.
.sp
This flag overrides \flag{null-data}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.crlf = v.unwrap_switch();
    // Done only when crlf is turned on. --null-data --crlf leaves just crlf, while --null-data
    // --no-crlf still has null_data set, since taking back CRLF says nothing about NUL.
    if (a.crlf) a.null_data = false;
    return {};
  }
};

// Independent of RegexSizeLimit: each has its own field, and setting one limit does not move the
// other.
struct DfaSizeLimit {
  static constexpr int index = 18;
  static constexpr std::string_view debug_name = "DfaSizeLimit", long_name = "dfa-size-limit";
  // Tells the user that a suffix may follow the number. RegexSizeLimit uses the same form and the
  // same flag_value_to_size, while the plain NUM flags go through parse_flag_number.
  static constexpr std::string_view value_name = "NUM+SUFFIX?";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "The upper size limit of the regex DFA.";
  static constexpr std::string_view doc = R"(
The upper size limit of the regex DFA. The default limit is something generous
for any single pattern or for many smallish patterns. This should only be
changed on very large regex inputs where the (slower) fallback regex engine
may otherwise be used if the limit is reached.
.sp
The input format accepts suffixes of \fBK\fP, \fBM\fP or \fBG\fP which
correspond to kilobytes, megabytes and gigabytes, respectively. If no suffix
is provided the input is treated as bytes.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, flag_value_to_size(v));
    // Written only when the flag is given, so without it the field keeps its initial state and the
    // default limit is not repeated here. When the flag is repeated, the last size replaces the
    // earlier one.
    a.dfa_size_limit = n;
    return {};
  }
};

struct Encoding {
  static constexpr int index = 19;
  static constexpr std::string_view debug_name = "Encoding", long_name = "encoding", negated_name = "no-encoding";
  static constexpr char short_name = 'E';
  static constexpr std::string_view value_name = "ENCODING";
  static constexpr HC category = HC::Search;
  static constexpr CompletionKind completion = CompletionKind::Encoding;
  static constexpr std::string_view brief = "Specify the text encoding of files to search.";
  static constexpr std::string_view doc = R"(
Specify the text encoding that velkin will use on all files searched. The
default value is \fBauto\fP, which will cause velkin to do a best effort
automatic detection of encoding on a per-file basis. Automatic detection in
this case only applies to files that begin with a UTF-8 or UTF-16 byte-order
mark (BOM). No other automatic detection is performed. One can also specify
\fBnone\fP which will then completely disable BOM sniffing and always result
in searching the raw bytes, including a BOM if it's present, regardless of its
encoding.
.sp
Other supported values are the labels of the WHATWG Encoding Standard, such
as \fButf-16le\fP, \fBlatin1\fP or \fBshift_jis\fP. The data is transcoded to
UTF-8 before it is searched, and malformed data becomes the Unicode
replacement character.
.sp
The encoding detection that velkin uses can be reverted to its automatic mode
via the \flag-negate{encoding} flag.
)";
  // Every path that succeeds replaces the whole setting and not just a part of it, so nothing is
  // left of an earlier --encoding. With -E latin1 -E none, no trace of latin1 stays in the record.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    if (v.is_switch()) {
      VLK_ASSERT(!v.unwrap_switch(), "--encoding must accept a value");
      // A setting built from its defaults is the automatic mode, the same value that the word auto
      // gives below. --no-encoding and --encoding=auto are therefore equal, and changing the
      // defaults of EncodingSetting would change both.
      a.encoding = EncodingSetting{};
      return {};
    }
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // The words auto and none are this flag's own and not labels of the encoding standard, so they
    // are tested before the label lookup. The comparison is exact: Auto, with a capital, is passed
    // on to from_label as a label.
    if (text == "auto") {
      a.encoding = EncodingSetting{};
    } else if (text == "none") {
      // The setting is reset before its kind is changed, so an encoding named by an earlier flag
      // does not linger next to Disabled.
      a.encoding = EncodingSetting{};
      a.encoding.kind = EncodingSetting::Kind::Disabled;
    } else {
      // The new variable is already in scope in its own initializer, but a name in front of :: is
      // looked up only among namespaces and types, so encoding:: still means the namespace.
      auto encoding = encoding::TextEncoding::from_label(text);
      if (!encoding) {
        // The searcher's own error supplies the wording, so an unknown label reads the same
        // wherever that error is shown. The function returns before the assignment below, and
        // a.encoding keeps its earlier value.
        return std::unexpected(base::Error::msg(
            quenn_searcher::SearcherConfigError::unknown_encoding(encoding.error()).display()));
      }
      a.encoding = EncodingSetting{EncodingSetting::Kind::Named, *encoding};
    }
    return {};
  }
};

// Writes the field that PCRE2 and AutoHybridRegex also write, so the last of the three flags
// decides: -P --engine=default ends as Default.
struct Engine {
  static constexpr int index = 20;
  static constexpr std::string_view debug_name = "Engine", long_name = "engine";
  static constexpr std::string_view value_name = "ENGINE";
  static constexpr HC category = HC::Search;
  // The words listed here are compared again, one by one, in apply. A new engine name needs both
  // an entry here and a branch there, or apply rejects a word that the list offers.
  static constexpr std::string_view choices[] = {"default", "pcre2", "auto"};
  static constexpr std::string_view brief = "Specify which regex engine to use.";
  static constexpr std::string_view doc = R"(
Specify which regular expression engine to use. When you choose a regex
engine, it applies that choice for every regex provided to velkin (e.g., via
multiple \flag{regexp} or \flag{file} flags).
.sp
Accepted values are \fBdefault\fP, \fBpcre2\fP, or \fBauto\fP.
.sp
The default value is \fBdefault\fP, which is usually the fastest and should be
good for most use cases. The \fBpcre2\fP engine is generally useful when you
want to use features such as look-around or backreferences. \fBauto\fP will
dynamically choose between supported regex engines depending on the features
used in a pattern on a best effort basis.
.sp
Note that the \fBpcre2\fP engine is an optional velkin feature. If PCRE2
wasn't included in your build of velkin, then using this flag will result in
velkin printing an error message and exiting.
.sp
This overrides previous uses of the \flag{pcre2} and \flag{auto-hybrid-regex}
flags.
)";
  // Only the choice is recorded. No pattern is compiled and no check is made that PCRE2 can be
  // used, so neither kind of error comes from here.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    if (text == "default") a.engine = EngineSetting::Default;
    else if (text == "pcre2") a.engine = EngineSetting::PCRE2;
    else if (text == "auto") a.engine = EngineSetting::Auto;
    else return std::unexpected(base::Error::msg(base::str_cat("unrecognized regex engine '", text, "'")));
    return {};
  }
};

struct FixedStrings {
  static constexpr int index = 26;
  static constexpr std::string_view debug_name = "FixedStrings", long_name = "fixed-strings",
                                    negated_name = "no-fixed-strings";
  static constexpr char short_name = 'F';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Treat all patterns as literals.";
  static constexpr std::string_view doc = R"(
Treat all patterns as literals instead of as regular expressions. When this
flag is used, special regular expression meta characters such as \fB.(){}*+\fP
should not need be escaped.
)";
  // The patterns already in the list are not escaped or changed; the flag is one boolean for the
  // whole record. Its place among the patterns does not matter: -e a.b -F -e c makes both patterns
  // literal.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.fixed_strings = v.unwrap_switch();
    return {};
  }
};

struct IgnoreCase {
  static constexpr int index = 37;
  static constexpr std::string_view debug_name = "IgnoreCase", long_name = "ignore-case";
  static constexpr char short_name = 'i';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Case insensitive search.";
  static constexpr std::string_view doc = R"(
When this flag is provided, all patterns will be searched case insensitively.
The case insensitivity rules used by velkin's default regex engine conform to
Unicode's "simple" case folding rules.
.sp
This is a global option that applies to all patterns given to velkin.
Individual patterns can still be matched case sensitively by using inline
regex flags. For example, \fB(?\-i)abc\fP will match \fBabc\fP case
sensitively even when this flag is used.
.sp
This flag overrides \flag{case-sensitive} and \flag{smart-case}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "flag has no negation");
    // There is no --no-ignore-case, so an --ignore-case in the configuration file is undone with
    // -s on the command line: the file's argument is applied first and writes Insensitive, then -s
    // writes Sensitive.
    a.case_ = CaseSetting::Insensitive;
    return {};
  }
};

struct InvertMatch {
  static constexpr int index = 41;
  static constexpr std::string_view debug_name = "InvertMatch", long_name = "invert-match",
                                    negated_name = "no-invert-match";
  static constexpr char short_name = 'v';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Invert matching.";
  static constexpr std::string_view doc = R"(
This flag inverts matching. That is, instead of printing lines that match,
velkin will print lines that don't match.
.sp
Note that this only inverts line-by-line matching. For example, combining
this flag with \flag{files-with-matches} will emit files that contain any
lines that do not match the patterns given. That's not the same as, for
example, \flag{files-without-match}, which will emit files that do not
contain any matching lines.
)";
  // The value is assigned and not toggled, so -v -v still inverts and does not cancel out.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.invert_match = v.unwrap_switch();
    return {};
  }
};

// Shares the field boundary with WordRegexp, so the two cannot both be on: -x -w ends as Word and
// -w -x as Line. Neither has a negation, and no flag in this group puts boundary back to its
// initial value.
struct LineRegexp {
  static constexpr int index = 46;
  static constexpr std::string_view debug_name = "LineRegexp", long_name = "line-regexp";
  static constexpr char short_name = 'x';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Show matches surrounded by line boundaries.";
  static constexpr std::string_view doc = R"(
When enabled, velkin will only show matches surrounded by line boundaries.
This is equivalent to surrounding every pattern with \fB^\fP and \fB$\fP. In
other words, this only prints lines where the entire line participates in a
match.
.sp
This overrides the \flag{word-regexp} flag.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--line-regexp has no negation");
    a.boundary = BoundarySetting::Line;
    return {};
  }
};

struct MaxCount {
  static constexpr int index = 49;
  static constexpr std::string_view debug_name = "MaxCount", long_name = "max-count";
  static constexpr char short_name = 'm';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Limit the number of matching lines.";
  static constexpr std::string_view doc = R"(
Limit the number of matching lines per file searched to \fINUM\fP.
.sp
When \flag{multiline} is used, a single match that spans multiple lines is
only counted once for the purposes of this limit. Multiple matches in a single
line are counted only once, as they would be in non-multiline mode.
.sp
When combined with \flag{after-context} or \flag{context}, it's possible for
more matches than the maximum to be printed if contextual lines contain a
match.
.sp
Note that \fB0\fP is a legal value but not likely to be useful. When used,
velkin won't search anything.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // Zero is stored as a real limit of 0. This differs from Threads, where 0 clears the field, so
    // the two must not be merged into one helper that treats 0 alike.
    a.max_count = n;
    return {};
  }
};

struct Mmap {
  static constexpr int index = 52;
  static constexpr std::string_view debug_name = "Mmap", long_name = "mmap", negated_name = "no-mmap";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Search with memory maps when possible.";
  static constexpr std::string_view doc = R"(
When enabled, velkin will search using memory maps when possible. This is
enabled by default when velkin thinks it will be faster.
.sp
Memory map searching cannot be used in all circumstances. For example, when
searching virtual files or streams likes \fBstdin\fP. In such cases, memory
maps will not be used even when this flag is enabled.
.sp
Note that velkin may abort unexpectedly when memory maps are used if it
searches a file that is simultaneously truncated. Users can opt out of this
possibility by disabling memory maps.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // A switch has two values, but the help text describes a third behavior, in which velkin
    // decides by itself. That one holds only when neither form was given: both forms overwrite it,
    // and --no-mmap means Never and not a return to the default.
    a.mmap = v.unwrap_switch() ? MmapSetting::Always : MmapSetting::Never;
    return {};
  }
};

struct Multiline {
  static constexpr int index = 53;
  static constexpr std::string_view debug_name = "Multiline", long_name = "multiline", negated_name = "no-multiline";
  static constexpr char short_name = 'U';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Enable searching across multiple lines.";
  static constexpr std::string_view doc = R"(
Let matches span more than one line.
.sp
Without this flag a match can never contain a line terminator: a pattern that
could only match one, such as \fB\\n\fP, is an error, and classes such as
\fB\\p{any}\fP or \fB[^a]\fP exclude it. With this flag those restrictions are
lifted, and \fB\\n\fP may be used in patterns.
.sp
This flag does not change what \fB.\fP matches: it still stops at a line
terminator unless "dot all" mode is turned on, either inside the pattern with
\fB(?s)\fP or for every pattern with \flag{multiline-dotall}.
.sp
A match may span any number of lines. To find such matches, velkin needs the
whole of a file in memory at once (read onto the heap or memory mapped), and
standard input is read to its end before the search starts. This is only done
when a pattern can actually match a line terminator; otherwise the search
proceeds line by line even with this flag. Multi-line searches can be slower
and use more memory, so leave this flag off when matches never cross lines.
.sp
This overrides the \flag{stop-on-nonmatch} flag.
)";
  // Excludes --stop-on-nonmatch, whose apply clears multiline in turn. With --stop-on-nonmatch -U
  // only multiline is left on, and with the flags the other way round only stop_on_nonmatch.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.multiline = v.unwrap_switch();
    // Guarded so that --no-multiline does not remove a --stop-on-nonmatch given before it.
    if (a.multiline) a.stop_on_nonmatch = false;
    return {};
  }
};

struct MultilineDotall {
  static constexpr int index = 54;
  static constexpr std::string_view debug_name = "MultilineDotall", long_name = "multiline-dotall",
                                    negated_name = "no-multiline-dotall";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Make '.' match line terminators.";
  static constexpr std::string_view doc = R"(
This flag enables "dot all" mode in all regex patterns. This causes \fB.\fP to
match line terminators when multiline searching is enabled. This flag has no
effect if multiline searching isn't enabled with the \flag{multiline} flag.
.sp
Normally, a \fB.\fP will match any character except line terminators. While
this behavior typically isn't relevant for line-oriented matching (since
matches can span at most one line), this can be useful when searching with
the \flag{multiline} flag. By default, multiline mode runs without "dot all"
mode enabled.
.sp
This flag is generally intended to be used in an alias or your velkin config
file if you prefer "dot all" semantics by default. Note that regardless of
whether this flag is used, "dot all" semantics can still be controlled via
inline flags in the regex pattern itself, e.g., \fB(?s:.)\fP always enables
"dot all" whereas \fB(?\-s:.)\fP always disables "dot all". Moreover, you can
use character classes like \fB\\p{any}\fP to match any Unicode codepoint
regardless of whether "dot all" mode is enabled or not.
)";
  // Does not turn multiline on and does not look at it, so the order of the two flags is free and
  // --multiline-dotall can sit in a configuration file until some run adds -U.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.multiline_dotall = v.unwrap_switch();
    return {};
  }
};

struct NoUnicode {
  static constexpr int index = 66;
  // The prefix no- is part of the flag's affirmative name here, and unicode is its negation.
  // --no-unicode therefore arrives as a switch that is on, and --unicode as one that is off.
  static constexpr std::string_view debug_name = "NoUnicode", long_name = "no-unicode", negated_name = "unicode";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Disable Unicode mode.";
  static constexpr std::string_view doc = R"(
Turn off Unicode mode for all patterns.
.sp
Unicode mode is on by default. While it is on:
.sp
.IP \(bu 3n
\fB.\fP matches one whole UTF-8 encoded code point, never a stray byte.
.sp
.IP \(bu 3n
\fB\\w\fP, \fB\\s\fP and \fB\\d\fP and word boundaries follow the Unicode
definitions, which are much larger than the ASCII ones.
.sp
.IP \(bu 3n
Case insensitive matching uses Unicode case folding.
.sp
.IP \(bu 3n
Unicode classes such as \fB\\p{Greek}\fP are available.
.PP
Turning it off makes these ASCII-only and lets patterns match arbitrary bytes,
which can also be faster, for example when \fB\\w\fP is used in long bounded
repetitions.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // No inversion is needed, because the field is named after the same negative: on means that
    // Unicode mode is disabled. NoPcre2Unicode writes this field too.
    a.no_unicode = v.unwrap_switch();
    return {};
  }
};

struct NullData {
  static constexpr int index = 68;
  static constexpr std::string_view debug_name = "NullData", long_name = "null-data";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Use NUL as a line terminator.";
  static constexpr std::string_view doc = R"(
Enabling this flag causes velkin to use \fBNUL\fP as a line terminator instead
of the default of \fB\\n\fP.
.sp
This is useful when searching large binary files that would otherwise have
very long lines if \fB\\n\fP were used as the line terminator. In particular,
velkin requires that, at a minimum, each line must fit into memory. Using
\fBNUL\fP instead can be a useful stopgap to keep memory requirements low and
avoid OOM (out of memory) conditions.
.sp
This is also useful for processing NUL delimited data, such as that emitted
when using velkin's \flag{null} flag or \fBfind\fP's \fB\-\-print0\fP flag.
.sp
Using this flag implies \flag{text}. It also overrides \flag{crlf}.
)";
  // With no negated form, the way back to plain newlines is --crlf followed by --no-crlf: the
  // first sets crlf and clears null_data, the second clears crlf, and both fields are then false.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--null-data has no negation");
    a.null_data = true;
    // Cleared without a condition, since this flag can only be turned on. Without this line --crlf
    // --null-data would leave both terminators set.
    a.crlf = false;
    return {};
  }
};

struct PCRE2 {
  static constexpr int index = 73;
  static constexpr std::string_view debug_name = "PCRE2", long_name = "pcre2", negated_name = "no-pcre2";
  static constexpr char short_name = 'P';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Enable PCRE2 matching.";
  static constexpr std::string_view doc = R"(
When this flag is present, velkin will use the PCRE2 regex engine instead of
its default regex engine.
.sp
This is generally useful when you want to use features such as look-around
or backreferences.
.sp
Using this flag is the same as passing \fB\-\-engine=pcre2\fP. Users may
instead elect to use \fB\-\-engine=auto\fP to ask velkin to automatically
select the right regex engine based on the patterns given. This flag and the
\flag{engine} flag override one another.
.sp
Note that PCRE2 is an optional velkin feature. If PCRE2 wasn't included in
your build of velkin, then using this flag will result in velkin printing an
error message and exiting. PCRE2 may also have worse user experience in some
cases, since it has fewer introspection APIs than velkin's default regex
engine. For example, if you use a \fB\\n\fP in a PCRE2 regex without the
\flag{multiline} flag, then velkin will silently fail to match anything
instead of reporting an error immediately (like it does with the default
regex engine).
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The negated form selects Default and does not bring back an earlier choice. --engine=auto
    // --no-pcre2 ends as Default, although PCRE2 was never asked for.
    a.engine = v.unwrap_switch() ? EngineSetting::PCRE2 : EngineSetting::Default;
    return {};
  }
};

struct RegexSizeLimit {
  static constexpr int index = 79;
  static constexpr std::string_view debug_name = "RegexSizeLimit", long_name = "regex-size-limit";
  static constexpr std::string_view value_name = "NUM+SUFFIX?";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "The size limit of the compiled regex.";
  static constexpr std::string_view doc = R"(
The size limit of the compiled regex, where the compiled regex generally
corresponds to a single object in memory that can match all of the patterns
provided to velkin. The default limit is generous enough that most reasonable
patterns (or even a small number of them) should fit.
.sp
This useful to change when you explicitly want to let velkin spend potentially
much more time and/or memory building a regex matcher.
.sp
The input format accepts suffixes of \fBK\fP, \fBM\fP or \fBG\fP which
correspond to kilobytes, megabytes and gigabytes, respectively. If no suffix
is provided the input is treated as bytes.
)";
  // Converts the size exactly as DfaSizeLimit does, so both flags accept the same suffixes. A
  // change to flag_value_to_size affects both.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, flag_value_to_size(v));
    a.regex_size_limit = n;
    return {};
  }
};

struct SmartCase {
  static constexpr int index = 82;
  static constexpr std::string_view debug_name = "SmartCase", long_name = "smart-case";
  static constexpr char short_name = 'S';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Smart case search.";
  // A .IP request starts an indented item and .PP returns to normal paragraphs. Without the .PP
  // the closing sentence would be set as part of the last item.
  static constexpr std::string_view doc = R"(
This flag instructs velkin to searches case insensitively if the pattern is
all lowercase. Otherwise, velkin will search case sensitively.
.sp
A pattern is considered all lowercase if both of the following rules hold:
.sp
.IP \(bu 3n
First, the pattern contains at least one literal character. For example,
\fBa\\w\fP contains a literal (\fBa\fP) but just \fB\\w\fP does not.
.sp
.IP \(bu 3n
Second, of the literals in the pattern, none of them are considered to be
uppercase according to Unicode. For example, \fBfoo\\pL\fP has no uppercase
literals but \fBFoo\\pL\fP does.
.PP
This overrides the \flag{case-sensitive} and \flag{ignore-case} flags.
)";
  // Only the wish is recorded. Whether the patterns are all lowercase cannot be decided here,
  // because more patterns may follow on the command line: in -S -e foo -e Bar the uppercase letter
  // comes after the flag.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--smart-case flag has no negation");
    a.case_ = CaseSetting::Smart;
    return {};
  }
};

struct StopOnNonmatch {
  static constexpr int index = 86;
  static constexpr std::string_view debug_name = "StopOnNonmatch", long_name = "stop-on-nonmatch";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Stop searching after a non-match.";
  static constexpr std::string_view doc = R"(
Enabling this option will cause velkin to stop reading a file once it
encounters a non-matching line after it has encountered a matching line. This
is useful if it is expected that all matches in a given file will be on
sequential lines, for example due to the lines being sorted.
.sp
This overrides the \flag{multiline} flag.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--stop-on-nonmatch has no negation");
    a.stop_on_nonmatch = true;
    // The other half of the rule in Multiline::apply. It needs no condition, as this flag has no
    // form that turns it off.
    a.multiline = false;
    return {};
  }
};

struct Text {
  static constexpr int index = 87;
  static constexpr std::string_view debug_name = "Text", long_name = "text", negated_name = "no-text";
  static constexpr char short_name = 'a';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Search binary files as if they were text.";
  static constexpr std::string_view doc = R"(
This flag instructs velkin to search binary files as if they were text. When
this flag is present, velkin's binary file detection is disabled. This means
that when a binary file is searched, its contents may be printed if there is
a match. This may cause escape codes to be printed that alter the behavior of
your terminal.
.sp
When binary file detection is enabled, it is imperfect. In general, it uses a
simple heuristic. If a \fBNUL\fP byte is seen during search, then the file is
considered binary and searching stops (unless this flag is present).
Alternatively, if the \flag{binary} flag is used, then velkin will only quit
when it sees a \fBNUL\fP byte after it sees a match (or searches the entire
file).
.sp
This flag overrides the \flag{binary} flag.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // --no-text writes Auto whatever the field held before, so it also discards a different binary
    // mode chosen earlier and does not merely take back --text.
    a.binary = v.unwrap_switch() ? BinarySetting::TreatAsText : BinarySetting::Auto;
    return {};
  }
};

// A number given by the user is stored as it is: the limit of 12 in the help text belongs to the
// automatic choice, so -j 32 is recorded as 32.
struct Threads {
  static constexpr int index = 88;
  static constexpr std::string_view debug_name = "Threads", long_name = "threads";
  static constexpr char short_name = 'j';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Set the approximate number of threads to use.";
  static constexpr std::string_view doc = R"(
This flag sets the approximate number of threads to use. A value of \fB0\fP
(which is the default) causes velkin to choose the thread count using
heuristics: the number of processors, at most 12.
.sp
Searching one file, or sorting the results with \flag{sort} or \flag{sortr},
always uses a single thread.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // Zero asks for the automatic choice, which the record expresses as an empty field. From this
    // flag, threads is thus either empty or not zero, and -j 4 -j 0 ends empty again.
    if (n == 0) a.threads.reset(); else a.threads = n;
    return {};
  }
};

struct WordRegexp {
  static constexpr int index = 101;
  static constexpr std::string_view debug_name = "WordRegexp", long_name = "word-regexp";
  static constexpr char short_name = 'w';
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "Show matches surrounded by word boundaries.";
  static constexpr std::string_view doc = R"(
When enabled, velkin will only show matches surrounded by word boundaries.
This is equivalent to surrounding every pattern with \fB\\b{start-half}\fP
and \fB\\b{end-half}\fP.
.sp
This overrides the \flag{line-regexp} flag.
)";
  // Replaces Line when --line-regexp came first. The patterns themselves are not wrapped in
  // boundaries here; the setting covers the whole list, including patterns given later.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--word-regexp has no negation");
    a.boundary = BoundarySetting::Word;
    return {};
  }
};

struct AutoHybridRegex {
  static constexpr int index = 102;
  static constexpr std::string_view debug_name = "AutoHybridRegex", long_name = "auto-hybrid-regex",
                                    negated_name = "no-auto-hybrid-regex";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "(DEPRECATED) Use PCRE2 if appropriate.";
  static constexpr std::string_view doc = R"(
DEPRECATED. Use \fB\-\-engine=auto\fP (see \flag{engine}) instead.
.sp
With this flag velkin first compiles the patterns with its default regex
engine, and only when that engine rejects them (for example because they use
look-around or backreferences) compiles them with PCRE2 instead. The choice
is made once and applies to every pattern of the search.
.sp
The drawback is that it is not always obvious which engine ran, so the match
semantics and the speed of a search may change with the patterns. Most
patterns match the same text with either engine, though.
.sp
This flag and \flag{engine} and \flag{pcre2} override one another.
)";
  // Like --no-pcre2, the negated form goes to Default and not to the previous engine, so -P
  // --no-auto-hybrid-regex also cancels -P.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.engine = v.unwrap_switch() ? EngineSetting::Auto : EngineSetting::Default;
    return {};
  }
};

// A second name for NoUnicode that writes the same field, so the two pairs can be mixed:
// --no-pcre2-unicode --unicode ends with Unicode mode on. Despite its name it is not limited to
// PCRE2. Its apply must stay the same as that of NoUnicode, or the promise in the help text
// breaks.
struct NoPcre2Unicode {
  static constexpr int index = 103;
  static constexpr std::string_view debug_name = "NoPcre2Unicode", long_name = "no-pcre2-unicode",
                                    negated_name = "pcre2-unicode";
  static constexpr HC category = HC::Search;
  static constexpr std::string_view brief = "(DEPRECATED) Disable Unicode mode for PCRE2.";
  static constexpr std::string_view doc = R"(
DEPRECATED. Use \flag{no-unicode} instead.
.sp
Note that Unicode mode is enabled by default.
.sp
This flag has the same effect as \flag{no-unicode}, and
\flag-negate{no-pcre2-unicode} turns Unicode mode back on like
\flag-negate{no-unicode} does.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_unicode = v.unwrap_switch();
    return {};
  }
};

}  // namespace

// The only way out of this file for the structs above, which sit in an unnamed namespace and
// cannot be named elsewhere. A new flag needs its struct and a put here; without the put the
// struct compiles but is never registered.
void add_input_search_flags(FlagSlots& t) {
  // The five input flags come first, then the search flags, each group in rising order of index,
  // the same order as the structs above. No two of them share an index, which is easiest to keep
  // true while the lists stay sorted.
  put<Regexp>(t); put<File>(t); put<Pre>(t); put<PreGlob>(t); put<SearchZip>(t);
  put<CaseSensitive>(t); put<Crlf>(t); put<DfaSizeLimit>(t); put<Encoding>(t); put<Engine>(t);
  put<FixedStrings>(t); put<IgnoreCase>(t); put<InvertMatch>(t); put<LineRegexp>(t); put<MaxCount>(t);
  put<Mmap>(t); put<Multiline>(t); put<MultilineDotall>(t); put<NoUnicode>(t); put<NullData>(t);
  put<PCRE2>(t); put<RegexSizeLimit>(t); put<SmartCase>(t); put<StopOnNonmatch>(t); put<Text>(t);
  put<Threads>(t); put<WordRegexp>(t); put<AutoHybridRegex>(t); put<NoPcre2Unicode>(t);
}

}  // namespace vlk::flags
