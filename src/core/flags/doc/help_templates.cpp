// The fixed parts of the short and long help.
#include "core/flags/doc/help.h"

namespace vlk::flags {

// The placeholders stand at the left margin because the rows from render_short_help bring their
// own two-space indent. Those rows have no final line end, so the one after each placeholder
// closes the section's last row.
std::string_view short_help_template() {
  // The names between the exclamation marks must equal what help_category_name returns; a misspelt
  // one would stay in the output, which the tests detect by searching for "!!".
  return R"TXT(velkin !!VERSION!!
Maintained by the vlk developers

velkin (vlk) recursively searches the current directory for lines matching
a regex pattern. By default, it respects ignore files, skips hidden files and
directories and skips binary files.

Use -h for short descriptions and --help for more details.

Project home page: https://vlk.example.org/

USAGE:
  vlk [OPTIONS] PATTERN [PATH ...]

POSITIONAL ARGUMENTS:
  <PATTERN>   A regular expression used for searching.
  <PATH>...   A file or directory to search.

INPUT OPTIONS:
!!input!!

SEARCH OPTIONS:
!!search!!

FILTER OPTIONS:
!!filter!!

OUTPUT OPTIONS:
!!output!!

OUTPUT MODES:
!!output-modes!!

LOGGING OPTIONS:
!!logging!!

OTHER BEHAVIORS:
!!other-behaviors!!
)TXT";
}

// Its fixed text follows the layout that render_long_help gives to flags: headings at four
// columns, prose at eight and code at twelve.
std::string_view long_help_template() {
  // This text is not wrapped by the program, so its line breaks are set by hand. The long help
  // test also measures these lines: prose behind eight spaces may take at most 79 columns and must
  // not end in a space.
  return R"TXT(velkin !!VERSION!!
Maintained by the vlk developers

velkin (vlk) recursively searches the current directory for lines matching
a regex pattern. By default, it respects ignore files, skips hidden files and
directories and skips binary files.

Use -h for short descriptions and --help for more details.

Project home page: https://vlk.example.org/

USAGE:
    vlk [OPTIONS] PATTERN [PATH ...]
    vlk [OPTIONS] -e PATTERN ... [PATH ...]
    vlk [OPTIONS] -f PATTERNFILE ... [PATH ...]
    vlk [OPTIONS] --files [PATH ...]
    vlk [OPTIONS] --type-list
    command | vlk [OPTIONS] PATTERN
    vlk [OPTIONS] --help
    vlk [OPTIONS] --version

POSITIONAL ARGUMENTS:
    <PATTERN>
        A regular expression used for searching. To match a pattern beginning
        with a dash, use the -e/--regexp flag.

        For example, to search for the literal '-foo', you can use this flag:

            vlk -e -foo

        You can also use the special '--' delimiter to indicate that no more
        flags will be provided. Namely, the following is equivalent to the
        above:

            vlk -- -foo

    <PATH>...
        A file or directory to search. Directories are searched recursively.
        File paths specified on the command line override glob and ignore
        rules.

INPUT OPTIONS:
!!input!!

SEARCH OPTIONS:
!!search!!

FILTER OPTIONS:
!!filter!!

OUTPUT OPTIONS:
!!output!!

OUTPUT MODES:
!!output-modes!!

LOGGING OPTIONS:
!!logging!!

OTHER BEHAVIORS:
!!other-behaviors!!
)TXT";
}

}  // namespace vlk::flags
