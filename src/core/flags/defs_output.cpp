// The flags of the category "output": context, separators, colours, hyperlinks, line
// numbers, file names, column limits, sorting and buffering.
#include "base/str_cat.h"
#include "cli/escape.h"
#include "core/flags/flag_def.h"

namespace vlk::flags {

namespace {

using HC = HelpCategory;

// Turns the flags that shape the printed output into settings in LowLevelArgs. The path is the
// same for each flag: apply receives a FlagValue, converts or checks it where it carries text or a
// number, and writes one or more fields, or returns an error. Several flags share a field, and
// there the order of application matters: context and passthru use a.context, both buffering flags
// a.buffer, and the three sorting flags a.sort. Small helpers hold the logic that flags have in
// common, and add_output_flags registers the structs in the flag table.
base::Error unrecognized_choice(std::string_view text) {
  return base::Error::msg(base::str_cat("choice '", text, "' is unrecognized"));
}

// A context count given while passthru is on starts again from plain line counts.
ContextSetting& line_context(LowLevelArgs& a) {
  // Starting afresh clears the passthru mark, which would otherwise stay set next to the new
  // count. Without passthru the setting is kept, so counts from several flags build up: -B 1
  // followed by -A 3 holds both. The result is a reference into the argument record, and callers
  // assign through it.
  if (a.context.passthru) a.context = ContextSetting{};
  return a.context;
}

// Shared by Sort and Sortr, which differ only in the direction they pass. An unknown name returns
// an error before a.sort is touched, so an earlier choice survives the failed call.
base::Result<void> apply_sort(const FlagValue& v, LowLevelArgs& a, bool reverse) {
  VLK_FLAG_TRY(text, flag_value_to_text(v));
  // Has no initial value. Each branch below either assigns it or leaves the function, so it is set
  // when the SortSetting is built; a new branch has to do one or the other.
  SortKey key;
  // "none" is not a key but the absence of sorting, so it empties the setting and returns early.
  // The direction plays no part: --sort none and --sortr none both cancel whatever was chosen
  // before.
  if (text == "none") {
    a.sort.reset();
    return {};
  } else if (text == "path") {
    key = SortKey::Path;
  } else if (text == "modified") {
    key = SortKey::Modified;
  } else if (text == "accessed") {
    key = SortKey::Accessed;
  } else if (text == "created") {
    key = SortKey::Created;
  } else {
    return std::unexpected(unrecognized_choice(text));
  }
  // Direction and key are replaced together. For example, --sort path followed by --sortr modified
  // leaves {true, Modified}; nothing of the first flag remains, and there is no second sort key.
  a.sort = SortSetting{reverse, key};
  return {};
}

// Stores its number in a separate member from the one that Context uses, so it can take precedence
// for its side whichever of the two flags comes first.
struct AfterContext {
  static constexpr int index = 3;
  static constexpr std::string_view debug_name = "AfterContext", long_name = "after-context";
  static constexpr char short_name = 'A';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show NUM lines after each match.";
  static constexpr std::string_view doc = R"(
Show \fINUM\fP lines after each match.
.sp
This overrides the \flag{passthru} flag and partially overrides the
\flag{context} flag: the number of lines after a match comes from this flag,
the number before it still from \flag{context}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // The number is parsed before line_context is called, because that call may already discard
    // passthru. With --passthru -A 3 the setting is first emptied and then holds only after = 3.
    line_context(a).after = n;
    return {};
  }
};

struct BeforeContext {
  static constexpr int index = 4;
  static constexpr std::string_view debug_name = "BeforeContext", long_name = "before-context";
  static constexpr char short_name = 'B';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show NUM lines before each match.";
  static constexpr std::string_view doc = R"(
Show \fINUM\fP lines before each match.
.sp
This overrides the \flag{passthru} flag and partially overrides the
\flag{context} flag: the number of lines before a match comes from this flag,
the number after it still from \flag{context}.
)";
  // Mirror image of AfterContext, for the lines above a match. Given twice, the last number
  // stands: -B 2 -B 5 leaves before = 5, and neither after nor both is changed.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    line_context(a).before = n;
    return {};
  }
};

struct BlockBuffered {
  static constexpr int index = 6;
  static constexpr std::string_view debug_name = "BlockBuffered", long_name = "block-buffered",
                                    negated_name = "no-block-buffered";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Force block buffering.";
  static constexpr std::string_view doc = R"(
Write output through a buffer that is only passed on when it is full, even
when standard output is a terminal. By default output is line buffered on a
terminal and block buffered otherwise. Block buffering is the faster of the
two.
.sp
This overrides the \flag{line-buffered} flag; either negation returns to the
default.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // One field with three states serves this flag and LineBuffered. Off means Auto, not "the
    // other kind of buffering", and it does not ask who set the field: --line-buffered
    // --no-block-buffered ends as Auto too.
    a.buffer = v.unwrap_switch() ? BufferSetting::Block : BufferSetting::Auto;
    return {};
  }
};

