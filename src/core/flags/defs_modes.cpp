// The flags of the categories "output-modes", "logging" and "other-behaviors": what the
// run does, what it logs, and the flags that stop before searching.
#include "base/str_cat.h"
#include "core/flags/flag_def.h"

namespace vlk::flags {

namespace {

using HC = HelpCategory;

// Records in LowLevelArgs what a run should do, how much it logs, and whether it stops before
// searching. A struct here pairs the names and help text of one flag with a static apply, which
// receives the parsed FlagValue and, Version aside, writes the choice into the shared argument
// record. Nothing is searched or printed at this point. The output modes, files, type-list and
// generate share the single field a.mode, so applying one replaces what another left there; debug
// and trace share a.logging in the same way. add_mode_flags passes the structs to the flag table.
struct Count {
  static constexpr int index = 14;
  static constexpr std::string_view debug_name = "Count", long_name = "count";
  static constexpr char short_name = 'c';
  static constexpr HC category = HC::OutputModes;
  static constexpr std::string_view brief = "Show count of matching lines for each file.";
  static constexpr std::string_view doc = R"(
Print, for each file with a match, its path and the number of its matching
lines, instead of the lines themselves. With one file or standard input, only
the number is printed. \flag{include-zero} also lists the files without a
match.
.sp
With \flag{only-matching}, every match is counted instead, as with
\flag{count-matches}.
.sp
This overrides the other output modes: \flag{count-matches},
\flag{files-with-matches}, \flag{files-without-match} and \flag{json}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--count can only be enabled");
    // Only the mode is stored. a.only_matching is not looked at, so the order in which this flag
    // and only-matching are applied makes no difference to what is recorded here.
    a.mode = RunMode::search(OutputMode::Count);
    return {};
  }
};

struct CountMatches {
  static constexpr int index = 15;
  static constexpr std::string_view debug_name = "CountMatches", long_name = "count-matches";
  static constexpr HC category = HC::OutputModes;
  static constexpr std::string_view brief = "Show count of every match for each file.";
  static constexpr std::string_view doc = R"(
Print, for each file with a match, its path and the number of its matches
(several matches on one line each count), instead of the lines themselves.
With one file or standard input, only the number is printed.
.sp
With \flag{invert-match}, the non-matching lines are counted, as with
\flag{count}.
.sp
This overrides the other output modes: \flag{count},
\flag{files-with-matches}, \flag{files-without-match} and \flag{json}.
)";
  // Assigns the same field as Count, so the two never add up: after -c and then --count-matches
  // the mode is CountMatches, and in the other order it is Count.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--count-matches can only be enabled");
    a.mode = RunMode::search(OutputMode::CountMatches);
    return {};
  }
};

// Has a short name, -l, while its counterpart FilesWithoutMatch has none. The two are separate
// flags rather than a flag and its negation, which is why neither declares a negated_name.
struct FilesWithMatches {
  static constexpr int index = 24;
  static constexpr std::string_view debug_name = "FilesWithMatches", long_name = "files-with-matches";
  static constexpr char short_name = 'l';
  static constexpr HC category = HC::OutputModes;
  static constexpr std::string_view brief = "Print the paths with at least one match.";
  static constexpr std::string_view doc = R"(
Print only the paths of the files with at least one match. The search of a
file stops at its first match.
.sp
This overrides the other output modes: \flag{count}, \flag{count-matches},
\flag{files-without-match} and \flag{json}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--files-with-matches can only be enabled");
    // The mode is all that is set. Stopping a file at its first match, as the help text promises,
    // has to follow from this mode where the search is run.
    a.mode = RunMode::search(OutputMode::FilesWithMatches);
    return {};
  }
};

struct FilesWithoutMatch {
  static constexpr int index = 25;
  static constexpr std::string_view debug_name = "FilesWithoutMatch", long_name = "files-without-match";
  static constexpr HC category = HC::OutputModes;
  static constexpr std::string_view brief = "Print the paths that contain zero matches.";
  static constexpr std::string_view doc = R"(
Print only the paths of the files without any match. This is not the same as
\flag{files-with-matches} with \flag{invert-match}, which prints the files
that have some line that does not match.
.sp
This overrides the other output modes: \flag{count}, \flag{count-matches},
\flag{files-with-matches} and \flag{json}.
)";
  // Selects a mode of its own instead of combining FilesWithMatches with the invert-match setting.
  // Take a file with one matching and one other line: inverting would list it because of the other
  // line, whereas this mode leaves it out because it has a match.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--files-without-match can only be enabled");
    a.mode = RunMode::search(OutputMode::FilesWithoutMatch);
    return {};
  }
};

