/*
 * Checks the generated completion scripts both as text and by running them in real shells. The
 * text tests derive their expected names from the flag table, so a renderer that drops, repeats or
 * invents a name fails. The bash, fish and interactive zsh tests load a script written to a
 * scratch directory, put a small substitute for vlk first on PATH and compare the candidates the
 * shell reports. PowerShell output is checked as text only, and the last test pins the order of
 * the hyperlink aliases.
 */
#include "core/flags/doc/completions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "base/testing/need.h"
#include "core/flags/doc/test_util.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {
namespace {

using testing::CommandResult;
using testing::ScratchDir;
using testing::run_command;

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
  return n;
}

// Runs of separators give no empty words: "a  b" yields "a" and "b". The end of the text closes
// the last word.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of(" \n\t", i);
    if (j == std::string::npos) j = text.size();
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Every name the parser accepts, but no alias: long, short and negated.
std::vector<std::string> all_names() {
  // The order within a flag is long, short, negated, as in the bash renderer. The bash test
  // compares the names as a sequence, so the two must stay in step.
  std::vector<std::string> names;
  for (const Flag* f : flag_table()) {
    names.push_back("--" + std::string(f->long_name()));
    if (auto s = f->short_name()) names.push_back(std::string("-") + *s);
    if (auto n = f->negated_name()) names.push_back("--" + std::string(*n));
  }
  return names;
}

// A stand-in for the vlk binary: its type list is all the scripts ask of it.
struct ShellFixture {
  ScratchDir dir;
  ShellFixture() {
    run_command("mkdir -p '" + dir.path() + "/bin'");
    // The program prints the same three types whatever its arguments are. The doubled backslashes
    // leave \n for the shell's own printf to expand.
    dir.write("bin/vlk", "#!/bin/sh\nprintf 'make: *.mk, Makefile\\nrust: *.rs\\npython: *.py, *.pyi\\n'\n", true);
  }
  // The trailing space lets callers put a command directly after this prefix. The fixture's bin
  // directory comes first, so it hides an installed vlk.
  std::string env() const { return "PATH='" + dir.path() + "/bin':\"$PATH\" "; }
};