struct ByteOffset {
  static constexpr int index = 7;
  static constexpr std::string_view debug_name = "ByteOffset", long_name = "byte-offset",
                                    negated_name = "no-byte-offset";
  static constexpr char short_name = 'b';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print the byte offset for each matching line.";
  static constexpr std::string_view doc = R"(
Print the offset, in bytes counted from 0, of the start of each line printed
(or, with \flag{only-matching}, of each match) before it.
.sp
When the input is transcoded (see \flag{encoding}), the offsets refer to the
transcoded data, not to the original file.
)";
  // Notes only that offsets are wanted. Whether the offset printed is that of a line or of a match
  // depends on a.only_matching, which is read separately, so the two flags can come in any order.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.byte_offset = v.unwrap_switch();
    return {};
  }
};

// The choices array feeds the list of allowed values, while apply compares against its own
// literals. Both must be changed together when a value is added or renamed.
struct Color {
  static constexpr int index = 9;
  static constexpr std::string_view debug_name = "Color", long_name = "color";
  static constexpr std::string_view value_name = "WHEN";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view choices[] = {"never", "auto", "always", "ansi"};
  static constexpr std::string_view brief = "When to use color.";
  static constexpr std::string_view doc = R"(
Decide when to use colours and other text styles in the output:
.sp
.TP 12
\fBnever\fP
Colors will never be used.
.TP 12
\fBauto\fP
The default: colours are used when standard output is a terminal, unless the
environment variable \fBNO_COLOR\fP is set or \fBTERM\fP is \fBdumb\fP.
.TP 12
\fBalways\fP
Colors will always be used regardless of where output is sent.
.TP 12
\fBansi\fP
Like \fBalways\fP, and always with ANSI escape sequences.
.PP
Colours are configured with \flag{colors}. Hyperlinks (\flag{hyperlink-format})
are only written when colours are used.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // Comparison is exact, so "Always" with a capital is refused. Every accepted name overwrites
    // the field, including one that --pretty set earlier; a refused one leaves it alone and
    // returns an error that quotes the text.
    if (text == "never") a.color = ColorSetting::Never;
    else if (text == "auto") a.color = ColorSetting::Auto;
    else if (text == "always") a.color = ColorSetting::Always;
    else if (text == "ansi") a.color = ColorSetting::Ansi;
    else return std::unexpected(unrecognized_choice(text));
    return {};
  }
};

// Unlike the flags around it, this one collects its values instead of keeping the last. Its rules
// are stored in the order given, and that order carries meaning, since later rules override
// earlier ones.
struct Colors {
  static constexpr int index = 10;
  static constexpr std::string_view debug_name = "Colors", long_name = "colors";
  static constexpr std::string_view value_name = "COLOR_SPEC";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Configure color settings and styles.";
  static constexpr std::string_view doc = R"(
Set the colour or style of one kind of output. This flag may be given many
times; later rules override earlier ones.
.sp
A rule has the form \fITYPE\fP:\fIATTRIBUTE\fP:\fIVALUE\fP. \fITYPE\fP is one
of \fBpath\fP, \fBline\fP, \fBcolumn\fP, \fBmatch\fP or \fBhighlight\fP (the
non-matching parts of a matching line). \fIATTRIBUTE\fP is \fBfg\fP, \fBbg\fP
or \fBstyle\fP. The value of \fBfg\fP and \fBbg\fP is a colour: one of
\fBblack\fP, \fBblue\fP, \fBgreen\fP, \fBred\fP, \fBcyan\fP, \fBmagenta\fP,
\fByellow\fP and \fBwhite\fP, an ANSI 256-colour number such as
\fB0x10\fP or \fB16\fP, or an RGB triple such as \fB0,128,255\fP. The value of
\fBstyle\fP is one of \fBbold\fP, \fBnobold\fP, \fBintense\fP, \fBnointense\fP,
\fBunderline\fP, \fBnounderline\fP, \fBitalic\fP and \fBnoitalic\fP.
.sp
The rule \fITYPE\fP:none clears every colour and style of \fITYPE\fP, which
is the way to start afresh from the defaults. For example, plain blue
matches:
.sp
.EX
    vlk \-\-colors 'match:none' \-\-colors 'match:fg:blue' foo
.EE
.sp
The defaults are cyan paths, green line numbers and bold red matches.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    auto rule = quenn_printer::ColorSpecRule::parse(text);
    // The parser of the printer library has an error type of its own. Only its message is carried
    // over into base::Error, and the list of rules is left as it was when a rule is malformed.
    if (!rule) return std::unexpected(base::Error::msg(rule.error().message()));
    // Appending keeps the sequence intact. With 'match:none' and then 'match:fg:blue' the clearing
    // rule comes first and the blue one after it; sorting the list or dropping doubles would
    // change the resulting colours.
    a.colors.push_back(*rule);
    return {};
  }
};

