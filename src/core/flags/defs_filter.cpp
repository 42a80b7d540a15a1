// The flags of the category "filter": which files and directories are searched.
#include "core/flags/flag_def.h"

namespace vlk::flags {

namespace {

using HC = HelpCategory;

// The five ignore switches that --no-ignore and the first --unrestricted share.
void set_no_ignore(LowLevelArgs& a, bool on) {
  // Passing false clears all five, including one that was set by its own flag before.
  // no_ignore_files is left out on purpose of the rule that --ignore-file arguments survive
  // --no-ignore; adding it here would also change what -u does.
  a.no_ignore_dot = on;
  a.no_ignore_exclude = on;
  a.no_ignore_global = on;
  a.no_ignore_parent = on;
  a.no_ignore_vcs = on;
}

// The field a.binary is shared with --text and the third --unrestricted, and the last writer wins.
// One three-way setting instead of two booleans means that searching binary files and treating
// them as text can't both be on.
struct Binary {
  static constexpr int index = 5;
  static constexpr std::string_view debug_name = "Binary", long_name = "binary", negated_name = "no-binary";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Search binary files.";
  // The raw literal starts with the newline after its opening parenthesis and ends at the first
  // closing parenthesis followed by a double quote, so the text can't contain that pair.
  // Backslashes reach the reader of the text unchanged. \flag{...} names another flag by its
  // long_name, so renaming a flag means changing these references in other flags' texts as well.
  static constexpr std::string_view doc = R"(
Search files that look binary instead of skipping them.
.sp
By default, the search of a file found while walking a directory stops at
the first \fBNUL\fP byte, so such files are effectively skipped. With this
flag they are searched like files named on the command line: a \fBNUL\fP byte
is read as a line terminator, and once binary data was seen, the next match
is reported by a notice that the binary file matches instead of by its
line, so that binary data does not reach the terminal.
.sp
Files named on the command line, and standard input, are always searched this
way, with or without this flag.
.sp
To search binary data as if it were text, with no detection at all, use
\flag{text}. This flag overrides \flag{text}.
)";
  // Switching off returns to Auto rather than to the value before, so "--text --no-binary" ends in
  // Auto and also undoes the --text.
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.binary = v.unwrap_switch() ? BinarySetting::SearchBinary : BinarySetting::Auto;
    return {};
  }
};

// A plain switch: the last of --follow and --no-follow decides, which lets the command line undo a
// --follow from the configuration file.
struct Follow {
  static constexpr int index = 27;
  static constexpr std::string_view debug_name = "Follow", long_name = "follow", negated_name = "no-follow";
  static constexpr char short_name = 'L';
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Follow symbolic links.";
  static constexpr std::string_view doc = R"(
Follow symbolic links while walking directories. Links that form a loop are
reported as errors, and broken links are reported too.
.sp
By default symbolic links found while walking are not followed; a link named
on the command line is always followed.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.follow = v.unwrap_switch();
    return {};
  }
};

// Each use adds one entry and none replaces an earlier one, so the list holds the globs in the
// order given, which the rule that the last match wins depends on. There is no negated name: a
// glob from the configuration file can be countered by a later glob but not removed.
struct Glob {
  static constexpr int index = 29;
  static constexpr std::string_view debug_name = "Glob", long_name = "glob";
  static constexpr char short_name = 'g';
  static constexpr std::string_view value_name = "GLOB";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Include or exclude file paths.";
  static constexpr std::string_view doc = R"(
Include or exclude files and directories whose paths match the given glob.
Globs use the syntax of \fB.gitignore\fP files. A glob that starts with
\fB!\fP excludes what it matches; any other glob includes it, and once some
including glob is given, files that match none of them are not searched.
This flag may be given any number of times; when several globs match a path,
the one given last wins.
.sp
Globs given with this flag take precedence over all ignore rules. Precede a
\fB!\fP with a backslash to match a literal \fB!\fP at the start of a glob.
.sp
For example, to search only Rust sources except those under \fBtests\fP:
.sp
.EX
    vlk \-g '*.rs' \-g '!tests/**' foo
.EE
.sp
Globs are matched case sensitively unless \flag{glob-case-insensitive} is
given; \flag{iglob} adds a case insensitive glob.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The conversion comes first, so a value that can't be taken as text ends in an error with the
    // list unchanged. The leading "!" is not interpreted here but stored as part of the glob.
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    a.globs.push_back(std::string(text));
    return {};
  }
};