TEST(BashCompletion, OptionListAndCases) {
  std::string script = render_bash_completion();
  EXPECT_EQ(script.rfind("_vlk() {\n", 0), 0u);
  EXPECT_NE(script.find("\ncomplete -F _vlk -o bashdefault -o default vlk\n"), std::string::npos);
  // The two dashes in the search text skip the earlier opts="" that initializes the variable.
  std::size_t opts_at = script.find("opts=\"--");
  ASSERT_NE(opts_at, std::string::npos);
  // The offset 6 is the length of opts=" and the text runs up to the next double quote.
  std::string opts = script.substr(opts_at + 6, script.find('"', opts_at + 6) - opts_at - 6);
  EXPECT_TRUE(opts.ends_with(" <PATTERN> <PATH>...")) << opts.substr(opts.size() - 40);
  std::vector<std::string> words = words_of(opts);
  // Drops the two operand placeholders, leaving just the flag names for the comparison.
  words.resize(words.size() - 2);
  EXPECT_EQ(words, all_names());
  EXPECT_EQ(opts.find("maxdepth"), std::string::npos);
  EXPECT_EQ(opts.find("passthrough"), std::string::npos);
  // The newline, the eight spaces and the closing parenthesis pin a whole case label, so --hidden
  // cannot be counted inside a longer name. The hand-written type case is indented deeper and
  // joins its names with bars, so it does not count either.
  for (const std::string& n : all_names()) EXPECT_EQ(count_of(script, "\n        " + n + ")\n"), 1u) << n;
  EXPECT_NE(script.find("        --color)\n          COMPREPLY=($(compgen -W \"never auto always ansi\" -- "
                        "\"${cur}\"))\n          return 0\n          ;;"),
            std::string::npos);
  // --hidden has no list of values, so its case completes file names.
  EXPECT_NE(script.find("        --hidden)\n          COMPREPLY=($(compgen -f \"${cur}\"))\n"), std::string::npos);
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

TEST(BashCompletion, CompletesInBash) {
  VLK_NEED(testing::have_program("bash"), "bash");
  ShellFixture fx;
  std::string path = fx.dir.write("vlk.bash", render_bash_completion());
  // cword is the index of the word being completed, with the command itself at 0. The words are
  // pasted into an outer single-quoted string, so the '' in the last case closes and reopens those
  // quotes. Index 2 is then unset, the current word is empty and all three types are offered.
  struct Case {
    std::string words;
    int cword;
    std::string want;
  } cases[] = {
      {"vlk --hid", 1, "--hidden\n"},
      {"vlk --no-hea", 1, "--no-heading\n"},
      {"vlk --color a", 2, "auto\nalways\nansi\n"},
      {"vlk --type ru", 2, "rust\n"},
      {"vlk -t p", 2, "python\n"},
      {"vlk --type-not ''", 2, "make\nrust\npython\n"},
  };
  for (const Case& c : cases) {
    // Calls the completion function directly with the variables bash would set on a tab. The
    // script's path travels as $0, which keeps it out of the quoted program text.
    CommandResult r = run_command(fx.env() + "bash --norc --noprofile -c 'source \"$0\"; COMP_WORDS=(" + c.words +
                                  "); COMP_CWORD=" + std::to_string(c.cword) +
                                  "; _vlk; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + path + "'");
    EXPECT_EQ(r.status, 0) << c.words << ": " << r.out;
    EXPECT_EQ(r.out, c.want) << c.words;
  }
  // complete -p prints the registration in bash's own order, with the -o options ahead of -F,
  // unlike the line in the script.
  CommandResult reg = run_command("bash --norc --noprofile -c 'source \"$0\"; complete -p vlk' '" + path + "'");
  EXPECT_EQ(reg.out, "complete -o bashdefault -o default -F _vlk vlk\n");
}

TEST(FishCompletion, OneLinePerNameWithTheRightValueCompletion) {
  std::string script = render_fish_completion();
  EXPECT_EQ(script.rfind("# Usage: __vlk_contains_opt LONG [SHORT]\nfunction __vlk_contains_opt", 0), 0u);
  for (const Flag* f : flag_table()) {
    // With no short name this is empty and two spaces remain before -l, just as the renderer
    // leaves them.
    std::string s = f->short_name() ? std::string("-s ") + *f->short_name() : "";
    // Requiring -d right after the name excludes longer names and the negation lines, which have a
    // condition there.
    EXPECT_EQ(count_of(script, "complete -c vlk " + s + " -l " + std::string(f->long_name()) + " -d '"), 1u)
        << f->long_name();
    if (auto n = f->negated_name()) {
      EXPECT_EQ(count_of(script, "complete -c vlk -l " + std::string(*n) + " -n '__vlk_contains_opt " +
                                     std::string(f->long_name()) + " " +
                                     (f->short_name() ? std::string(1, *f->short_name()) : "") + "' -d '"),
                1u)
          << *n;
    }
  }
  EXPECT_NE(script.find(" -l pre -d 'Search output of COMMAND for each PATH.' -r -f -a '(__fish_complete_command)'\n"),
            std::string::npos);
  EXPECT_NE(script.find(" -l type -d 'Only search files matching TYPE.' -r -f -a '(vlk --type-list | string replace : "
                        "\\t)'\n"),
            std::string::npos);
  EXPECT_NE(script.find(" -l encoding -d 'Specify the text encoding of files to search.' -r -f -a '" +
                        std::string(encodings_text()) + "'\n"),
            std::string::npos);
  EXPECT_NE(script.find(" -l ignore-file -d 'Specify additional ignore files.' -r -F\n"), std::string::npos);
  EXPECT_NE(script.find(" -l hidden -d 'Search hidden files and directories.'\n"), std::string::npos);
  EXPECT_NE(script.find(" -l max-count -d 'Limit the number of matching lines.' -r -f\n"), std::string::npos);
  EXPECT_NE(script.find("-d 'Make \\'.\\' match line terminators.'"), std::string::npos);
}

TEST(FishCompletion, CompletesInFish) {
  VLK_NEED(testing::have_program("fish"), "fish");
  ShellFixture fx;
  std::string path = fx.dir.write("vlk.fish", render_fish_completion());
  // The comment line and the padded flag exercise the helper's skipping and trimming. The file
  // supplies --heading, which is why the last case offers --no-heading without the flag on the
  // command line.
  std::string config = fx.dir.write("config", "# defaults\n  --heading  \n");
  // The expected text is a candidate, a tab and its description. Only the colon of a type line is
  // replaced, so "rust: *.rs" keeps a space after the tab. In "-i." the helper finds the short
  // name "." behind another letter of the same cluster, which counts as giving --hidden.
  struct Case {
    std::string line, want;
  } cases[] = {
      {"vlk --hid", "--hidden\tSearch hidden files and directories.\n"},
      {"vlk --type ru", "rust\t *.rs\n"},
      {"vlk --color an", "ansi\tWhen to use color.\n"},
      {"vlk --encoding utf-16", "utf-16\tSpecify the text encoding of files to search.\n"
                                "utf-16be\tSpecify the text encoding of files to search.\n"
                                "utf-16le\tSpecify the text encoding of files to search.\n"},
      // Negations are offered only after their flag, in any spelling.
      {"vlk --no-hid", ""},
      {"vlk --hidden --no-hid", "--no-hidden\tSearch hidden files and directories.\n"},
      {"vlk -i. --no-hid", "--no-hidden\tSearch hidden files and directories.\n"},
      {"vlk --no-heading", "--no-heading\tPrint matches grouped by each file.\n"},
  };
  for (const Case& c : cases) {
    // complete -C prints the candidates for a given line without a terminal. A new fish runs for
    // each case, so the configuration, read once per session, is read afresh each time.
    CommandResult r = run_command(fx.env() + "VELKIN_CONFIG_PATH='" + config +
                                  "' fish --no-config -c 'source $argv[1]; complete -C \"" + c.line + "\"' '" +
                                  path + "'");
    EXPECT_EQ(r.status, 0) << c.line << ": " << r.out;
    EXPECT_EQ(r.out, c.want) << c.line;
  }
}

// The zsh script prints its argument specifications when asked; the option names in
// them must be exactly the parser's names.
TEST(ZshCompletion, SpecificationsNameEveryFlagOnce) {
  std::string script = render_zsh_completion();
  EXPECT_EQ(script.rfind("#compdef vlk\n", 0), 0u);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_EQ(script.find("!ENCODINGS!"), std::string::npos);
  EXPECT_EQ(script.find("!HYPERLINK_ALIASES!"), std::string::npos);
  // The zsh list keeps the order of the alias table, with "none" between "macvim" and "textmate",
  // unlike the listing order checked in the last test.
  EXPECT_NE(script.find("    macvim:\"MacVim scheme (mvim://)\"\n    none:\"disable hyperlinks\"\n    textmate:"),
            std::string::npos);
  VLK_NEED(testing::have_program("zsh"), "zsh");
  ScratchDir dir;
  std::string path = dir.write("_vlk", script);
  CommandResult r = run_command("_VLK_COMPLETE_LIST_ARGS=1 zsh -f -c 'source \"$0\"' '" + path + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, int> seen;
  // When the last line has no newline, nl is npos and substr stops at the end of the output, after
  // which the loop ends.
  for (std::size_t i = 0; i < r.out.size();) {
    std::size_t nl = r.out.find('\n', i);
    std::string spec = r.out.substr(i, nl - i);
    i = nl == std::string::npos ? r.out.size() : nl + 1;
    // A leading plus introduces an option group in zsh's _arguments, not an option.
    if (spec.empty() || spec[0] == '+') continue;
    // Removes the parenthesized exclusion list, then the star that marks a repeatable option.
    // "(--a)*--b=[x]:y:" becomes "--b=[x]:y:", is cut to "--b=" at the bracket and ends as "--b".
    if (spec[0] == '(') spec.erase(0, spec.find(')') + 1);
    if (!spec.empty() && spec[0] == '*') spec.erase(0, 1);
    if (spec.empty() || spec[0] != '-') continue;  // an operand
    // The trailing = or + tells zsh how a value attaches and is not part of the name. The length
    // check in the loop keeps a two-character name whole even if it ends in one of them.
    std::string name = spec.substr(0, spec.find_first_of("[:"));
    while (name.size() > 2 && (name.back() == '=' || name.back() == '+')) name.pop_back();
    seen[name]++;
  }
  // Comparing counts rather than sets makes a repeated specification fail as well as a missing or
  // extra one.
  std::map<std::string, int> want;
  for (const std::string& n : all_names()) want[n] = 1;
  EXPECT_EQ(seen, want);
}

// Drives an interactive zsh through a pseudo-terminal: it types a line and a tab, and
// the matches the completion system considers are recorded in a file.
TEST(ZshCompletion, CompletesInZsh) {
  VLK_NEED(testing::have_program("zsh"), "zsh");
  ShellFixture fx;
  run_command("mkdir -p '" + fx.dir.path() + "/fpath'");
  // compinit looks for files in fpath whose first line is a #compdef tag, so the script is stored
  // there under its function name.
  fx.dir.write("fpath/_vlk", render_zsh_completion());
  // The first raw string stops after "fpath=(" so that the scratch path can be spliced in. The
  // compadd wrapper passes calls with -O, -A or -D straight through, since they fill arrays
  // instead of adding matches. For other calls it first collects the matches with -A, logs them to
  // VLK_OUT and then adds them as usual.
  std::string setup = fx.dir.write("setup.zsh", R"(PS1='%% '
fpath=()" + fx.dir.path() + R"(/fpath $fpath)
autoload -Uz compinit && compinit -u -D
# No listing: a long one would stop to ask before it is shown.
unsetopt auto_list list_beep
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  local -a __hits
  builtin compadd -A __hits "$@"
  (( $#__hits )) && print -rl -- $__hits >> $VLK_OUT
  builtin compadd "$@"
}
# Tab completes, then marks the end, so the driver types on only afterwards: input
# that is already waiting can cut a completion short.
_vlk_test_complete() { zle complete-word; print -r END >> $VLK_OUT }
zle -N _vlk_test_complete
bindkey '^I' _vlk_test_complete
)");
  // Takes the output file, the setup script and the line to type. The output is emptied first so
  // hits from an earlier case cannot leak in. READY is typed as RE''ADY, so the terminal's echo of
  // the command does not match, only its result. The driver waits up to about 5 seconds for END,
  // clears the line with Ctrl-U and then waits up to about 10 seconds for DONE.
  std::string driver = fx.dir.write("drive.zsh", R"(zmodload zsh/zpty
export VLK_OUT=$1
: > $VLK_OUT
zpty vlkc 'zsh -f -i'
zpty -w vlkc "source $2; print RE''ADY"
zpty -r vlkc line '*READY*' || exit 3
zpty -w -n vlkc "$3"$'\t'
for i in {1..100}; do
  grep -q '^END$' $VLK_OUT && break
  sleep 0.05
done
zpty -w -n vlkc $'\C-u'
zpty -w vlkc 'print -r DONE >> $VLK_OUT; exit'
for i in {1..100}; do
  grep -q '^DONE$' $VLK_OUT && break
  sleep 0.1
done
zpty -d vlkc
)");
  // For values after an equals sign or a colon, the expected hits hold just the part being
  // completed: "--colors=match:f" gives "fg".
  struct Case {
    std::string line;
    std::vector<std::string> want;
  } cases[] = {
      {"vlk --hid", {"--hidden"}},
      {"vlk --type ru", {"rust"}},
      {"vlk -t py", {"python"}},
      {"vlk --engine=p", {"pcre2"}},
      {"vlk --encoding=utf-16", {"utf-16", "utf-16be", "utf-16le"}},
      {"vlk --colors=ma", {"match"}},
      {"vlk --colors=match:f", {"fg"}},
      {"vlk --hyperlink-format=vsc", {"vscode", "vscode-insiders", "vscodium"}},
      {"vlk --type-add=src:include:make,ru", {"rust"}},
      {"vlk --no-hea", {"--no-heading"}},
  };
  // Returns a set because the completion system may add the same match in several calls and the
  // order does not matter. The line is passed in single quotes, so a case must not contain one.
  auto complete = [&](const std::string& line) {
    std::string out = fx.dir.path() + "/out";
    CommandResult r = run_command(fx.env() + "zsh -f '" + driver + "' '" + out + "' '" + setup + "' '" + line + "'");
    EXPECT_EQ(r.status, 0) << line << ": " << r.out;
    std::set<std::string> hits;
    for (const std::string& w : words_of(testing::read_file(out)))
      if (w != "DONE" && w != "END") hits.insert(w);
    return hits;
  };
  for (const Case& c : cases)
    EXPECT_EQ(complete(c.line), std::set<std::string>(c.want.begin(), c.want.end())) << c.line;
  // A bare "--" lists the flags but keeps the negations out of the way.
  std::set<std::string> all = complete("vlk --");
  // --no-ignore is itself a flag's long name and --ignore its negation, so what is hidden depends
  // on the flag table and not on a "no-" prefix.
  EXPECT_TRUE(all.contains("--heading") && all.contains("--no-ignore")) << all.size();
  EXPECT_FALSE(all.contains("--no-heading") || all.contains("--ignore"));
}

TEST(PowerShellCompletion, OneResultPerName) {
  std::string script = render_powershell_completion();
  EXPECT_EQ(script.rfind("using namespace System.Management.Automation\n", 0), 0u);
  EXPECT_NE(script.find("Register-ArgumentCompleter -Native -CommandName 'vlk'"), std::string::npos);
  for (const Flag* f : flag_table()) {
    std::string doc(f->brief());
    // Doubles each quote, then resumes two characters on, past the pair. Otherwise the search
    // would find the second quote of the pair and never finish.
    for (std::size_t at = doc.find('\''); at != std::string::npos; at = doc.find('\'', at + 2)) doc.insert(at, "'");
    // The newlines on both sides make a hit cover a whole entry. The dash belongs to the inserted
    // text but not to the name shown in the list.
    auto line = [&](const std::string& dash, const std::string& name) {
      return "\n      [CompletionResult]::new('" + dash + name + "', '" + name +
             "', [CompletionResultType]::ParameterName, '" + doc + "')\n";
    };
    EXPECT_EQ(count_of(script, line("--", std::string(f->long_name()))), 1u) << f->long_name();
    if (auto s = f->short_name()) {
      EXPECT_EQ(count_of(script, line("-", std::string(1, *s))), 1u) << *s;
    }
    if (auto n = f->negated_name()) {
      EXPECT_EQ(count_of(script, line("--", std::string(*n))), 1u) << *n;
    }
  }
  EXPECT_NE(script.find("'Make ''.'' match line terminators.'"), std::string::npos);
  // The template has no such call of its own, so the total catches extra entries that the per-name
  // checks would miss.
  EXPECT_EQ(count_of(script, "[CompletionResult]::new("), all_names().size());
}

TEST(HyperlinkDocs, AliasNamesInListingOrder) {
  // "default" and "none" come first and the others follow by name.
  std::vector<std::string_view> want = {"default", "none", "file", "grep+", "kitty", "macvim",
                                        "textmate", "vscode", "vscode-insiders", "vscodium"};
  auto names = sorted_hyperlink_alias_names();
  // Copied into a vector because std::span has no equality operator.
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), want);
  for (const Flag* f : flag_table()) {
    if (f->long_name() != "hyperlink-format") continue;
    // The flag must offer the same names in the same order as the documentation list.
    auto choices = f->value_choices();
    EXPECT_EQ(std::vector<std::string_view>(choices.begin(), choices.end()), want);
  }
}

}  // namespace
}  // namespace vlk::flags