struct Column {
  static constexpr int index = 11;
  static constexpr std::string_view debug_name = "Column", long_name = "column", negated_name = "no-column";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show column numbers.";
  static constexpr std::string_view doc = R"(
Show the column number, counted in bytes from 1, of the first match on each
printed line. With \flag{only-matching} or \flag{vimgrep}, the column of each
match is shown. \flag{vimgrep} turns this on unless this flag says otherwise.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Stores an explicit answer, on or off. As vimgrep turns columns on unless this flag says
    // otherwise, a stored false has to stay distinguishable from a flag that was not given.
    a.column = v.unwrap_switch();
    return {};
  }
};

// Sets a third number beside before and after, instead of writing those two. Otherwise -A 5 -C 2
// would lose the 5, while -C 2 -A 5 would keep it.
struct Context {
  static constexpr int index = 12;
  static constexpr std::string_view debug_name = "Context", long_name = "context";
  static constexpr char short_name = 'C';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show NUM lines before and after each match.";
  static constexpr std::string_view doc = R"(
Show \fINUM\fP lines before and after each match. This is the same as giving
\flag{before-context} and \flag{after-context} the same number, but either of
them given as well takes precedence for its side.
.sp
This overrides the \flag{passthru} flag.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // After -C 2 -A 5 the setting holds both = 2 and after = 5, and after -A 5 -C 2 it holds the
    // same. Choosing the number for each side is left to the reader of the setting.
    line_context(a).both = n;
    return {};
  }
};

// Accepts two shapes of input: the long name comes with a value, and the negated name comes as a
// bare switch. apply must find out which one it has before it unwraps anything.
struct ContextSeparator {
  static constexpr int index = 13;
  static constexpr std::string_view debug_name = "ContextSeparator", long_name = "context-separator",
                                    negated_name = "no-context-separator";
  static constexpr std::string_view value_name = "SEPARATOR";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Set the separator for contextual chunks.";
  static constexpr std::string_view doc = R"(
The line printed between groups of lines that are not next to each other when
context is shown (\flag{context}, \flag{before-context} and
\flag{after-context}). The default is \fB\-\-\fP.
.sp
Escape sequences such as \fB\\t\fP, \fB\\x7F\fP and \fB\\\\\fP are decoded,
so any bytes may be given. An empty separator still prints an empty line;
\flag-negate{context-separator} removes the line altogether.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Tested first because a switch carries no separator to decode. The only switch expected is
    // the negated one, as the positive form requires a value; the assertion states that rule.
    if (v.is_switch()) {
      VLK_ASSERT(!v.unwrap_switch(), "flag can only be disabled");
      // No separator at all is a different state from an empty one. Reset removes the line between
      // groups, whereas an empty value given to the flag is stored below and still yields an empty
      // line.
      a.context_separator.reset();
      return {};
    }
    VLK_FLAG_TRY(sep, flag_value_to_separator(v));
    // Reached only for a real value, so a separator given after --no-context-separator puts the
    // line back. The last use on the command line decides.
    a.context_separator = std::move(sep);
    return {};
  }
};

struct FieldContextSeparator {
  static constexpr int index = 21;
  static constexpr std::string_view debug_name = "FieldContextSeparator", long_name = "field-context-separator";
  static constexpr std::string_view value_name = "SEPARATOR";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Set the field context separator.";
  static constexpr std::string_view doc = R"(
The separator between the fields of a context line (the path, the line
number, the column and the byte offset, and the line itself). The default is
\fB\-\fP. Escape sequences are decoded as for \flag{context-separator}.
)";
  // The field is separate from a.field_match_separator, so changing the mark for context lines
  // leaves the one for matching lines alone. That difference is what lets a reader tell the two
  // kinds of line apart, as in "-" against ":".
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(sep, flag_value_to_separator(v));
    a.field_context_separator = std::move(sep);
    return {};
  }
};

struct FieldMatchSeparator {
  static constexpr int index = 22;
  static constexpr std::string_view debug_name = "FieldMatchSeparator", long_name = "field-match-separator";
  static constexpr std::string_view value_name = "SEPARATOR";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Set the field match separator.";
  static constexpr std::string_view doc = R"(
The separator between the fields of a matching line (the path, the line
number, the column and the byte offset, and the line itself). The default is
\fB:\fP. Escape sequences are decoded as for \flag{context-separator}.
)";
  // Uses the same decoding as the context flags, through flag_value_to_separator, and therefore
  // should change along with them. There is no length limit here, in contrast to PathSeparator,
  // which insists on one byte.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(sep, flag_value_to_separator(v));
    a.field_match_separator = std::move(sep);
    return {};
  }
};