// The switch is kept beside the globs instead of being applied to them as they arrive, which is
// why its position doesn't matter: "-g a --glob-case-insensitive -g b" leaves globs [a, b] and the
// switch on, the same record as with the switch in front.
struct GlobCaseInsensitive {
  static constexpr int index = 30;
  static constexpr std::string_view debug_name = "GlobCaseInsensitive", long_name = "glob-case-insensitive",
                                    negated_name = "no-glob-case-insensitive";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Process all glob patterns case insensitively.";
  static constexpr std::string_view doc = R"(
Match every glob given with \flag{glob} case insensitively, as if each had
been given with \flag{iglob}. Where this flag stands among the globs does not
matter.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.glob_case_insensitive = v.unwrap_switch();
    return {};
  }
};

// The second --unrestricted writes the same field, so "-uu --no-hidden" ends with hidden files
// skipped while the ignore switches set by the first -u stay on.
struct Hidden {
  static constexpr int index = 33;
  static constexpr std::string_view debug_name = "Hidden", long_name = "hidden", negated_name = "no-hidden";
  static constexpr char short_name = '.';
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Search hidden files and directories.";
  static constexpr std::string_view doc = R"(
Search hidden files and directories. By default they are skipped. A file or
directory is hidden when its name starts with a dot.
.sp
Hidden files and directories are still subject to the ignore rules, and a
hidden path named on the command line is always searched.
.sp
This flag can also be turned on with \flag{unrestricted} given twice.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.hidden = v.unwrap_switch();
    return {};
  }
};

// The entries go to iglobs and not to globs, so the list an entry stands in tells that its case is
// ignored whatever --glob-case-insensitive says. Order is kept within each list.
struct IGlob {
  static constexpr int index = 36;
  static constexpr std::string_view debug_name = "IGlob", long_name = "iglob";
  static constexpr std::string_view value_name = "GLOB";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Include/exclude paths case insensitively.";
  static constexpr std::string_view doc = R"(
Include or exclude files and directories whose paths match the given glob,
ignoring case. Apart from the case, this works exactly like \flag{glob}, and
the globs of both flags form one list.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    a.iglobs.push_back(std::string(text));
    return {};
  }
};

// Files are collected here and not opened, so a missing one isn't noticed by apply. The order of
// the entries must be kept, because later files take precedence over earlier ones.
struct IgnoreFile {
  static constexpr int index = 38;
  static constexpr std::string_view debug_name = "IgnoreFile", long_name = "ignore-file";
  static constexpr std::string_view value_name = "PATH";
  static constexpr HC category = HC::Filter;
  static constexpr CompletionKind completion = CompletionKind::Path;
  static constexpr std::string_view brief = "Specify additional ignore files.";
  static constexpr std::string_view doc = R"(
Read ignore rules from the given file, in the format of \fB.gitignore\fP
files, and apply them to every path searched. The rules are matched relative
to the current directory. This flag may be given several times; later files
take precedence over earlier ones.
.sp
These rules have a lower precedence than those of ignore files found in the
searched directories, and they still apply with \flag{no-ignore}; use
\flag{no-ignore-files} to turn them off.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The value is stored as it came, without the text conversion that globs go through, so apply
    // has no way to fail on an unusual path.
    a.ignore_files.push_back(v.unwrap_value());
    return {};
  }
};

// Kept apart from glob_case_insensitive: this switch concerns rules read from ignore files, the
// other one globs from the command line, and setting one leaves the other alone.
struct IgnoreFileCaseInsensitive {
  static constexpr int index = 39;
  static constexpr std::string_view debug_name = "IgnoreFileCaseInsensitive",
                                    long_name = "ignore-file-case-insensitive",
                                    negated_name = "no-ignore-file-case-insensitive";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Process ignore files case insensitively.";
  static constexpr std::string_view doc = R"(
Match the rules of all ignore files case insensitively. This is useful on
case insensitive file systems, but note that it costs some speed.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.ignore_file_case_insensitive = v.unwrap_switch();
    return {};
  }
};

