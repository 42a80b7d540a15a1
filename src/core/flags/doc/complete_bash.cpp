// The bash completion script, generated from the flag table.
#include <vector>

#include "base/bytes.h"
#include "core/flags/doc/completions.h"
#include "core/flags/doc/replace.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

namespace {

// The opening newline of this raw string is trimmed after rendering. The hand-written case for the
// type flags returns before the generated cases, so type names win over the generic completion for
// those flags. A word starting with a dash, or the first word, gets the option list before either
// case is reached.
constexpr std::string_view kTemplate = R"TXT(
_vlk() {
  local i cur prev opts cmd
  COMPREPLY=()
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  cmd=""
  opts=""

  for i in "${COMP_WORDS[@]}"; do
    case "${i}" in
      vlk|*/vlk)
        cmd="vlk"
        ;;
      *)
        ;;
    esac
  done

  case "${cmd}" in
    vlk)
      opts="!OPTS!"
      if [[ ${cur} == -* || ${COMP_CWORD} -eq 1 ]] ; then
        COMPREPLY=($(compgen -W "${opts}" -- "${cur}"))
        return 0
      fi
      case "${prev}" in
        --type|-t|--type-not|-T|--type-clear)
          COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --type-list 2>/dev/null | cut -d: -f1)" -- "${cur}"))
          return 0
          ;;
      esac
      case "${prev}" in!CASES!
      esac
      COMPREPLY=($(compgen -W "${opts}" -- "${cur}"))
      return 0
      ;;
  esac
}

complete -F _vlk -o bashdefault -o default vlk
)TXT";

// Starts with a newline because !CASES! directly follows "in" in the template, which puts each
// case on a line of its own.
constexpr std::string_view kChoicesCase =
    "\n        !FLAG!)\n          COMPREPLY=($(compgen -W \"!CHOICES!\" -- \"${cur}\"))\n          return 0\n          ;;";
constexpr std::string_view kFilesCase =
    "\n        !FLAG!)\n          COMPREPLY=($(compgen -f \"${cur}\"))\n          return 0\n          ;;";

}  // namespace

std::string render_bash_completion() {
  std::string opts;
  std::string cases;
  for (const Flag* f : flag_table()) {
    std::vector<std::string> names{"--" + std::string(f->long_name())};
    if (auto s = f->short_name()) names.push_back(std::string("-") + *s);
    if (auto n = f->negated_name()) names.push_back("--" + std::string(*n));
    // The space after each name also separates the last one from the operand text appended after
    // the loop.
    for (const std::string& n : names) opts += n, opts += ' ';

    std::string body;
    std::span<const std::string_view> choices = f->value_choices();
    if (!choices.empty()) {
      std::string joined;
      for (std::string_view c : choices) {
        if (!joined.empty()) joined += ' ';
        joined += c;
      }
      body = kChoicesCase;
      // Filled in before the per-name copies are made, so the long, short and negated names offer
      // the same values.
      replace_all(body, "!CHOICES!", joined);
    } else {
      // Flags without a choice list fall back to file names, switches included: --hidden gets a
      // compgen -f case.
      body = kFilesCase;
    }
    for (const std::string& n : names) {
      std::string one = body;
      replace_all(one, "!FLAG!", n);
      cases += one;
    }
  }
  opts += "<PATTERN> <PATH>...";
  std::string out(kTemplate);
  replace_all(out, "!OPTS!", opts);
  replace_all(out, "!CASES!", cases);
  return std::string(base::trim_ascii_start(out));
}

}  // namespace vlk::flags