struct Heading {
  static constexpr int index = 31;
  static constexpr std::string_view debug_name = "Heading", long_name = "heading", negated_name = "no-heading";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print matches grouped by each file.";
  static constexpr std::string_view doc = R"(
Print the path of a file once, above its matches, instead of at the start of
every matching line, and separate the files by an empty line. This is the
default when standard output is a terminal, except with \flag{vimgrep}.
)";
  // Writes the same field as Pretty. For example, --pretty --no-heading keeps the colours and line
  // numbers of Pretty but drops the heading, while in the reverse order the heading comes back.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.heading = v.unwrap_switch();
    return {};
  }
};

struct Help {
  static constexpr int index = 32;
  static constexpr std::string_view debug_name = "Help", long_name = "help";
  static constexpr char short_name = 'h';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show help output.";
  static constexpr std::string_view doc = R"(
Print the help text and exit. \fB\-h\fP prints a short summary of every flag;
\fB\-\-help\fP prints this longer form.
)";
  // Takes the record without a name, as nothing is written to it. The entry supplies the names and
  // text of the flag, so that help appears in its own listing.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs&) {
    // The parser handles -h and --help itself.
    require_on(v, "--help has no negation");
    return {};
  }
};

struct HostnameBin {
  static constexpr int index = 34;
  static constexpr std::string_view debug_name = "HostnameBin", long_name = "hostname-bin";
  static constexpr std::string_view value_name = "COMMAND";
  static constexpr HC category = HC::Output;
  // Tells completion that the value is a command, not a file or one of a fixed set of choices, so
  // this struct declares no choices.
  static constexpr CompletionKind completion = CompletionKind::Command;
  static constexpr std::string_view brief = "Run a program to get this system's hostname.";
  static constexpr std::string_view doc = R"(
A program that prints this system's host name, for the \fB{host}\fP variable
of \flag{hyperlink-format}. It is run once, without arguments, and its
output, trimmed of white space at both ends, is the host name. When the
program cannot be run, fails or prints nothing, the host name that the system
reports is used.
.sp
The program is only run when a hyperlink format is set. An empty value
removes an earlier one.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Reads the value directly instead of through flag_value_to_text, since it names a program and
    // is not text to be interpreted. Nothing is run or looked up here, so a wrong name is not
    // noticed while the flags are being applied.
    const std::string& path = v.unwrap_value();
    // An empty value cancels an earlier one: --hostname-bin=foo --hostname-bin= ends with no
    // program set. Without this case the empty name would itself be stored as a command to run.
    if (path.empty()) a.hostname_bin.reset(); else a.hostname_bin = path;
    return {};
  }
};

// The alias names in listing order, computed once.
std::span<const std::string_view> sorted_hyperlink_alias_names() {
  // A static local is initialised on the first call, and C++ guarantees that this happens once
  // even with several threads. The vector is const and lives until the program ends, so the
  // returned span stays valid. Its elements are views, not copies, so the characters of the alias
  // names must live as long as the list.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& alias : quenn_printer::sort_aliases_by_priority(quenn_printer::hyperlink_aliases()))
      out.push_back(alias.name);
    return out;
  }();
  return names;
}

// The list of formats comes from the printer library at run time. For that reason choices and
// description are functions here, where most neighbours have constants, and the help text always
// names the same formats that completion offers.
struct HyperlinkFormat {
  static constexpr int index = 35;
  static constexpr std::string_view debug_name = "HyperlinkFormat", long_name = "hyperlink-format";
  static constexpr std::string_view value_name = "FORMAT";
  static constexpr HC category = HC::Output;
  static std::span<const std::string_view> choices() { return sorted_hyperlink_alias_names(); }
  static constexpr std::string_view brief = "Set the format of hyperlinks.";
  static std::string_view description() {
    // Built once and kept in a static, because the function returns a view. A plain local string
    // would be destroyed on return and leave that view dangling.
    static const std::string text = [] {
      std::string s = R"(
Set the format of the terminal hyperlinks that velkin writes around file
paths, so that clicking a path opens the file. A format is a template or the
name of one of the built-in formats:
)";
      auto names = sorted_hyperlink_alias_names();
      // Writes each name in bold roff and puts the list into one sentence. The backslashes are
      // doubled here because these are ordinary literals, unlike the raw strings around them; both
      // end up as a single backslash in the text.
      for (std::size_t i = 0; i < names.size(); i++) {
        s += "\\fB";
        s += names[i];
        // The last name gets a full stop and the others a comma. With two names a and b, i = 0
        // gives 1 < 2 and a comma, and i = 1 gives 2 < 2, which is false, and ends the sentence.
        s += i + 1 < names.size() ? "\\fP, " : "\\fP.";
      }
      s += R"(
.sp
A template is a URL in which these variables are replaced: \fB{path}\fP
(required; the absolute path of the file, percent-encoded), \fB{line}\fP and
\fB{column}\fP (of the match, or 1), \fB{host}\fP (this system's host name,
see \flag{hostname-bin}) and \fB{wslprefix}\fP (empty on this platform). A
\fB{column}\fP needs a \fB{line}\fP, and the template must start with a URL
scheme such as \fBfile://\fP. Literal braces are written \fB{{\fP and
\fB}}\fP. For example:
.sp
.EX
    vlk \-\-hyperlink\-format 'vscode://file{path}:{line}:{column}' foo