// The alias lets --maxdepth reach the same flag. As there is no negated name, a limit from the
// configuration file can be replaced by another number on the command line but not lifted by this
// flag.
struct MaxDepth {
  static constexpr int index = 50;
  static constexpr std::string_view debug_name = "MaxDepth", long_name = "max-depth";
  static constexpr char short_name = 'd';
  static constexpr std::string_view aliases[] = {"maxdepth"};
  static constexpr std::string_view value_name = "NUM";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Descend at most NUM directories.";
  static constexpr std::string_view doc = R"(
Limit the depth of the directory walk to \fINUM\fP levels below the paths
given on the command line. A depth of \fB0\fP searches only the given paths
themselves; \fB1\fP also searches the entries directly inside a given
directory, and so on.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(n, parse_flag_number(v));
    // Zero is stored like any other number and means "the given paths alone"; it isn't a way to
    // say "no limit", unlike the 0 of --threads. When the number can't be parsed, the earlier
    // limit stays.
    a.max_depth = n;
    return {};
  }
};

// The last size given wins, and no spelling of this flag takes a limit away again.
struct MaxFilesize {
  static constexpr int index = 51;
  static constexpr std::string_view debug_name = "MaxFilesize", long_name = "max-filesize";
  static constexpr std::string_view value_name = "NUM+SUFFIX?";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Ignore files larger than NUM in size.";
  static constexpr std::string_view doc = R"(
Skip files larger than \fINUM\fP bytes while walking directories. This does
not apply to directories, nor to files named on the command line.
.sp
The size may end with \fBK\fP, \fBM\fP or \fBG\fP for kibibytes, mebibytes
and gibibytes. For example, \fB10M\fP skips files larger than 10485760 bytes.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // The helper has already applied the suffix, so the field is in bytes: "4K" is stored as 4096
    // and "4096" gives the same record.
    VLK_FLAG_TRY(n, flag_value_to_size(v));
    a.max_filesize = n;
    return {};
  }
};

// The affirmative form is the one that starts with "no-", so the switch is true for --no-ignore
// and false for --ignore. The other flags of this family follow the same pattern; reading the
// value as "ignore files are used" would turn every one of them round.
struct NoIgnore {
  static constexpr int index = 56;
  static constexpr std::string_view debug_name = "NoIgnore", long_name = "no-ignore", negated_name = "ignore";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use ignore files.";
  static constexpr std::string_view doc = R"(
Don't respect ignore files: \fB.gitignore\fP, \fB.ignore\fP,
\fB.vlkignore\fP, \fB.git/info/exclude\fP, the global git excludes file and
ignore files in parent directories are all disregarded.
.sp
Files given with \flag{ignore-file} are still used; add \flag{no-ignore-files}
to disregard them too.
.sp
This flag implies \flag{no-ignore-dot}, \flag{no-ignore-exclude},
\flag{no-ignore-global}, \flag{no-ignore-parent} and \flag{no-ignore-vcs},
and \flag-negate{no-ignore} turns all of them off again.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    // All five fields are overwritten in both directions, so order matters. "--no-ignore
    // --ignore-vcs" leaves four on and vcs off, while "--no-ignore-vcs --ignore" leaves all five
    // off.
    set_no_ignore(a, v.unwrap_switch());
    return {};
  }
};

// Writes one of the five fields of set_no_ignore, so a later --ignore-dot takes back this part of
// an earlier --no-ignore or -u and leaves the other four as they were.
struct NoIgnoreDot {
  static constexpr int index = 57;
  static constexpr std::string_view debug_name = "NoIgnoreDot", long_name = "no-ignore-dot",
                                    negated_name = "ignore-dot";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use .ignore or .vlkignore files.";
  static constexpr std::string_view doc = R"(
Don't respect the rules of \fB.ignore\fP and \fB.vlkignore\fP files.
.sp
These files use the syntax of \fB.gitignore\fP but apply whether or not the
directory is inside a git repository, and \fB.vlkignore\fP is read by velkin
alone. Rules of \fB.vlkignore\fP take precedence over those of \fB.ignore\fP,
which take precedence over those of \fB.gitignore\fP.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_dot = v.unwrap_switch();
    return {};
  }
};