// The one output mode in this group with a negated name, so apply has to deal with a switch that
// is on and with one that is off.
struct JSON {
  static constexpr int index = 42;
  static constexpr std::string_view debug_name = "JSON", long_name = "json", negated_name = "no-json";
  static constexpr HC category = HC::OutputModes;
  static constexpr std::string_view brief = "Show search results in a JSON Lines format.";
  static constexpr std::string_view doc = R"(
Print the results as JSON Lines: one JSON object per line, each with a
\fBtype\fP and its \fBdata\fP. The types are:
.sp
.IP \(bu 3n
\fBbegin\fP: a file is about to be searched.
.sp
.IP \(bu 3n
\fBmatch\fP: a matching line, with the positions of its matches.
.sp
.IP \(bu 3n
\fBcontext\fP: a context line (see \flag{context}).
.sp
.IP \(bu 3n
\fBend\fP: a file was searched, with its statistics.
.sp
.IP \(bu 3n
\fBsummary\fP: the last line, with the statistics of the whole search.
.PP
A \fBbegin\fP and \fBend\fP pair is only printed for files with a match.
Paths and lines that are valid UTF-8 are given as \fBtext\fP; any other bytes
are given base64-encoded as \fBbytes\fP. Offsets count bytes.
.sp
This mode can be combined with the context flags, \flag{replace} and
\flag{max-count}, but not with flags that only change the look of the
standard output, such as \flag{heading} or \flag{column}. It overrides the
other output modes, and \flag-negate{json} turns it off again.
)";
  // Turning the flag on replaces the mode without conditions, but turning it off acts only when
  // JSON is the current mode. With --json --no-json the mode ends as Standard. With --json --count
  // --no-json it is Count by the time the negation is applied, and Count stays.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    if (v.unwrap_switch()) {
      a.mode = RunMode::search(OutputMode::JSON);
    } else if (a.mode.is_search(OutputMode::JSON)) {
      // Goes back to Standard, not to the mode that --json displaced, because the earlier one is
      // not kept. So --count --json --no-json gives Standard, not Count. Without the test in the
      // branch above, --no-json would also wipe out modes such as files or count.
      a.mode = RunMode::search(OutputMode::Standard);
    }
    return {};
  }
};

struct Debug {
  static constexpr int index = 17;
  static constexpr std::string_view debug_name = "Debug", long_name = "debug";
  static constexpr HC category = HC::Logging;
  static constexpr std::string_view brief = "Show debug messages.";
  static constexpr std::string_view doc = R"(
Print debug messages on standard error: which files are skipped and why, the
settings derived from the arguments, and other details that help to find out
why a search does not do what was expected.
.sp
This overrides the \flag{trace} flag.
)";
  // Debug and Trace write one setting instead of a boolean each, which is how they override each
  // other: --trace followed by --debug leaves LogSetting::Debug. There is no negated name, so once
  // either is given this pair offers no way back to the default level.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--debug can only be enabled");
    a.logging = LogSetting::Debug;
    return {};
  }
};

// The long name is the negative form here and negated_name the positive one. An on switch
// therefore means that messages are suppressed: --no-ignore-messages stores true and
// --ignore-messages stores false.
struct NoIgnoreMessages {
  static constexpr int index = 61;
  static constexpr std::string_view debug_name = "NoIgnoreMessages", long_name = "no-ignore-messages",
                                    negated_name = "ignore-messages";
  static constexpr HC category = HC::Logging;
  static constexpr std::string_view brief = "Suppress gitignore parse error messages.";
  static constexpr std::string_view doc = R"(
Don't print the messages about ignore files that cannot be read or parsed.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Copies the switch without looking at a.no_messages. The two settings stay independent in the
    // record, so code that reports on ignore files must consult both to do what the help text of
    // no-messages says.
    a.no_ignore_messages = v.unwrap_switch();
    return {};
  }
};