.EE
.sp
Hyperlinks are only written when colours are used (see \flag{color}). The
format \fBnone\fP, or an empty value, turns them off, which is the default.
)";
      return s;
    }();
    return text;
  }
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    auto format = quenn_printer::HyperlinkTemplate::parse(text);
    // Wraps the parser's message with an explanation that the hyperlink format was at fault, since
    // the bare message would not say which flag it belongs to. The format set before is kept in
    // this case.
    if (!format) return std::unexpected(context_invalid_hyperlink_format(base::Error::msg(format.error().message())));
    // What is stored is the parsed template, not the text. Mistakes in a format are thus reported
    // while the flags are applied, not at the first path printed. Moving avoids a copy, and format
    // is not used again.
    a.hyperlink_format = std::move(*format);
    return {};
  }
};

struct IncludeZero {
  static constexpr int index = 40;
  static constexpr std::string_view debug_name = "IncludeZero", long_name = "include-zero",
                                    negated_name = "no-include-zero";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Include zero matches in summary output.";
  static constexpr std::string_view doc = R"(
With \flag{count} or \flag{count-matches}, also print the files that had no
match, with a count of 0.
)";
  // Sets a modifier and does not select a counting mode. Given without count or count-matches, the
  // value is stored all the same, and those flags may come before or after it.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.include_zero = v.unwrap_switch();
    return {};
  }
};

struct LineBuffered {
  static constexpr int index = 43;
  static constexpr std::string_view debug_name = "LineBuffered", long_name = "line-buffered",
                                    negated_name = "no-line-buffered";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Force line buffering.";
  static constexpr std::string_view doc = R"(
Pass output on line by line, even when standard output is not a terminal.
This is useful when the output goes to a program that should see each line as
soon as it is found, for example when following a growing file with
\fBtail \-f\fP.
.sp
This overrides the \flag{block-buffered} flag; either negation returns to the
default.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The counterpart of BlockBuffered on the same field. So --block-buffered --line-buffered ends
    // as Line, and a further --no-line-buffered goes to Auto, not back to Block.
    a.buffer = v.unwrap_switch() ? BufferSetting::Line : BufferSetting::Auto;
    return {};
  }
};

// On and off are two separate flags here, each with its own short name, -n and -N. They meet in
// a.line_number, where the last one applied stands: -n -N gives false and -N -n gives true.
struct LineNumber {
  static constexpr int index = 44;
  static constexpr std::string_view debug_name = "LineNumber", long_name = "line-number";
  static constexpr char short_name = 'n';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show line numbers.";
  static constexpr std::string_view doc = R"(
Show the line number, counted from 1, of each printed line. This is the
default when standard output is a terminal. \flag{no-line-number} turns line
numbers off.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The off form is a flag of its own, so this one accepts only the on state. Giving it a
    // negated name as well would claim the name no-line-number twice.
    require_on(v, "--line-number has no automatic negation");
    a.line_number = true;
    return {};
  }
};

struct LineNumberNo {
  static constexpr int index = 45;
  static constexpr std::string_view debug_name = "LineNumberNo", long_name = "no-line-number";
  static constexpr char short_name = 'N';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Suppress line numbers.";
  static constexpr std::string_view doc = R"(
Don't show line numbers, even when standard output is a terminal. This
overrides \flag{line-number}.
)";
  // On means "no line numbers" for this flag, so an on switch stores false. It also undoes the
  // line numbers of an earlier --pretty, without affecting its colours and heading.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--no-line-number has no automatic negation");
    a.line_number = false;
    return {};
  }
};

// The limit is counted in bytes, so a line with characters outside ASCII reaches it sooner than
// its number of characters suggests.
struct MaxColumns {
  static constexpr int index = 47;
  static constexpr std::string_view debug_name = "MaxColumns", long_name = "max-columns";
  static constexpr char short_name = 'M';
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Omit lines longer than this limit.";
  static constexpr std::string_view doc = R"(
Don't print lines longer than \fINUM\fP bytes; a message saying that the line
was omitted, with its number of matches, is printed instead. \fB0\fP means no
limit, which is the default. \flag{max-columns-preview} prints the start of
such lines instead.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // Zero is turned into "no limit" at this point, so that readers of the field need not treat it
    // specially. For example, -M 150 stores 150, and a later -M 0 clears it; storing the 0 would
    // describe a limit that every non-empty line exceeds.
    if (n == 0) a.max_columns.reset(); else a.max_columns = n;
    return {};
  }
};