// The exclusion file is also covered by --no-ignore-vcs, but through a different field.
// --ignore-exclude clears no_ignore_exclude alone, so "--no-ignore-vcs --ignore-exclude" still has
// no_ignore_vcs on.
struct NoIgnoreExclude {
  static constexpr int index = 58;
  static constexpr std::string_view debug_name = "NoIgnoreExclude", long_name = "no-ignore-exclude",
                                    negated_name = "ignore-exclude";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use local exclusion files.";
  static constexpr std::string_view doc = R"(
Don't respect the rules of the repository's own exclusion file,
\fB.git/info/exclude\fP.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_exclude = v.unwrap_switch();
    return {};
  }
};

// A switch next to the list, not a way to empty it: ignore_files keeps its entries, and a later
// --ignore-files makes them count again. Neither --no-ignore nor --unrestricted sets it, because
// set_no_ignore leaves this field out.
struct NoIgnoreFiles {
  static constexpr int index = 59;
  static constexpr std::string_view debug_name = "NoIgnoreFiles", long_name = "no-ignore-files",
                                    negated_name = "ignore-files";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use --ignore-file arguments.";
  static constexpr std::string_view doc = R"(
Disregard every file given with \flag{ignore-file}. This is not implied by
\flag{no-ignore}.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_files = v.unwrap_switch();
    return {};
  }
};

// Like the exclusion file, the global file falls under two switches, this one and no_ignore_vcs.
// Each flag changes its own field alone, so turning this one off doesn't undo the other.
struct NoIgnoreGlobal {
  static constexpr int index = 60;
  static constexpr std::string_view debug_name = "NoIgnoreGlobal", long_name = "no-ignore-global",
                                    negated_name = "ignore-global";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use global ignore files.";
  static constexpr std::string_view doc = R"(
Don't respect the global git excludes file: the one named by the
\fBcore.excludesFile\fP setting of git's configuration, or by default
\fB$XDG_CONFIG_HOME/git/ignore\fP (\fB$HOME/.config/git/ignore\fP when
\fBXDG_CONFIG_HOME\fP is not set).
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_global = v.unwrap_switch();
    return {};
  }
};

// One of the five fields behind --no-ignore. Given alone it leaves ignore files inside the
// searched directories in force, since those depend on the other switches.
struct NoIgnoreParent {
  static constexpr int index = 62;
  static constexpr std::string_view debug_name = "NoIgnoreParent", long_name = "no-ignore-parent",
                                    negated_name = "ignore-parent";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use ignore files in parent directories.";
  static constexpr std::string_view doc = R"(
Don't respect ignore files in the parent directories of the paths given on
the command line; only those inside the searched directories apply.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_parent = v.unwrap_switch();
    return {};
  }
};

// Although its help text covers .gitignore, the exclusion file and the global file, apply sets
// this single field and doesn't touch no_ignore_exclude or no_ignore_global. Whoever reads the
// record has to combine the fields.
struct NoIgnoreVcs {
  static constexpr int index = 63;
  static constexpr std::string_view debug_name = "NoIgnoreVcs", long_name = "no-ignore-vcs",
                                    negated_name = "ignore-vcs";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Don't use ignore files from source control.";
  static constexpr std::string_view doc = R"(
Don't respect the ignore files of source control: \fB.gitignore\fP files,
\fB.git/info/exclude\fP and the global git excludes file. \fB.ignore\fP and
\fB.vlkignore\fP files still apply.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_ignore_vcs = v.unwrap_switch();
    return {};
  }
};

// Independent of the no_ignore family: it widens where source control rules apply and doesn't
// decide whether they are used. "--no-require-git --no-ignore" therefore records both switches,
// and set_no_ignore doesn't clear this one.
struct NoRequireGit {
  static constexpr int index = 65;
  static constexpr std::string_view debug_name = "NoRequireGit", long_name = "no-require-git",
                                    negated_name = "require-git";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Use .gitignore outside of git repositories.";
  static constexpr std::string_view doc = R"(
Respect the ignore files of source control even outside a git repository. By
default, \fB.gitignore\fP files, \fB.git/info/exclude\fP and the global git
excludes file only apply inside a repository, that is below a directory that
holds \fB.git\fP or \fB.jj\fP.
.sp
This is useful when searching a copy of a repository made without its
\fB.git\fP directory.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.no_require_git = v.unwrap_switch();
    return {};
  }
};