// Reads the same way round as NoIgnoreMessages: the on state silences, and --messages brings the
// output back. If both forms are given, the one applied last decides, as the field is simply
// overwritten.
struct NoMessages {
  static constexpr int index = 64;
  static constexpr std::string_view debug_name = "NoMessages", long_name = "no-messages", negated_name = "messages";
  static constexpr HC category = HC::Logging;
  static constexpr std::string_view brief = "Suppress some error messages.";
  static constexpr std::string_view doc = R"(
Don't print the messages about files that cannot be opened or read, and the
other notices of the search. Such errors still make the exit status 2.
.sp
Messages about ignore files are governed by \flag{no-ignore-messages} as
well.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Changes what is shown and nothing else in the record. The exit status for such errors is not
    // influenced from here, so a silenced run can still end with status 2.
    a.no_messages = v.unwrap_switch();
    return {};
  }
};

struct Stats {
  static constexpr int index = 85;
  static constexpr std::string_view debug_name = "Stats", long_name = "stats", negated_name = "no-stats";
  static constexpr HC category = HC::Logging;
  static constexpr std::string_view brief = "Print statistics about the search.";
  static constexpr std::string_view doc = R"(
Print statistics after the search: the number of matched lines and of
matches, the files searched and those with a match, the bytes searched and
printed, and the time taken.
.sp
With \flag{json} the statistics are always part of the final \fBsummary\fP
message, and this flag adds nothing. With \flag{quiet} the search is no
longer stopped at the first match.
)";
  // Stores the wish without checking the JSON mode or a.quiet. The interplay that the help text
  // describes depends on reading a.stats together with those fields after all flags have been
  // applied, whatever their order was.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.stats = v.unwrap_switch();
    return {};
  }
};

struct Trace {
  static constexpr int index = 89;
  static constexpr std::string_view debug_name = "Trace", long_name = "trace";
  static constexpr HC category = HC::Logging;
  static constexpr std::string_view brief = "Show trace messages.";
  static constexpr std::string_view doc = R"(
Print trace messages on standard error: everything \flag{debug} prints and
much more detail, which is mostly useful to velkin's developers.
.sp
This overrides the \flag{debug} flag.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--trace can only be enabled");
    // Replaces an earlier Debug. The level is one value, so the wider output of trace comes from
    // what this value means to the logger, not from having both levels set at once.
    a.logging = LogSetting::Trace;
    return {};
  }
};

struct Files {
  static constexpr int index = 23;
  static constexpr std::string_view debug_name = "Files", long_name = "files";
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view brief = "Print each file that would be searched.";
  static constexpr std::string_view doc = R"(
Print the path of every file that would be searched, without searching. No
pattern is given then: every positional argument is a path.
.sp
This overrides \flag{type-list}, and the output modes override it.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_ASSERT(v.unwrap_switch(), "--files can only be enabled");
    // Listing files is a mode like the output modes and lives in the same field, so it cannot be
    // active together with one of them. Since no pattern is expected in this mode, code that
    // splits the positional arguments needs the final value of a.mode first.
    a.mode = RunMode::files();
    return {};
  }
};

// Takes a value, one of the names in choices. That array and the comparisons in apply are two
// separate lists: a new kind has to be added to both, or it would be advertised and then rejected,
// or accepted without being listed.
struct Generate {
  static constexpr int index = 28;
  static constexpr std::string_view debug_name = "Generate", long_name = "generate";
  static constexpr std::string_view value_name = "KIND";
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view choices[] = {"man", "complete-bash", "complete-zsh", "complete-fish",
                                                 "complete-powershell"};
  static constexpr std::string_view brief = "Generate man pages and completion scripts.";
  static constexpr std::string_view doc = R"(
Print a generated document on standard output and exit. \fIKIND\fP is one of:
.sp
.TP 12
\fBman\fP
The manual page, in roff.
.TP 12
\fBcomplete\-bash\fP
The completion script for bash.
.TP 12
\fBcomplete\-zsh\fP
The completion script for zsh.
.TP 12
\fBcomplete\-fish\fP
The completion script for fish.
.TP 12
\fBcomplete\-powershell\fP
The completion script for PowerShell.
.PP
For example, to install the manual page:
.sp
.EX
    vlk \-\-generate man > ~/.local/share/man/man1/vlk.1
.EE
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // Left without a value on purpose of the chain below: a matching branch assigns it and the
    // last else returns, so it is always set when it is read. A new branch must keep to that.
    GenerateKind kind;
    // The names must match exactly, including case and the hyphen. For example, "complete-zsh"
    // selects CompleteZsh, while "zsh" or "Man" falls through to the error, which quotes the text
    // and leaves a.mode as it was.
    if (text == "man") kind = GenerateKind::Man;
    else if (text == "complete-bash") kind = GenerateKind::CompleteBash;
    else if (text == "complete-zsh") kind = GenerateKind::CompleteZsh;
    else if (text == "complete-fish") kind = GenerateKind::CompleteFish;
    else if (text == "complete-powershell") kind = GenerateKind::CompletePowerShell;
    else return std::unexpected(base::Error::msg(base::str_cat("choice '", text, "' is unrecognized")));
    // The kind travels inside the mode value, so no extra field is needed to remember which
    // document was asked for, and a later mode flag discards both together.
    a.mode = RunMode::generate_mode(kind);
    return {};
  }
};

