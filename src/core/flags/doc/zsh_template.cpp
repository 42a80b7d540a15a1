// The hand-written zsh completion function for vlk.
#include "core/flags/doc/completions.h"

namespace vlk::flags {

// Returns a view of a string literal, so nothing is copied and the view stays valid for the whole
// run. The text is a template, not a finished script: the !ENCODINGS! and !HYPERLINK_ALIASES!
// lines mark where array elements go. Left in place, a marker is an ordinary array word, and
// _vlk_encodings would offer it as a label. Text put there lands inside the parentheses of a zsh
// array, so it must be valid zsh words, quoted where it holds spaces. The flag list is written by
// hand, so a flag added or renamed elsewhere appears here only once args is edited too.
std::string_view zsh_completion_template() {
  // The TXT delimiter is needed because _vlk_types contains a closing parenthesis followed by a
  // double quote, which would end a plain raw string. The text starts right after the opening
  // parenthesis because compinit looks for #compdef on a file's first line. In args, $no holds !
  // until negations are asked for and is then empty, which hides or shows those entries. The
  // colorspec state drops everything through the = and matches the colon-separated fields that
  // remain: --colors=match:fg: leaves match:fg: and offers color names. ret starts at 1 and turns
  // 0 only when a completer succeeds.
  return R"TXT(#compdef vlk

# zsh completion for vlk (velkin), a recursive line-oriented search tool.
#
# Install this file as _vlk in a directory of $fpath, or source it from .zshrc
# after compinit. Set _VLK_COMPLETE_LIST_ARGS=1 to have _vlk print its argument
# specifications, one per line, instead of completing; the same setting also
# shows the negation flags, which are hidden by default.

_vlk() {
  emulate -L zsh
  setopt extended_glob no_aliases
  autoload -Uz is-at-least

  local curcontext=$curcontext no='!' descr ret=1
  local -a context line state state_descr args tmp suf
  local -A opt_args

  # Negations (--no-heading, --ignore, ...) are rarely wanted and double the list,
  # so they are offered only when asked for: by the environment, by a word that
  # starts like one, or by the complete-all style.
  if [[ $_VLK_COMPLETE_LIST_ARGS == (1|t*|y*) ]] ||
     [[ $PREFIX$SUFFIX == --[imnp]* ]] ||
     zstyle -t ":completion:${curcontext}:" complete-all; then
    no=
  fi

  # One specification per flag name; exclusion lists keep a flag and its
  # negation from being offered together, and the groups at the end hold flags
  # that override each other.
  args=(
    '(1)*'{-e+,--regexp=}'[a pattern to search for]:pattern'
    '(1)*'{-f+,--file=}'[search for patterns from the given file]:pattern file:_files'
    '(-A --after-context)'{-A+,--after-context=}'[show NUM lines after each match]:number of lines'
    '(-B --before-context)'{-B+,--before-context=}'[show NUM lines before each match]:number of lines'
    '(--binary --no-binary)--binary[search binary files]'
    $no'(--binary --no-binary)--no-binary[disable --binary]'
    '(-b --byte-offset --no-byte-offset)'{-b,--byte-offset}'[print the byte offset for each matching line]'
    $no'(-b --byte-offset --no-byte-offset)--no-byte-offset[disable --byte-offset]'
    '(--color)--color=[when to use color]:when:(never auto always ansi)'
    '*--colors=[configure color settings and styles]:color rule:->colorspec'
    '(--column --no-column)--column[show column numbers]'
    $no'(--column --no-column)--no-column[disable --column]'
    '(-C --context)'{-C+,--context=}'[show NUM lines before and after each match]:number of lines'
    '(--context-separator --no-context-separator)--context-separator=[set the separator for contextual chunks]:separator'
    $no'(--context-separator --no-context-separator)--no-context-separator[disable --context-separator]'
    '(-c --count)'{-c,--count}'[show count of matching lines for each file]'
    '(--count-matches)--count-matches[show count of every match for each file]'
    '(--crlf --no-crlf)--crlf[use CRLF line terminators (nice for Windows)]'
    $no'(--crlf --no-crlf)--no-crlf[disable --crlf]'
    '(--debug)--debug[show debug messages]'
    '(--dfa-size-limit)--dfa-size-limit=[the upper size limit of the regex DFA]:size (with optional K, M or G suffix)'
    '(-E --encoding --no-encoding)'{-E+,--encoding=}'[specify the text encoding of files to search]:encoding:_vlk_encodings'
    $no'(-E --encoding --no-encoding)--no-encoding[disable --encoding]'
    '(--engine)--engine=[specify which regex engine to use]:engine:(default pcre2 auto)'
    '(--field-context-separator)--field-context-separator=[set the field context separator]:separator'
    '(--field-match-separator)--field-match-separator=[set the field match separator]:separator'
    '(1 --files)--files[print each file that would be searched]'
    '(-l --files-with-matches)'{-l,--files-with-matches}'[print the paths with at least one match]'
    '(--files-without-match)--files-without-match[print the paths that contain zero matches]'
    '(-F --fixed-strings --no-fixed-strings)'{-F,--fixed-strings}'[treat all patterns as literals]'
    $no'(-F --fixed-strings --no-fixed-strings)--no-fixed-strings[disable --fixed-strings]'
    '(-L --follow --no-follow)'{-L,--follow}'[follow symbolic links]'
    $no'(-L --follow --no-follow)--no-follow[disable --follow]'
    '(--generate)--generate=[generate man pages and completion scripts]:kind:(man complete-bash complete-zsh complete-fish complete-powershell)'
    '*'{-g+,--glob=}'[include or exclude file paths]:glob'
    '(--glob-case-insensitive --no-glob-case-insensitive)--glob-case-insensitive[process all glob patterns case insensitively]'
    $no'(--glob-case-insensitive --no-glob-case-insensitive)--no-glob-case-insensitive[disable --glob-case-insensitive]'
    '(--heading --no-heading)--heading[print matches grouped by each file]'
    $no'(--heading --no-heading)--no-heading[disable --heading]'
    '(- : *)'{-h,--help}'[show help output]'
    '(-. --hidden --no-hidden)'{-.,--hidden}'[search hidden files and directories]'
    $no'(-. --hidden --no-hidden)--no-hidden[disable --hidden]'
    '(--hostname-bin)--hostname-bin=[run a program to get the host name]:command:_command_names -e'
    '(--hyperlink-format)--hyperlink-format=[set the format of hyperlinks]:format:(default none file grep+ kitty macvim textmate vscode vscode-insiders vscodium)'
    '*--iglob=[include/exclude paths case insensitively]:glob'
    '*--ignore-file=[specify additional ignore files]:ignore file:_files'
    '(--ignore-file-case-insensitive --no-ignore-file-case-insensitive)--ignore-file-case-insensitive[process ignore files case insensitively]'
    $no'(--ignore-file-case-insensitive --no-ignore-file-case-insensitive)--no-ignore-file-case-insensitive[disable --ignore-file-case-insensitive]'
    '(--include-zero --no-include-zero)--include-zero[include zero matches in summary output]'
    $no'(--include-zero --no-include-zero)--no-include-zero[disable --include-zero]'
    '(-v --invert-match --no-invert-match)'{-v,--invert-match}'[invert matching]'
    $no'(-v --invert-match --no-invert-match)--no-invert-match[disable --invert-match]'
    '(--json --no-json)--json[show search results in a JSON Lines format]'
    $no'(--json --no-json)--no-json[disable --json]'
    '(-x --line-regexp)'{-x,--line-regexp}'[show matches surrounded by line boundaries]'
    '(-M --max-columns)'{-M+,--max-columns=}'[omit lines longer than this limit]:number of columns'
    '(--max-columns-preview --no-max-columns-preview)--max-columns-preview[show preview for lines exceeding the limit]'
    $no'(--max-columns-preview --no-max-columns-preview)--no-max-columns-preview[disable --max-columns-preview]'
    '(-m --max-count)'{-m+,--max-count=}'[limit the number of matching lines]:number of matching lines'
    '(-d --max-depth)'{-d+,--max-depth=}'[descend at most NUM directories]:number of directory levels'
    '(--max-filesize)--max-filesize=[ignore files larger than NUM in size]:size (with optional K, M or G suffix)'
    '(--mmap --no-mmap)--mmap[search with memory maps when possible]'
    $no'(--mmap --no-mmap)--no-mmap[disable --mmap]'
    '(-U --multiline --no-multiline)'{-U,--multiline}'[enable searching across multiple lines]'
    $no'(-U --multiline --no-multiline)--no-multiline[disable --multiline]'
    '(--multiline-dotall --no-multiline-dotall)--multiline-dotall[make dot match line terminators]'
    $no'(--multiline-dotall --no-multiline-dotall)--no-multiline-dotall[disable --multiline-dotall]'
    '(--no-config)--no-config[never read configuration files]'
    '(--no-ignore --ignore)--no-ignore[do not use ignore files]'
    $no'(--no-ignore --ignore)--ignore[undo --no-ignore]'
    '(--no-ignore-dot --ignore-dot)--no-ignore-dot[do not use .ignore or .vlkignore files]'
    $no'(--no-ignore-dot --ignore-dot)--ignore-dot[undo --no-ignore-dot]'
    '(--no-ignore-exclude --ignore-exclude)--no-ignore-exclude[do not use local exclusion files]'
    $no'(--no-ignore-exclude --ignore-exclude)--ignore-exclude[undo --no-ignore-exclude]'
    '(--no-ignore-files --ignore-files)--no-ignore-files[do not use --ignore-file arguments]'
    $no'(--no-ignore-files --ignore-files)--ignore-files[undo --no-ignore-files]'
    '(--no-ignore-global --ignore-global)--no-ignore-global[do not use global ignore files]'
    $no'(--no-ignore-global --ignore-global)--ignore-global[undo --no-ignore-global]'
    '(--no-ignore-messages --ignore-messages)--no-ignore-messages[suppress gitignore parse error messages]'
    $no'(--no-ignore-messages --ignore-messages)--ignore-messages[undo --no-ignore-messages]'
    '(--no-ignore-parent --ignore-parent)--no-ignore-parent[do not use ignore files in parent directories]'
    $no'(--no-ignore-parent --ignore-parent)--ignore-parent[undo --no-ignore-parent]'
    '(--no-ignore-vcs --ignore-vcs)--no-ignore-vcs[do not use ignore files from source control]'
    $no'(--no-ignore-vcs --ignore-vcs)--ignore-vcs[undo --no-ignore-vcs]'
    '(--no-messages --messages)--no-messages[suppress some error messages]'
    $no'(--no-messages --messages)--messages[undo --no-messages]'
    '(--no-require-git --require-git)--no-require-git[use .gitignore outside of git repositories]'
    $no'(--no-require-git --require-git)--require-git[undo --no-require-git]'
    '(--no-unicode --unicode)--no-unicode[disable Unicode mode]'
    $no'(--no-unicode --unicode)--unicode[undo --no-unicode]'
    '(-0 --null)'{-0,--null}'[print a NUL byte after file paths]'
    '(--null-data)--null-data[use NUL as a line terminator]'
    '(--one-file-system --no-one-file-system)--one-file-system[skip directories on other file systems]'
    $no'(--one-file-system --no-one-file-system)--no-one-file-system[disable --one-file-system]'
    '(-o --only-matching)'{-o,--only-matching}'[print only matched parts of a line]'
    '(--path-separator)--path-separator=[set the path separator for printing paths]:separator'
    '(--passthru)--passthru[print both matching and non-matching lines]'
    '(-P --pcre2 --no-pcre2)'{-P,--pcre2}'[enable PCRE2 matching]'
    $no'(-P --pcre2 --no-pcre2)--no-pcre2[disable --pcre2]'
    '(- : *)--pcre2-version[print the version of PCRE2]'
    '(--pre --no-pre)--pre=[search output of COMMAND for each PATH]:preprocessor command:_command_names -e'
    $no'(--pre --no-pre)--no-pre[disable --pre]'
    '*--pre-glob=[include or exclude files from a preprocessor]:glob'
    '(-p --pretty)'{-p,--pretty}'[alias for colors, headings and line numbers]'
    '(-q --quiet)'{-q,--quiet}'[do not print anything to stdout]'
    '(--regex-size-limit)--regex-size-limit=[the size limit of the compiled regex]:size (with optional K, M or G suffix)'
    '(-r --replace)'{-r+,--replace=}'[replace matches with the given text]:replacement text'
    '(-z --search-zip --no-search-zip)'{-z,--search-zip}'[search in compressed files]'
    $no'(-z --search-zip --no-search-zip)--no-search-zip[disable --search-zip]'
    '(--stats --no-stats)--stats[print statistics about the search]'
    $no'(--stats --no-stats)--no-stats[disable --stats]'
    '(--stop-on-nonmatch)--stop-on-nonmatch[stop searching after a non-match]'
    '(-a --text --no-text)'{-a,--text}'[search binary files as if they were text]'
    $no'(-a --text --no-text)--no-text[disable --text]'
    '(-j --threads)'{-j+,--threads=}'[set the approximate number of threads to use]:number of threads'
    '(--trace)--trace[show trace messages]'
    '(--trim --no-trim)--trim[trim prefix whitespace from matches]'
    $no'(--trim --no-trim)--no-trim[disable --trim]'
    '*'{-t+,--type=}'[only search files matching TYPE]:file type:_vlk_types'
    '*'{-T+,--type-not=}'[do not search files matching TYPE]:file type:_vlk_types'
    '*--type-add=[add a new glob for a file type]:type definition:->typespec'
    '*--type-clear=[clear globs for a file type]:file type:_vlk_types'
    '(: * --type-list)--type-list[show all supported file types]'
    '(-u --unrestricted)'{-u,--unrestricted}'[reduce the level of "smart" filtering]'
    '(- : *)'{-V,--version}'[print the version]'
    '(--vimgrep)--vimgrep[print results in a vim compatible format]'
    '(-w --word-regexp)'{-w,--word-regexp}'[show matches surrounded by word boundaries]'
    '(--auto-hybrid-regex --no-auto-hybrid-regex)--auto-hybrid-regex[(DEPRECATED) Use PCRE2 if appropriate]'
    $no'(--auto-hybrid-regex --no-auto-hybrid-regex)--no-auto-hybrid-regex[disable --auto-hybrid-regex]'
    '(--no-pcre2-unicode --pcre2-unicode)--no-pcre2-unicode[(DEPRECATED) Disable Unicode mode for PCRE2]'
    $no'(--no-pcre2-unicode --pcre2-unicode)--pcre2-unicode[undo --no-pcre2-unicode]'
    + '(buffered)'
    '--block-buffered[force block buffering]'
    $no'--no-block-buffered[disable --block-buffered]'
    '--line-buffered[force line buffering]'
    $no'--no-line-buffered[disable --line-buffered]'
    + '(case)'
    {-s,--case-sensitive}'[search case sensitively (default)]'
    {-i,--ignore-case}'[case insensitive search]'
    {-S,--smart-case}'[smart case search]'
    + '(line-number)'
    {-n,--line-number}'[show line numbers]'
    {-N,--no-line-number}'[suppress line numbers]'
    + '(file-name)'
    {-H,--with-filename}'[print the file path with each matching line]'
    {-I,--no-filename}'[never print the path with each matching line]'
    + '(sort)'
    '--sort=[sort results in ascending order]:sortby:(none path modified accessed created)'
    '--sortr=[sort results in descending order]:sortby:(none path modified accessed created)'
    '--sort-files[(DEPRECATED) Sort results by file path]'
    $no'--no-sort-files[disable --sort-files]'
    + operand
    '(--files --type-list)1: :_guard "^-*" pattern'
    '(--type-list)*:file:_files'
  )

  # Argument groups need zsh 5.4; older versions get the plain list.
  is-at-least 5.4 || args=( ${(@)args:#+*} )

  if [[ $_VLK_COMPLETE_LIST_ARGS == (1|t*|y*) ]]; then
    print -rl - $args
    return 0
  fi

  _arguments -C -s -S : $args && ret=0

  case $state in
    colorspec)
      # TYPE:ATTRIBUTE:VALUE, completed one field at a time.
      if [[ ${IPREFIX#--*=}$PREFIX == [^:]# ]]; then
        suf=( -qS: )
        tmp=(
          'column:specify coloring for column numbers'
          'line:specify coloring for line numbers'
          'match:specify coloring for match text'
          'highlight:specify coloring for matching lines'
          'path:specify coloring for file names'
        )
        descr='color/style type'
      elif [[ ${IPREFIX#--*=}$PREFIX == (column|line|match|highlight|path):[^:]# ]]; then
        suf=( -qS: )
        tmp=(
          'none:clear color/style for type'
          'bg:specify background color'
          'fg:specify foreground color'
          'style:specify text style'
        )
        descr='color/style attribute'
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]##:(bg|fg):[^:]# ]]; then
        tmp=( black blue green red cyan magenta yellow white )
        descr='color name or r,g,b'
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]##:style:[^:]# ]]; then
        tmp=( {,no}bold {,no}intense {,no}underline )
        descr='style name'
      else
        _message -e colorspec 'no more arguments'
      fi

      (( $#tmp )) && {
        compset -P '*:'
        _describe -t colorspec $descr tmp $suf && ret=0
      }
      ;;

    typespec)
      # NAME:GLOB or NAME:include:NAME[,NAME...]
      if compset -P '[^:]##:include:'; then
        _sequence -s , _vlk_types && ret=0
      elif [[ ${IPREFIX#--*=}$PREFIX == [^:]# ]]; then
        _vlk_types -qS: && ret=0
      else
        compset -P '[^:]##:'
        _alternative \
          'includes:include keyword:((include\:"include the globs of other types"))' \
          'globs: :_message -e globs "glob"' && ret=0
      fi
      ;;
  esac

  return ret
}

# The labels that --encoding accepts.
_vlk_encodings() {
  local -a expl
  local -aU _encodings

  _encodings=(
!ENCODINGS!
  )

  _wanted encodings expl encoding compadd "$@" - $_encodings
}

# The file types of the vlk being completed, from its --type-list.
_vlk_types() {
  local -a expl
  local -aU _types

  _types=( ${(@)${(f)"$( _call_program types $words[1] --type-list )"}//:[[:space:]]##/:} )

  if zstyle -t ":completion:${curcontext}:types" extra-verbose; then
    _describe -t types 'file type' _types "$@"
  else
    _wanted types expl 'file type' compadd "$@" - ${(@)_types%%:*}
  fi
}

# The built-in hyperlink formats.
_vlk_hyperlink_format_aliases() {
  local -a aliases
  aliases=(
!HYPERLINK_ALIASES!
  )
  _describe -t format-aliases 'hyperlink format alias' aliases
}

# The variables of a hyperlink template, completed after an opening brace.
_vlk_hyperlink_format_strings() {
  local -a vars
  vars=(
    'path:absolute path to the file containing the match (required)'
    'host:host name of this system, or output of the --hostname-bin program'
    'line:line number of the match'
    'column:column of the match (requires {line})'
    'wslprefix:prefix of WSL shares (empty on this system)'
  )
  if compset -P '*\{'; then
    _describe -t format-variables 'hyperlink format variable' vars -S '}'
  else
    _message -e format-strings 'hyperlink format (type { to insert a variable)'
  fi
}

_vlk_hyperlink_formats() {
  _alternative \
    'format-string-aliases: :_vlk_hyperlink_format_aliases' \
    'format-strings: :_vlk_hyperlink_format_strings'
}

# Autoloaded as the completion function, or sourced where the completion system is
# not set up: run _vlk now. Sourced after compinit: register it.
if [[ $zsh_eval_context[-1] == loadautofunc ]] || (( ! $+functions[compdef] )); then
  _vlk "$@"
else
  compdef _vlk vlk
fi

################################################################################
# Notes on zsh completion functions, for whoever edits this file.
#
# _arguments takes one specification per option or operand:
#
#   '(EXCL)*-o+[DESC]:MESSAGE:ACTION'
#
#   (EXCL)   the options (and operands: 1, 2, ..., * for the rest, : for all
#            operands, - for everything) that may no longer follow this one.
#   *        the option may be given more than once.
#   -o+      the value may follow in the same word (-oVALUE) or in the next.
#   --long=  the value may follow after = or in the next word; --long=- only
#            after =.
#   [DESC]   the text shown beside the option; ] must be escaped as \].
#   MESSAGE  shown when the value is completed; ACTION completes it:
#            (a b c) a list, ((a\:x b\:y)) a list with descriptions, _files,
#            _command_names -e, a function name, or ->STATE, which returns to
#            the caller with $state set (this needs _arguments -C).
#   !        before a specification: the option is accepted but not offered.
#
# Operands are written N:MESSAGE:ACTION for the Nth and *:MESSAGE:ACTION for
# the rest. An element "+ NAME" starts a group of the following specifications;
# "+ '(NAME)'" makes the members of the group exclude each other.
#
# _arguments -s lets single-letter options be stacked (-inw), -S stops option
# completion after --, and -C allows the ->STATE actions to change $curcontext.
#
# Inside a completion function $words holds the command line, $CURRENT the
# index of the word being completed, $PREFIX and $SUFFIX the parts of that word
# before and after the cursor, and $IPREFIX the part already consumed (such as
# "--colors="). compset -P PATTERN moves a matching prefix of $PREFIX into
# $IPREFIX, so that only the rest is completed.
#
# _describe TAG-DESCR ARRAY offers NAME:DESCRIPTION pairs; _wanted TAG EXPL
# DESCR compadd ... offers plain words under a tag the user can style;
# _alternative offers several kinds of completion at once; _sequence -s ,
# completes a separated list; _call_program TAG COMMAND runs a command in a way
# the user can override with the command style.
#
# Styles are looked up by context, for example
#   zstyle ':completion:*:vlk:*' complete-all true
# shows the negation flags, and
#   zstyle ':completion:*:vlk:*:types' extra-verbose true
# shows each file type with its globs.
################################################################################
)TXT";
}

}  // namespace vlk::flags