// Records the wish alone; which file system a path is on isn't looked at while parsing. The last
// of the two spellings wins.
struct OneFileSystem {
  static constexpr int index = 69;
  static constexpr std::string_view debug_name = "OneFileSystem", long_name = "one-file-system",
                                    negated_name = "no-one-file-system";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Skip directories on other file systems.";
  static constexpr std::string_view doc = R"(
Don't descend into directories that lie on a different file system than the
path given on the command line that they were reached from. Each given path
may itself be on any file system.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    a.one_file_system = v.unwrap_switch();
    return {};
  }
};

// The four type flags append to the one list type_rules, each with its own kind, so that
// selections and definitions keep the order in which they were given. Separate lists would lose,
// for example, that a --type-clear came before a --type-add.
struct Type {
  static constexpr int index = 91;
  static constexpr std::string_view debug_name = "Type", long_name = "type";
  static constexpr char short_name = 't';
  static constexpr std::string_view value_name = "TYPE";
  static constexpr HC category = HC::Filter;
  static constexpr CompletionKind completion = CompletionKind::FileType;
  static constexpr std::string_view brief = "Only search files matching TYPE.";
  static constexpr std::string_view doc = R"(
Only search files of the given file type. A file type is a name for a set of
globs, such as \fBrust\fP for \fB*.rs\fP. This flag may be given several
times to search files of several types.
.sp
\flag{type-list} shows every defined type, and \flag{type-add} defines new
ones. The special type \fBall\fP selects every defined type.
.sp
Like \flag{glob}, a type selection overrides ignore rules, but it is
overridden by explicit globs.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // The name isn't looked up here, so an unknown type passes this step. It couldn't be judged
    // yet anyway, as a --type-add that defines it may still follow.
    a.type_rules.push_back(TypeRule{TypeRule::Kind::Select, std::string(text)});
    return {};
  }
};

// Shares the list with --type and differs in the kind alone. "-trust -Tpy" is recorded as Select
// rust, then Negate py, and neither entry cancels the other here.
struct TypeNot {
  static constexpr int index = 92;
  static constexpr std::string_view debug_name = "TypeNot", long_name = "type-not";
  static constexpr char short_name = 'T';
  static constexpr std::string_view value_name = "TYPE";
  static constexpr HC category = HC::Filter;
  static constexpr CompletionKind completion = CompletionKind::FileType;
  static constexpr std::string_view brief = "Do not search files matching TYPE.";
  static constexpr std::string_view doc = R"(
Don't search files of the given file type. This flag may be given several
times. \flag{type-list} shows every defined type.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    a.type_rules.push_back(TypeRule{TypeRule::Kind::Negate, std::string(text)});
    return {};
  }
};

// Since entries are kept in order, "--type-clear web --type-add 'web:*.html' -tweb" becomes Clear
// web, Add web:*.html, Select web.
struct TypeAdd {
  static constexpr int index = 93;
  static constexpr std::string_view debug_name = "TypeAdd", long_name = "type-add";
  static constexpr std::string_view value_name = "TYPESPEC";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Add a new glob for a file type.";
  static constexpr std::string_view doc = R"(
Add a glob to a file type, defining the type if it does not exist yet. The
definition has the form \fINAME\fP:\fIGLOB\fP; several globs may be given at
once with braces:
.sp
.EX
    vlk \-\-type\-add 'web:*.{html,css,js}' \-tweb foo
.EE
.sp
A type may also include the globs of other types, with the form
\fINAME\fP:include:\fITYPE\fP[,\fITYPE\fP...]:
.sp
.EX
    vlk \-\-type\-add 'src:include:cpp,py,md' \-tsrc foo
.EE
.sp
A type definition only lasts for one run; put it in a configuration file to
keep it. Use \flag{type-clear} to remove the globs of a type first.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    // The whole definition is stored as one string; it is not split at the colon and its form
    // isn't checked, so apply accepts a malformed one.
    a.type_rules.push_back(TypeRule{TypeRule::Kind::Add, std::string(text)});
    return {};
  }
};

