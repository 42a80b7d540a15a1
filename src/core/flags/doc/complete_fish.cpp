// The fish completion script, generated from the flag table.
#include "core/flags/doc/completions.h"
#include "core/flags/doc/replace.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

namespace {

// Tells whether a flag was given, on the command line or in the configuration file
// (read once per fish session), so negations are offered only after their flag.
constexpr std::string_view kPrelude = R"TXT(# Usage: __vlk_contains_opt LONG [SHORT]
function __vlk_contains_opt --description 'Specify usage: __vlk_contains_opt LONG [SHORT]'
    if not set -q __vlk_config_read
        set -g __vlk_config_read 1
        set -g __vlk_config_args
        if set -q VELKIN_CONFIG_PATH; and test -r "$VELKIN_CONFIG_PATH"
            for line in (cat -- "$VELKIN_CONFIG_PATH")
                set line (string trim -- $line)
                if test -n "$line"; and not string match -q -- '#*' $line
                    set -ga __vlk_config_args $line
                end
            end
        end
    end
    set -l args (commandline -cpo) $__vlk_config_args
    if contains -- "--$argv[1]" $args; or string match -q -- "--$argv[1]=*" $args
        return 0
    end
    if set -q argv[2]; and test -n "$argv[2]"
        set -l short (string escape --style=regex -- $argv[2])
        if string match -qr -- "^-[^-]*$short" $args
            return 0
        end
    end
    return 1
end
)TXT";

}  // namespace

// Writes the helper function first, then one complete line per flag, followed by a conditional
// line if the flag has a negation.
std::string render_fish_completion() {
  std::string out(kPrelude);
  out += '\n';
  for (const Flag* f : flag_table()) {
    std::string short_opt;
    std::string bare_short;
    // The short name is kept in two forms, such as "-s i" for the option declaration and a bare
    // "i" for the helper's second argument. Both stay empty when there is none.
    if (auto s = f->short_name()) short_opt = std::string("-s ") + *s, bare_short = std::string(1, *s);
    std::string doc(f->brief());
    // Descriptions end up in single-quoted fish strings, so '.' must become \'.\' or the quote
    // would end the string early.
    replace_all(doc, "'", "\\'");

    std::string line = "complete -c vlk !SHORT! -l !LONG! -d '!DOC!'";
    replace_all(line, "!SHORT!", short_opt);
    replace_all(line, "!LONG!", f->long_name());
    // Replaced last, so the text of a description is never searched for the other placeholders.
    replace_all(line, "!DOC!", doc);
    std::span<const std::string_view> choices = f->value_choices();
    // In fish, -r makes the option require a value, -f turns file names off and -F forces them on.
    switch (f->completion_kind()) {
      case CompletionKind::Command: line += " -r -f -a '(__fish_complete_command)'"; break;
      // The script receives a literal \t, which fish reads as a tab when it evaluates the list.
      // "rust: *.rs" thus becomes the candidate "rust" with the rest as its description.
      case CompletionKind::FileType: line += " -r -f -a '(vlk --type-list | string replace : \\t)'"; break;
      case CompletionKind::Encoding:
        line += " -r -f -a '";
        line += encodings_text();
        line += "'";
        break;
      case CompletionKind::Path: line += " -r -F"; break;
      // A switch adds nothing here. A flag with free-form values still gets -r -f, so fish neither
      // treats it as a switch nor suggests files for it.
      case CompletionKind::Plain:
        if (!choices.empty()) {
          line += " -r -f -a '";
          for (std::size_t i = 0; i < choices.size(); i++) {
            if (i > 0) line += ' ';
            line += choices[i];
          }
          line += "'";
        } else if (!f->expects_switch()) {
          line += " -r -f";
        }
        break;
    }
    out += line;
    out += '\n';
    if (auto neg = f->negated_name()) {
      // Without a short name the helper gets only the long name and skips its search of
      // short-option clusters.
      std::string nl = "complete -c vlk -l !NEGATED! -n '__vlk_contains_opt !LONG! !SHORT!' -d '!DOC!'\n";
      replace_all(nl, "!NEGATED!", *neg);
      replace_all(nl, "!SHORT!", bare_short);
      replace_all(nl, "!LONG!", f->long_name());
      replace_all(nl, "!DOC!", doc);
      out += nl;
    }
  }
  return out;
}

}  // namespace vlk::flags