struct MaxColumnsPreview {
  static constexpr int index = 48;
  static constexpr std::string_view debug_name = "MaxColumnsPreview", long_name = "max-columns-preview",
                                    negated_name = "no-max-columns-preview";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Show preview for lines exceeding the limit.";
  static constexpr std::string_view doc = R"(
For lines longer than the \flag{max-columns} limit, print the first
\fINUM\fP bytes of the line followed by a note on what was left out, instead
of omitting the line. This flag does nothing without \flag{max-columns}.
)";
  // Kept apart from the limit itself, so it can be given before or after max-columns and keeps its
  // value when the limit changes. Clearing the limit with -M 0 does not reset this switch.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.max_columns_preview = v.unwrap_switch();
    return {};
  }
};

// Uses the digit 0 as its short name, so -0 on the command line is this flag and not a number.
struct Null {
  static constexpr int index = 67;
  static constexpr std::string_view debug_name = "Null", long_name = "null";
  static constexpr char short_name = '0';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print a NUL byte after file paths.";
  static constexpr std::string_view doc = R"(
Print a \fBNUL\fP byte after every file path instead of the usual separator
or line end: after the paths of \flag{files}, \flag{files-with-matches} and
\flag{count}, and after headings and path prefixes. This lets other programs,
such as \fBxargs \-0\fP, read paths that contain new lines.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--null has no negation");
    // Only ever set to true; with no negated name, a use of this flag cannot be taken back by a
    // later one. The modes that print paths read it for themselves, so it does not have to follow
    // them.
    a.null = true;
    return {};
  }
};

struct OnlyMatching {
  static constexpr int index = 70;
  static constexpr std::string_view debug_name = "OnlyMatching", long_name = "only-matching";
  static constexpr char short_name = 'o';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print only matched parts of a line.";
  static constexpr std::string_view doc = R"(
Print only the matched parts of each matching line, each match on a line of
its own.
)";
  // Leaves a.mode alone and merely sets a marker. Other settings change their meaning with it,
  // among them count, column, byte-offset and trim, so those must be interpreted after all flags
  // have been applied.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--only-matching does not have a negation");
    a.only_matching = true;
    return {};
  }
};

// Stores a single byte, not a string. The value passes through two steps, decoding and then a
// length check, and the order matters because an escape is longer than the byte it stands for.
struct PathSeparator {
  static constexpr int index = 71;
  static constexpr std::string_view debug_name = "PathSeparator", long_name = "path-separator";
  static constexpr std::string_view value_name = "SEPARATOR";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Set the path separator for printing paths.";
  static constexpr std::string_view doc = R"(
Print paths with the given byte in place of the directory separator
\fB/\fP. The separator must be exactly one byte after escape sequences such
as \fB\\x2F\fP are decoded; an empty value restores the default.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // Decoding comes before the size is checked. The text \x2F has four characters but decodes to
    // one byte, so it is accepted; measured before decoding it would be refused.
    std::string bytes = quenn_cli::unescape(text);
    // Empty means "use the default", so an earlier separator is removed instead of paths being
    // printed without any separator.
    if (bytes.empty()) {
      a.path_separator.reset();
    } else if (bytes.size() == 1) {
      a.path_separator = bytes[0];
    } else {
      // The length counts decoded bytes, while the text is shown as the user typed it. Thus
      // \x2F\x2F is reported as 2 bytes although eight characters appear. A single character such
      // as é, which is two bytes in UTF-8, is refused as well.
      return std::unexpected(base::Error::msg(base::str_cat(
          "A path separator must be exactly one byte, but the given separator is ", bytes.size(),
          " bytes: ", text, "\nIn some shells on Windows '/' is automatically expanded. Use '//' instead.")));
    }
    return {};
  }
};

struct Passthru {
  static constexpr int index = 72;
  static constexpr std::string_view debug_name = "Passthru", long_name = "passthru";
  // A second spelling for the same flag. It leads to the same apply, so whatever holds for
  // passthru holds for the alias.
  static constexpr std::string_view aliases[] = {"passthrough"};
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print both matching and non-matching lines.";
  static constexpr std::string_view doc = R"(
Print every line of the input, matching or not, with the matches highlighted
as usual. Non-matching lines are printed as context lines.
.sp
This is like a context as large as the input. Note that with
\flag{only-matching} nothing but the matches is printed, and that
\flag{invert-match} swaps which lines count as matching.
.sp
This overrides the \flag{context}, \flag{after-context} and
\flag{before-context} flags.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--passthru has no negation");
    // The setting is emptied first and then marked; the other way round, the mark would be wiped
    // out. Emptying drops line counts given earlier, so -A 3 --passthru keeps no 3. A count given
    // afterwards switches passthru off again through line_context.
    a.context = ContextSetting{};
    a.context.passthru = true;
    return {};
  }
};

