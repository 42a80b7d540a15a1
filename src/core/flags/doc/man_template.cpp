// The fixed text of the man page.
#include "core/flags/doc/man.h"

namespace vlk::flags {

// Supplies the roff source of the manual page as one constant string, with marks left for the
// parts that vary. The view points into a string literal, so it stays valid for the life of the
// process, and a caller must copy the text before filling it in. "!!VERSION!!" stands in two
// places, the .TH line and the VERSION section, so a substitution has to replace both. The
// category marks each stand alone on a line under their .SS heading, so what replaces them must
// itself be roff. The closing "!!" keeps "!!output!!" from matching inside "!!output-modes!!".
std::string_view man_page_template() {
  // The raw literal passes backslashes to roff untouched: "\\d" here prints as \d, "\-" as a plain
  // minus. The text starts right after the opening parenthesis so that .TH is the first line, as
  // man macros expect. A dot or apostrophe in column one starts a request, so example lines such
  // as ".  any character" depend on their indent. A lone "." spaces the source without output,
  // whereas an empty line prints as one, as between the groups of the configuration example. .PP
  // after an .IP list returns to the normal margin. The text must not contain the closing
  // delimiter, a parenthesis followed by TXT and a quote.
  return R"TXT(.TH VLK 1 2025-10-15 "!!VERSION!!" "User Commands"
.
.
.SH NAME
vlk \- recursively search the current directory for lines matching a pattern
.
.
.SH SYNOPSIS
.\" The blank lines between the forms keep them on separate output lines.
\fBvlk\fP [\fIOPTIONS\fP] \fIPATTERN\fP [\fIPATH\fP...]
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-e\fP \fIPATTERN\fP... [\fIPATH\fP...]
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-f\fP \fIPATTERNFILE\fP... [\fIPATH\fP...]
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-\-files\fP [\fIPATH\fP...]
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-\-type\-list\fP
.sp
\fIcommand\fP | \fBvlk\fP [\fIOPTIONS\fP] \fIPATTERN\fP
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-\-help\fP
.sp
\fBvlk\fP [\fIOPTIONS\fP] \fB\-\-version\fP
.
.
.SH DESCRIPTION
velkin (\fBvlk\fP) searches files for lines that match a regular expression
and prints each matching line, by default with its file path and line number.
Without a \fIPATH\fP it searches the current directory recursively, unless its
standard input is a pipe or a file, in which case it searches standard input.
.sp
By default velkin respects the ignore rules of \fB.gitignore\fP, \fB.ignore\fP
and \fB.vlkignore\fP files, skips hidden files and directories, and skips files
that look binary. All three kinds of filtering can be turned off, one at a
time with the flags below or all at once with \fB\-uuu\fP. The section
\fBAUTOMATIC FILTERING\fP explains the rules.
.sp
Directories are searched in parallel on several threads; the output of each
file is printed as a whole, so the lines of different files never mix. When
the order of the output matters, \fB\-\-sort path\fP gives a stable order at
the cost of searching on one thread.
.sp
Flags can be given in any order, also after the pattern and paths; a later
flag overrides an earlier one where both set the same thing. Default flags can
be kept in a configuration file (see \fBCONFIGURATION FILES\fP).
.sp
Tip: \fB\-h\fP prints a short list of all flags and \fB\-\-help\fP this
documentation as plain text.
.
.
.SH REGEX SYNTAX
velkin uses its own regular expression engine by default. Its syntax is the
common Perl-like one, without look-around and backreferences, so that every
search runs in time linear in the size of the input: no pattern can make a
search hang. The most important parts are:
.sp
.EX
    .          any character except a line terminator
    [abc]      one of a, b or c; [^abc] any other character
    [a\-z]      a range; classes nest and combine with && (intersection),
               \-\- (difference) and ~~ (symmetric difference)
    [[:alpha:]]
               an ASCII class (alnum, alpha, digit, space, word, ...)
    \\d \\s \\w   a digit, white space, a word character (Unicode aware);
               \\D \\S \\W their negations
    \\pL \\p{Greek} \\p{gc=Lu}
               Unicode general categories, scripts and properties;
               \\PL and \\P{...} their negations
    x* x+ x?   zero or more, one or more, zero or one x (greedy);
               x*? x+? x?? the lazy forms
    x{n} x{n,} x{n,m}
               exactly n, at least n, between n and m repetitions
    xy  x|y    concatenation, alternation
    (x) (?P<name>x) (?<name>x) (?:x)
               capturing, named and non-capturing groups
    ^ $        start and end of a line
    \\A \\z      start and end of the input; with \-U that is the
               whole file, while ^ and $ still match at every line
    \\b \\B      a word boundary, not a word boundary;
               \\b{start} \\b{end} \\< \\> the start or end of a word
    \\x7F \\x{10FFFF} \\t \\n \\r
               escapes for bytes, code points and control characters
    (?i) (?m) (?s) (?x) (?U) (?u) (?R)
               flags: case insensitive, multi-line, dot matches line
               terminators, verbose, swap greed, Unicode, CRLF mode;
               (?i:x) sets them for a group, (?\-i) clears them
.EE
.sp
Matching is Unicode aware by default: \fB\\w\fP, \fB\\d\fP, \fB\\s\fP,
\fB\\b\fP and case insensitive matching follow Unicode, and \fB.\fP matches one
encoded code point. \fB\-\-no\-unicode\fP (or \fB(?\-u)\fP inside the pattern)
makes them ASCII only and lets the pattern match arbitrary bytes. Unless
\fB\-\-multiline\fP is given, a pattern never matches a line terminator, and
\fB\\n\fP in a pattern is an error.
.sp
With \fB\-P\fP/\fB\-\-pcre2\fP velkin uses the PCRE2 library instead, which
adds look-ahead and look-behind (\fB(?=x)\fP, \fB(?!x)\fP, \fB(?<=x)\fP,
\fB(?<!x)\fP), backreferences (\fB\\1\fP, \fB\\k<name>\fP), atomic groups and
possessive repetitions, recursion and the other features described in
\fBpcre2syntax\fP(3) and \fBpcre2pattern\fP(3). PCRE2 patterns can take
exponential time on some inputs; velkin uses the PCRE2 JIT compiler when it is
available. \fB\-\-engine auto\fP uses PCRE2 only for patterns that need it.
.sp
In both engines a pattern is matched against each line separately unless
\fB\-U\fP/\fB\-\-multiline\fP is given. \fB\-F\fP/\fB\-\-fixed\-strings\fP
treats every pattern as a literal string, and several patterns (given with
\fB\-e\fP or read with \fB\-f\fP) match when any of them matches.
.
.
.SH POSITIONAL ARGUMENTS
.TP 12
\fIPATTERN\fP
A regular expression used for searching. To match a pattern beginning with a
dash, use the \fB\-e\fP/\fB\-\-regexp\fP option, or put \fB\-\-\fP before the
pattern to end the flags.
.TP 12
\fIPATH\fP
A file or directory to search. Directories are searched recursively. File
paths given on the command line are always searched, overriding glob and
ignore rules. A path of \fB\-\fP names standard input.
.
.
.SH OPTIONS
This section documents all flags that velkin accepts. Flags are grouped into
categories below.
.sp
A flag that takes a value accepts it in the next argument or attached with an
equals sign (\fB\-\-max\-count=5\fP); a short flag also takes it attached
(\fB\-m5\fP), and several short switches can be combined (\fB\-inw\fP).
.sp
Many flags that can be turned on can also be turned off again with a negated
form, such as \fB\-\-no\-heading\fP for \fB\-\-heading\fP. This is useful to
override a default from a configuration file. Flags whose negation is written
without the "no" (for example \fB\-\-ignore\fP for \fB\-\-no\-ignore\fP) say
so in their description.
.
.SS INPUT OPTIONS
!!input!!
.
.SS SEARCH OPTIONS
!!search!!
.
.SS FILTER OPTIONS
!!filter!!
.
.SS OUTPUT OPTIONS
!!output!!
.
.SS OUTPUT MODES
!!output-modes!!
.
.SS LOGGING OPTIONS
!!logging!!
.
.SS OTHER BEHAVIORS
!!other-behaviors!!
.
.
.SH EXIT STATUS
.IP \(bu 3n
\fB0\fP: at least one match was found (with \fB\-\-files\fP: at least one file
was listed) and no error occurred. With \fB\-q\fP/\fB\-\-quiet\fP a match gives
status 0 even when errors occurred.
.IP \(bu 3n
\fB1\fP: no match was found, and no error occurred.
.IP \(bu 3n
\fB2\fP: an error occurred, such as an unknown flag, an invalid pattern or a
file that could not be read (unless \fB\-q\fP is given and a match was found).
Errors about a single file are reported and the search goes on, so this status
can come with output.
.PP
The help, version and generate modes exit with status 0. A closed pipe on
standard output (for example after \fBhead\fP(1) has read enough) ends velkin
quietly, also with status 0.
.
.
.SH AUTOMATIC FILTERING
When searching a directory, velkin decides for every entry whether to search
it. This filtering is on by default and is the reason why a search of a
source tree usually finds only what is interesting. These are the rules, in
the order they are applied:
.IP 1. 3n
Ignore files. Entries matched by the rules of \fB.gitignore\fP files,
\fB.git/info/exclude\fP and the global excludes file of git
(\fBcore.excludesFile\fP, by default \fB$XDG_CONFIG_HOME/git/ignore\fP) are
skipped. These git rules apply only inside a git repository, unless
\fB\-\-no\-require\-git\fP is given. The rules of \fB.ignore\fP and
\fB.vlkignore\fP files apply everywhere and take precedence over the git files;
a \fB.vlkignore\fP takes precedence over an \fB.ignore\fP in the same
directory. Files in parent directories of the starting paths are read too.
Ignore files use the glob syntax of \fBgitignore\fP(5): a rule starting with
\fB!\fP whitelists what an earlier rule ignored.
.IP 2. 3n
Hidden files. Files and directories whose names begin with a dot are skipped,
unless \fB\-./\-\-hidden\fP is given or a whitelist rule of an ignore file
names them.
.IP 3. 3n
Binary files. A file containing a NUL byte is considered binary. When such a
file is found while searching a directory, the search of that file stops. A
file named on the command line is searched, but the matching lines are not
printed: velkin prints a warning that the file matched instead. With
\fB\-a\fP/\fB\-\-text\fP binary files are searched as text.
.IP 4. 3n
File types and globs. With \fB\-t\fP/\fB\-\-type\fP, \fB\-T\fP/\fB\-\-type\-not\fP
and \fB\-g\fP/\fB\-\-glob\fP the search is limited further. Globs given on the
command line override ignore files.
.PP
Two more rules are always applied: symbolic links are not followed unless
\fB\-L\fP/\fB\-\-follow\fP is given, and files whose names are given with
\fB\-\-ignore\-file\fP are read as additional ignore files.
.sp
The flag \fB\-u\fP/\fB\-\-unrestricted\fP reduces the filtering step by step:
.IP \(bu 3n
\fB\-u\fP stops using ignore files, like \fB\-\-no\-ignore\fP.
.IP \(bu 3n
\fB\-uu\fP also searches hidden files, like \fB\-\-hidden\fP.
.IP \(bu 3n
\fB\-uuu\fP also searches binary files, like \fB\-\-binary\fP.
.PP
\fB\-\-files\fP prints the files that would be searched without searching
them, and \fB\-\-debug\fP shows why a file was skipped.
.
.
.SH CONFIGURATION FILES
velkin reads default flags from a configuration file when the environment
variable \fBVELKIN_CONFIG_PATH\fP names one. There is no default location:
without the variable (or when it is empty) no file is read. The flags of the
file are used as if they stood on the command line before all other
arguments, so a flag on the command line overrides one from the file.
\fB\-\-no\-config\fP turns the file off for one run.
.sp
The file holds one argument per line. White space at both ends of a line is
removed; empty lines and lines starting with \fB#\fP are ignored. There is no
quoting: a flag and its value are written on two lines, or joined with an
equals sign. For example:
.sp
.EX
    # Do not print lines longer than this, show a preview instead.
    \-\-max\-columns=150
    \-\-max\-columns\-preview

    # Add my own file type.
    \-\-type\-add
    web:*.{html,css,js}

    # Search hidden files, but never in .git.
    \-\-hidden
    \-\-glob=!.git/*

    # Use smart case by default.
    \-\-smart\-case
.EE
.sp
A configuration line can be undone on the command line with the flag's
negation, for example \fB\-\-no\-hidden\fP. To see which arguments were read,
use \fB\-\-debug\fP:
.sp
.EX
    $ VELKIN_CONFIG_PATH=~/.vlkrc vlk \-\-debug foo
.EE
.sp
A file that cannot be read is reported and otherwise ignored; a line that is
not valid UTF\-8 is reported and skipped. The help and version flags never
read the file.
.
.
.SH SHELL COMPLETION
velkin generates completion scripts for several shells with
\fB\-\-generate\fP. Each script completes flags and their values (file types,
encodings, choices and file names). The zsh and fish scripts offer a negated
flag such as \fB\-\-no\-hidden\fP only when the flag it undoes was given
before. The bash script offers one list in every place: every flag with every
\fB\-\-no\-\fP form, and the placeholders \fB<PATTERN>\fP and
\fB<PATH>...\fP as words.
.sp
Bash: save the output in the completion directory, for example
.sp
.EX
    $ vlk \-\-generate complete\-bash > ~/.local/share/bash\-completion/completions/vlk
.EE
.sp
Zsh: save it as \fB_vlk\fP in a directory of \fB$fpath\fP:
.sp
.EX
    $ vlk \-\-generate complete\-zsh > ~/.zsh\-complete/_vlk
.EE
.sp
and add \fBfpath=(~/.zsh\-complete $fpath)\fP before \fBcompinit\fP in
\fB~/.zshrc\fP.
.sp
Fish:
.sp
.EX
    $ vlk \-\-generate complete\-fish > ~/.config/fish/completions/vlk.fish
.EE
.sp
PowerShell: add the output to the profile:
.sp
.EX
    > vlk \-\-generate complete\-powershell >> $PROFILE
.EE
.sp
The man page itself is generated the same way:
.sp
.EX
    $ vlk \-\-generate man | man \-l \-
.EE
.
.
.SH CAVEATS
velkin may use a lot of memory when a single line is very long, or when
\fB\-U\fP/\fB\-\-multiline\fP is used and a file cannot be memory mapped,
since then the whole file is read into memory. Searching files that are
changed or truncated while they are memory mapped can fail; use
\fB\-\-no\-mmap\fP where this happens.
.sp
velkin does not search inside archives, and it decompresses files (with
\fB\-z\fP) only through the external programs found on \fBPATH\fP.
.sp
File paths that are not valid UTF\-8 are printed as they are, and matches
against them by globs work on their bytes.
.sp
When standard input is a pipe or a file and no path is given, velkin searches
standard input instead of the current directory. Scripts that run velkin with
standard input attached to something else should pass \fB./\fP explicitly.
.
.
.SH VERSION
!!VERSION!!
.
.
.SH HOMEPAGE
https://vlk.example.org/
.sp
Please report bugs and feature requests on the issue tracker of the project.
.
.
.SH AUTHORS
The vlk developers.
)TXT";
}

}  // namespace vlk::flags