struct NoConfig {
  static constexpr int index = 55;
  static constexpr std::string_view debug_name = "NoConfig", long_name = "no-config";
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view brief = "Never read configuration files.";
  static constexpr std::string_view doc = R"(
Don't read the configuration file named by the environment variable
\fBVELKIN_CONFIG_PATH\fP. Given inside that file, it has no effect.
)";
  // Records the request in a field of its own, leaving the mode alone. Whoever loads the
  // configuration must look at a.no_config before reading the file, which is also why the flag is
  // without effect when it stands in that file.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--no-config has no negation");
    a.no_config = true;
    return {};
  }
};

struct PCRE2Version {
  static constexpr int index = 74;
  static constexpr std::string_view debug_name = "PCRE2Version", long_name = "pcre2-version";
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view brief = "Print the version of PCRE2 that velkin uses.";
  static constexpr std::string_view doc = R"(
Print the version of the PCRE2 library that velkin uses, and whether its JIT
compiler is available, then exit. The exit status is 1 when velkin was built
without PCRE2.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--pcre2-version has no negation");
    // Written to a.special, not a.mode. A mode chosen by another flag therefore remains in the
    // record next to this request, and neither flag order nor --count can cancel it through
    // a.mode.
    a.special = SpecialMode::VersionPCRE2;
    return {};
  }
};

struct TypeList {
  static constexpr int index = 95;
  static constexpr std::string_view debug_name = "TypeList", long_name = "type-list";
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view brief = "Show all supported file types.";
  static constexpr std::string_view doc = R"(
Print every file type with its globs, one per line, and exit. The list
includes the changes made by \flag{type-add} and \flag{type-clear}.
.sp
This overrides \flag{files}, and the output modes override it.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--type-list has no negation");
    // Stores the mode and does not build the list. Changes by type-add and type-clear can thus
    // come before or after this flag on the command line and still be part of what is printed.
    a.mode = RunMode::types();
    return {};
  }
};

struct Version {
  static constexpr int index = 97;
  static constexpr std::string_view debug_name = "Version", long_name = "version";
  static constexpr char short_name = 'V';
  static constexpr HC category = HC::OtherBehaviors;
  static constexpr std::string_view brief = "Print velkin's version.";
  static constexpr std::string_view doc = R"(
Print velkin's version and exit. \fB\-V\fP prints one line; \fB\-\-version\fP
also lists the build's features, the vector instructions it uses, and the
PCRE2 library (see \flag{pcre2-version}).
)";
  // The argument record is unnamed because nothing is stored. The struct still has to exist so
  // that the flag has its names and help text like the others; both -V and --version belong to
  // this one entry.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs&) {
    // The parser handles -V and --version itself.
    require_on(v, "--version has no negation");
    return {};
  }
};

}  // namespace

// The structs above are in an unnamed namespace, so no other source file can refer to them and
// this function is their only way into the table. A new flag needs its own put call here. The
// order of the calls is not that of the index constants: Trace, with 89, comes before Files, with
// 23.
void add_mode_flags(FlagSlots& t) {
  put<Count>(t); put<CountMatches>(t); put<FilesWithMatches>(t); put<FilesWithoutMatch>(t); put<JSON>(t);
  put<Debug>(t); put<NoIgnoreMessages>(t); put<NoMessages>(t); put<Stats>(t); put<Trace>(t);
  put<Files>(t); put<Generate>(t); put<NoConfig>(t); put<PCRE2Version>(t); put<TypeList>(t); put<Version>(t);
}

}  // namespace vlk::flags