// Has no setting of its own. It writes the fields of three other flags, so once it has been
// applied nothing in the record shows that it was used.
struct Pretty {
  static constexpr int index = 77;
  static constexpr std::string_view debug_name = "Pretty", long_name = "pretty";
  static constexpr char short_name = 'p';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Alias for colors, headings and line numbers.";
  static constexpr std::string_view doc = R"(
A shortcut for \fB\-\-color=always \-\-heading \-\-line\-number\fP, useful to
keep the look of terminal output when piping it into a pager such as
\fBless \-R\fP. Later flags may still override any of the three.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--pretty has no negation");
    // All three fields are overwritten at the place where the flag stands. So --pretty
    // --color=never keeps heading and line numbers without colour, whereas --color=never --pretty
    // ends with colours always on.
    a.color = ColorSetting::Always;
    a.heading = true;
    a.line_number = true;
    return {};
  }
};

struct Quiet {
  static constexpr int index = 78;
  static constexpr std::string_view debug_name = "Quiet", long_name = "quiet";
  static constexpr char short_name = 'q';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Do not print anything to stdout.";
  static constexpr std::string_view doc = R"(
Print nothing on standard output, and stop at the first match: the exit
status alone tells whether something matched. With
\flag{files-without-match}, the search stops at the first file without a
match instead.
.sp
With \flag{stats} the search goes on to the end, so that the statistics are
complete.
)";
  // Silences the output without altering the mode, which is still needed: with files-without-match
  // it decides which event ends the search early. a.stats is likewise read elsewhere, so the order
  // of these flags is free.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--quiet has no negation");
    a.quiet = true;
    return {};
  }
};

struct Replace {
  static constexpr int index = 80;
  static constexpr std::string_view debug_name = "Replace", long_name = "replace";
  static constexpr char short_name = 'r';
  static constexpr std::string_view value_name = "REPLACEMENT";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Replace matches with the given text.";
  static constexpr std::string_view doc = R"(
Print every match with the given text in its place. Files are never changed;
only the output is.
.sp
Capture groups of the pattern may be referenced: \fB$1\fP or \fB${1}\fP for a
group by number (\fB$0\fP is the whole match) and \fB$name\fP or
\fB${name}\fP for a named group. Use \fB$$\fP for a literal \fB$\fP. The
braces are needed when the reference is followed by a character that could
continue a name:
.sp
.EX
    vlk 'fast\\s+(\\w+)' \-r 'fast\-${1}s'
.EE
.sp
An empty value replaces every match with nothing. Escape sequences are not
decoded here.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // Copies the text into a string of its own, so that the setting does not depend on the
    // lifetime of the flag value. An empty text is stored like any other, as it means that matches
    // are replaced with nothing, not that the flag is cancelled.
    a.replace = std::string(text);
    return {};
  }
};

// One list for both sorting flags, so that their choices cannot drift apart. apply_sort compares
// against its own literals, and a new name has to be added there too. The array has static
// storage, so the spans returned by choices stay valid.
constexpr std::string_view kSortChoices[] = {"none", "path", "modified", "accessed", "created"};

struct Sort {
  static constexpr int index = 83;
  static constexpr std::string_view debug_name = "Sort", long_name = "sort";
  static constexpr std::string_view value_name = "SORTBY";
  static constexpr HC category = HC::Output;
  static constexpr std::span<const std::string_view> choices() { return kSortChoices; }
  static constexpr std::string_view brief = "Sort results in ascending order.";
  static constexpr std::string_view doc = R"(
Sort the results in ascending order. Sorting makes the search run on one
thread. The choices are:
.sp
.TP 12
\fBnone\fP
No sorting (the default): results come in whatever order the threads find
them.
.TP 12
\fBpath\fP
By file path, byte by byte.
.TP 12
\fBmodified\fP
By the time of last modification.
.TP 12
\fBaccessed\fP
By the time of last access.
.TP 12
\fBcreated\fP
By the time of creation.
.PP
Sorting by a time fails where the system does not record that time. This
overrides \flag{sortr}.
)";
  // False stands for "not reversed". Both sorting flags write the one field a.sort, so the last
  // one applied replaces the other's key as well as its direction.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) { return apply_sort(v, a, false); }
};

struct Sortr {
  static constexpr int index = 84;
  static constexpr std::string_view debug_name = "Sortr", long_name = "sortr";
  static constexpr std::string_view value_name = "SORTBY";
  static constexpr HC category = HC::Output;
  static constexpr std::span<const std::string_view> choices() { return kSortChoices; }
  static constexpr std::string_view brief = "Sort results in descending order.";
  static constexpr std::string_view doc = R"(
Sort the results in descending order, with the same choices as \flag{sort}:
\fBnone\fP, \fBpath\fP, \fBmodified\fP, \fBaccessed\fP and \fBcreated\fP.
Sorting makes the search run on one thread. This overrides \flag{sort}.
)";
  // Passing true makes the order descending. The exception is "none", where the direction is
  // dropped: --sort path --sortr none leaves no sorting at all.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) { return apply_sort(v, a, true); }
};