// Appends a Clear entry and doesn't remove earlier Add entries from the list. Definitions given
// after it stay behind it in the list, which is what lets a type be emptied and then defined
// again.
struct TypeClear {
  static constexpr int index = 94;
  static constexpr std::string_view debug_name = "TypeClear", long_name = "type-clear";
  static constexpr std::string_view value_name = "TYPE";
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Clear globs for a file type.";
  static constexpr std::string_view doc = R"(
Remove every glob of the given file type, including the built-in ones, so
that \flag{type-add} can define it afresh. Like \flag{type-add}, this only
lasts for one run.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    VLK_FLAG_TRY(text, flag_value_to_text(v));
    a.type_rules.push_back(TypeRule{TypeRule::Kind::Clear, std::string(text)});
    return {};
  }
};

// A counter decides what each use does: -uuu runs apply three times, with before equal to 0, 1 and
// 2, and sets the ignore switches, then hidden, then binary. The count tells how often the flag
// was given, not which filters are off: in "-u --ignore -u" the second -u turns on hidden and
// doesn't set the ignore switches again.
struct Unrestricted {
  static constexpr int index = 96;
  static constexpr std::string_view debug_name = "Unrestricted", long_name = "unrestricted";
  static constexpr char short_name = 'u';
  static constexpr HC category = HC::Filter;
  static constexpr std::string_view brief = "Reduce the level of \"smart\" filtering.";
  static constexpr std::string_view doc = R"(
Reduce the automatic filtering step by step. Once, it acts like
\flag{no-ignore}; twice, it also acts like \flag{hidden}; three times, it also
acts like \flag{binary}. So \fB\-uuu\fP searches every file that a directory
walk finds. It may be given at most three times.
.sp
Each level only turns filters off; a later \flag-negate{no-ignore},
\flag-negate{hidden} or \flag-negate{binary} turns them on again.
)";
  static base::Result<void> apply(const FlagValue& v, LowLevelArgs& a) {
    require_on(v, "--unrestricted has no negation");
    // The old count selects the step below, so it must be taken before the increment.
    uint64_t before = a.unrestricted;
    // The largest value is kept as it is, since adding one would wrap to 0 and get past the limit
    // check.
    a.unrestricted = before == UINT64_MAX ? before : before + 1;
    // The fourth use fails before it changes a filter, though the count is already 4 by then. Uses
    // in the configuration file count too, because file and command line are parsed into one
    // record: -uu in both makes four and is an error.
    if (a.unrestricted > 3) return std::unexpected(base::Error::msg("flag can only be repeated up to 3 times"));
    // Each use adds its own step and relies on the earlier uses having done theirs.
    if (before == 0) set_no_ignore(a, true);
    else if (before == 1) a.hidden = true;
    else if (before == 2) a.binary = BinarySetting::SearchBinary;
    return {};
  }
};

}  // namespace

// The structs above sit in an unnamed namespace, so no other source file can register them: a new
// flag has no effect until it is listed here. Members such as short_name, negated_name, aliases
// and completion are left out where a flag has none, and put accepts structs without them.
void add_filter_flags(FlagSlots& t) {
  put<Binary>(t); put<Follow>(t); put<Glob>(t); put<GlobCaseInsensitive>(t); put<Hidden>(t);
  put<IGlob>(t); put<IgnoreFile>(t); put<IgnoreFileCaseInsensitive>(t); put<MaxDepth>(t);
  put<MaxFilesize>(t); put<NoIgnore>(t); put<NoIgnoreDot>(t); put<NoIgnoreExclude>(t);
  put<NoIgnoreFiles>(t); put<NoIgnoreGlobal>(t); put<NoIgnoreParent>(t); put<NoIgnoreVcs>(t);
  put<NoRequireGit>(t); put<OneFileSystem>(t); put<Type>(t); put<TypeNot>(t); put<TypeAdd>(t);
  put<TypeClear>(t); put<Unrestricted>(t);
}

}  // namespace vlk::flags