struct Trim {
  static constexpr int index = 90;
  static constexpr std::string_view debug_name = "Trim", long_name = "trim", negated_name = "no-trim";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Trim prefix whitespace from matches.";
  static constexpr std::string_view doc = R"(
Remove the ASCII white space at the start of every printed line (or, with
\flag{only-matching}, of every match).
)";
  // Independent of only-matching in what it stores, although the help text gives trimming a
  // different object with that flag: the whole line in one case, each match in the other.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.trim = v.unwrap_switch();
    return {};
  }
};

// Stands for a group of settings, like Pretty, but works differently: Pretty writes its three
// fields at once, while this flag leaves only a marker for later.
struct Vimgrep {
  static constexpr int index = 98;
  static constexpr std::string_view debug_name = "Vimgrep", long_name = "vimgrep";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print results in a vim compatible format.";
  static constexpr std::string_view doc = R"(
Print one line per match, as \fIPATH\fP:\fILINE\fP:\fICOLUMN\fP:\fITEXT\fP,
which editors can read as a list of locations. A line with several matches is
printed once for each. This turns on \flag{column}, \flag{line-number} and
\flag{with-filename} and turns off \flag{heading}, unless those flags are
given too.
.sp
Note that a line with many matches is printed many times, which can make the
output large.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--vimgrep has no negation");
    // a.column, a.line_number, a.with_filename and a.heading are deliberately left alone here.
    // Writing them would overwrite an explicit choice made earlier: with --no-column --vimgrep the
    // record still says no column, and the marker has to yield to that when the settings are
    // worked out.
    a.vimgrep = true;
    return {};
  }
};

// Forms a pair with WithFilenameNo on the field a.with_filename. If neither is used, the default
// depends on what is searched, which is not known while flags are being applied.
struct WithFilename {
  static constexpr int index = 99;
  static constexpr std::string_view debug_name = "WithFilename", long_name = "with-filename";
  static constexpr char short_name = 'H';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Print the file path with each matching line.";
  static constexpr std::string_view doc = R"(
Show the path of the file with every matching line (or above its matches,
with \flag{heading}). This is the default unless exactly one file or standard
input is searched. \flag{no-filename} turns it off.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--with-filename has no defined negation");
    a.with_filename = true;
    return {};
  }
};

struct WithFilenameNo {
  static constexpr int index = 100;
  static constexpr std::string_view debug_name = "WithFilenameNo", long_name = "no-filename";
  static constexpr char short_name = 'I';
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "Never print the path with each matching line.";
  static constexpr std::string_view doc = R"(
Never show the path of the file with matching lines, even when several files
are searched. This overrides \flag{with-filename}.
)";
  // An on switch stores false, as the flag is named for what it removes. After -H -I the path is
  // hidden, and after -I -H it is shown, because the later write stands.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--no-filename has no defined negation");
    a.with_filename = false;
    return {};
  }
};

// An older spelling that shares a.sort with Sort and Sortr instead of having a field of its own,
// so the code that sorts has one setting to look at.
struct SortFiles {
  static constexpr int index = 104;
  static constexpr std::string_view debug_name = "SortFiles", long_name = "sort-files",
                                    negated_name = "no-sort-files";
  static constexpr HC category = HC::Output;
  static constexpr std::string_view brief = "(DEPRECATED) Sort results by file path.";
  static constexpr std::string_view doc = R"(
DEPRECATED. Use \fB\-\-sort=path\fP (see \flag{sort}) instead.
.sp
Sort the results by file path. This makes the search run on one thread.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // Stores exactly what --sort=path stores: not reversed, key Path. It therefore also replaces
    // an earlier --sortr, direction included.
    if (v.unwrap_switch()) a.sort = SortSetting{false, SortKey::Path};
    else a.sort.reset();
    return {};
  }
};

}  // namespace

// As the structs are local to this source file, a flag without a put call here could not be
// reached from anywhere else. Flags that form pairs, such as LineNumber and LineNumberNo or Sort
// and Sortr, are separate entries, and each needs its own call.
void add_output_flags(FlagSlots& t) {
  put<AfterContext>(t); put<BeforeContext>(t); put<BlockBuffered>(t); put<ByteOffset>(t); put<Color>(t);
  put<Colors>(t); put<Column>(t); put<Context>(t); put<ContextSeparator>(t); put<FieldContextSeparator>(t);
  put<FieldMatchSeparator>(t); put<Heading>(t); put<Help>(t); put<HostnameBin>(t); put<HyperlinkFormat>(t);
  put<IncludeZero>(t); put<LineBuffered>(t); put<LineNumber>(t); put<LineNumberNo>(t); put<MaxColumns>(t);
  put<MaxColumnsPreview>(t); put<Null>(t); put<OnlyMatching>(t); put<PathSeparator>(t); put<Passthru>(t);
  put<Pretty>(t); put<Quiet>(t); put<Replace>(t); put<Sort>(t); put<Sortr>(t); put<Trim>(t);
  put<Vimgrep>(t); put<WithFilename>(t); put<WithFilenameNo>(t); put<SortFiles>(t);
}

}  // namespace vlk::flags
