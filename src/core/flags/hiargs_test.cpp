// Tests of the high-level derivations that users notice: patterns and paths, the
// standard-input heuristic, thread count, display defaults, binary detection, host names.
#include "core/flags/hiargs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

using Strings = std::vector<std::string>;

// The fake environment of one case, which build() turns into HiArgsEnv callbacks. The defaults
// describe output to a pipe, standard input judged not readable, and eight processors.
struct Env {
  bool tty = false;
  bool readable_stdin = false;
  unsigned cpus = 8;
  // Independent of readable_stdin: this decides what "-f -" reads, the flag only what the
  // heuristic for the implicit path is told. A case may set either one alone.
  std::string stdin_data;  // given through a pipe when not empty

  // The with_ methods change a copy, so calls can be chained and an Env shared by several cases
  // stays as it was.
  Env with_tty(bool on) const { Env e = *this; e.tty = on; return e; }
  Env with_stdin() const { Env e = *this; e.readable_stdin = true; return e; }
  Env with_cpus(unsigned n) const { Env e = *this; e.cpus = n; return e; }
  Env with_data(std::string d) const { Env e = *this; e.stdin_data = std::move(d); return e; }
};

// Each test gets its own temporary directory. Tests go through ok() when the derivation must
// succeed and err() when they want the error text; both run the real flag parser by way of
// build().
class HiArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; a pointer to a string literal
    // would not do.
    char tmpl[] = "/tmp/vlk_hiargs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Writes in binary mode, so invalid UTF-8 and line ends reach the disk unchanged. Returns the
  // full path for use as an argument.
  std::string file(const std::string& name, const std::string& content, mode_t mode = 0644) {
    std::string p = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement. The content is therefore
    // complete before the path is used, and a script is no longer open for writing when it is run.
    std::ofstream(p, std::ios::binary) << content;
    chmod(p.c_str(), mode);
    return p;
  }

  // Parses `args` as a command line would be, then derives the high-level settings from a fixed
  // environment, so results don't depend on the machine's terminal, processors or host name.
  base::Result<HighLevelArgs> build(const Strings& args, const Env& e = {}) {
    LowLevelArgs low;
    auto parsed = parse_into(args, low);
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a function
    // that returns one. The message is evaluated only on failure, so error() isn't called on a
    // good result.
    EXPECT_TRUE(parsed.has_value()) << parsed.error().display();
    HiArgsEnv env;
    // The glob tests match paths below /work, so they depend on this value.
    env.current_dir = [] { return base::Result<std::string>("/work"); };
    env.stdout_is_terminal = [tty = e.tty] { return tty; };
    env.is_readable_stdin = [r = e.readable_stdin] { return r; };
    env.cpu_count = [n = e.cpus] { return n; };
    env.platform_hostname = [] { return std::optional<std::string>("plat"); };
    int p[2] = {-1, -1};
    if (!e.stdin_data.empty()) {
      EXPECT_EQ(pipe(p), 0);
      // Nobody reads the pipe yet, so the data must fit in its buffer or this write would block.
      // The cases pass only a few bytes.
      EXPECT_EQ(write(p[1], e.stdin_data.data(), e.stdin_data.size()), static_cast<ssize_t>(e.stdin_data.size()));
      // Closing the write end lets the reader see end of file after the data; with it open,
      // reading to the end would wait forever.
      close(p[1]);
      env.stdin_fd = p[0];
    } else {
      // Ends at once when read, so a test never waits for the standard input of the test runner.
      env.stdin_fd = open("/dev/null", O_RDONLY);
    }
    auto h = HighLevelArgs::from_low_level(std::move(low), env);
    // Closed only after the derivation, because "-f -" is read from this descriptor while
    // from_low_level runs.
    close(env.stdin_fd);
    return h;
  }
  // On failure the test is marked failed and default settings come back, so the remaining checks
  // still run without touching a missing value.
  HighLevelArgs ok(const Strings& args, const Env& e = {}) {
    auto h = build(args, e);
    EXPECT_TRUE(h.has_value()) << h.error().display();
    return h ? std::move(*h) : HighLevelArgs{};
  }
  // The fixed text for success makes an unexpected success show up as a readable mismatch, and
  // lets a test compare with it to assert that there is no error.
  std::string err(const Strings& args, const Env& e = {}) {
    auto h = build(args, e);
    return h ? std::string("no error") : h.error().display();
  }
  std::string dir_;
};

// Without -e or -f the first positional is the pattern and the rest are paths; with them, or in a
// listing mode, all positionals are paths. With no path given, readable standard input is searched
// as "-", unless patterns came from it or files are being listed; then the path is "./".
TEST_F(HiArgs, PatternsAndPaths) {
  struct Case {
    Strings args;
    Env env;
    Strings patterns, paths;
    // one_file is false for several paths and for a directory, such as "/" or the implicit "./",
    // and true for "-".
    bool implicit, one_file;
  };
  // Only the heuristic's answer changes here; there is no data, so the descriptor is still
  // /dev/null.
  Env piped = Env{}.with_stdin();
  // In the "-f -" rows, "a\r\nb\n\na\n" gives a, b and an empty pattern: the \r goes with the line
  // end, the blank line counts as a pattern, the second a is dropped, and the last newline adds
  // nothing.
  const Case cases[] = {
      {{"foo"}, {}, {"foo"}, {"./"}, true, false},
      {{"foo"}, piped, {"foo"}, {"-"}, true, true},
      {{"-e", "a", "x", "y"}, {}, {"a"}, {"x", "y"}, false, false},
      {{"x", "y"}, {}, {"x"}, {"y"}, false, true},
      {{"--regexp", "a", "--regexp", "a", "--regexp", "b"}, {}, {"a", "b"}, {"./"}, true, false},
      {{"--files", "-e", "a", "x"}, {}, {}, {"x"}, false, true},
      {{"--type-list", "pat"}, piped, {}, {"pat"}, false, true},
      {{"--files"}, piped, {}, {"./"}, true, false},
      {{"-f", "-"}, Env{}.with_stdin().with_data("a\r\nb\n\na\n"), {"a", "b", ""}, {"./"}, true, false},
      // Repeats between kept patterns: the kept ones close up in their first-seen order.
      {{"-f", "-", "-e", "y"}, Env{}.with_stdin().with_data("x\ny\nx\nz\ny\n\nw\nz\n"), {"x", "y", "z", "", "w"},
       {"./"}, true, false},
      {{"-", "-"}, {}, {"-"}, {"-"}, false, true},
      {{"p", "/"}, {}, {"p"}, {"/"}, false, false},
  };
  for (const auto& c : cases) {
    // Names the arguments in each failure below, including those reported inside ok().
    SCOPED_TRACE(testing::PrintToString(c.args));
    HighLevelArgs h = ok(c.args, c.env);
    EXPECT_EQ(h.patterns, c.patterns);
    EXPECT_EQ(h.paths, c.paths);
    EXPECT_EQ(h.has_implicit_path, c.implicit);
    EXPECT_EQ(h.is_one_file, c.one_file);
  }
}

TEST_F(HiArgs, PatternErrors) {
  std::string bad = file("pats", "a\nb\nc\xFF\nd\n");
  Env piped = Env{}.with_stdin().with_data("x\n");
  EXPECT_EQ(err({}), "velkin requires at least one pattern to execute a search");
  EXPECT_EQ(err({"\xFF"}), "pattern given is not valid UTF-8");
  // The first "-f -" uses up standard input, so the second is an error and not an empty pattern
  // list.
  EXPECT_EQ(err({"-f", "-", "-f", "-"}, piped), "error reading -f/--file from stdin: stdin has already been consumed");
  EXPECT_EQ(err({"-f", "-", "-"}, piped), "error: attempted to read patterns from stdin while also searching stdin");
  EXPECT_EQ(err({"-f", dir_ + "/missing"}), dir_ + "/missing: No such file or directory (os error 2)");
  EXPECT_EQ(err({"-f", bad}), bad + ":3: found invalid UTF-8 in pattern at byte offset 1: c\\xFF (disable Unicode "
                                    "mode and use hex escape sequences to match arbitrary bytes in a pattern, e.g., "
                                    "'(?-u)\\xFF')");
  // Standard input is not marked readable here: an explicit "-f -" reads it whatever the heuristic
  // says. The 11 characters compared are just the source and line prefix.
  EXPECT_EQ(err({"-f", "-"}, Env{}.with_data("ok\n\xFE\n")).substr(0, 11), "<stdin>:2: ");
  // An empty pattern file contributes nothing, so nothing can match.
  HighLevelArgs empty = ok({"-f", file("empty", "")});
  EXPECT_FALSE(empty.can_match());
  // With -v and no patterns every line is a non-match, so there is something to print.
  EXPECT_TRUE(ok({"-v", "-f", file("empty2", "")}).can_match());
  EXPECT_FALSE(ok({"-m", "0", "x"}).can_match());
  EXPECT_TRUE(ok({"x"}).can_match());
}

// Covers three adjustments: the counting mode that follows from -o and -v, the number of threads,
// and the effect of sorting on it.
TEST_F(HiArgs, ModeFixUpsThreadsAndSort) {
  EXPECT_EQ(ok({"-c", "-o", "x"}).mode, RunMode::search(OutputMode::CountMatches));
  EXPECT_EQ(ok({"--count-matches", "-v", "x"}).mode, RunMode::search(OutputMode::Count));
  // Shows the order of the two adjustments. -v leaves Count alone, then -o makes it CountMatches;
  // the other way round, -v would turn CountMatches back into Count.
  EXPECT_EQ(ok({"-c", "-o", "-v", "x"}).mode, RunMode::search(OutputMode::CountMatches));
  EXPECT_EQ(ok({"--threads", "100", "x"}).threads, 100u);
  EXPECT_EQ(ok({"-j", "100000", "x"}).threads, 100000u);
  // The largest uint64_t. A number given by the user is kept as it is, without the cap on the
  // default.
  EXPECT_EQ(ok({"-j", "18446744073709551615", "x"}).threads, 18446744073709551615u);
  // The default is the processor count but at most 12, so 64 gives 12. In the next check a count
  // of 0 is raised to 1, so there is always a thread.
  EXPECT_EQ(ok({"x"}, Env{}.with_cpus(64)).threads, 12u);
  EXPECT_EQ(ok({"x"}, Env{}.with_cpus(0)).threads, 1u);
  EXPECT_EQ(ok({"x", file("one", "")}).threads, 1u);
  // Sorting wins over an explicit -j, because the order needs a sequential search.
  EXPECT_EQ(ok({"--sort", "path", "-j8", "x"}).threads, 1u);
  EXPECT_EQ(ok({"--sortr", "modified", "x"}).threads, 1u);
  EXPECT_EQ(ok({"--sort", "accessed", "x"}).sort->key, SortKey::Accessed);
  EXPECT_EQ(err({"x"}, {}), "no error");
}

// Calls from_low_level directly, since build() always supplies a working current directory. The
// other callbacks come from the real system.
TEST_F(HiArgs, CurrentDirectoryFailure) {
  LowLevelArgs low;
  ASSERT_TRUE(parse_into({"x"}, low));
  HiArgsEnv env = HiArgsEnv::system();
  env.current_dir = [] { return base::Result<std::string>(std::unexpected(base::Error::io(ENOENT))); };
  auto h = HighLevelArgs::from_low_level(std::move(low), env);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().display(),
            "failed to get current working directory: No such file or directory (os error 2)\ndid your CWD get deleted?");
}

// An unset option takes a default that depends on the terminal, the mode and --vimgrep. On a pipe,
// Auto color is already resolved to Never; on a terminal it stays Auto.
TEST_F(HiArgs, DisplayDefaults) {
  struct Case {
    Strings args;
    bool tty;
    ColorSetting color;
    bool heading, line_number, column, with_filename;
  };
  // --column brings line numbers with it even on a pipe. --vimgrep turns headings off even against
  // --heading, but explicit choices on columns, line numbers and file names still win over it.
  const Case cases[] = {
      // Terminal and pipe defaults.
      {{"x"}, true, ColorSetting::Auto, true, true, false, true},
      {{"x"}, false, ColorSetting::Never, false, false, false, true},
      {{"--color", "always", "x"}, false, ColorSetting::Always, false, false, false, true},
      {{"--column", "x"}, false, ColorSetting::Never, false, true, true, true},
      {{"-n", "x"}, false, ColorSetting::Never, false, true, false, true},
      // --vimgrep, and the flags that still override it.
      {{"--vimgrep", "x"}, true, ColorSetting::Auto, false, true, true, true},
      {{"--vimgrep", "--heading", "x"}, true, ColorSetting::Auto, false, true, true, true},
      {{"--vimgrep", "--no-column", "-N", "-I", "x"}, true, ColorSetting::Auto, false, false, false, false},
      // Summary modes and quiet have no line numbers; JSON has.
      {{"-c", "x"}, true, ColorSetting::Auto, true, false, false, true},
      {{"-q", "x"}, true, ColorSetting::Auto, true, false, false, true},
      {{"--json", "x"}, false, ColorSetting::Never, false, true, false, true},
      {{"--files"}, true, ColorSetting::Auto, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + (c.tty ? " tty" : " pipe"));
    HighLevelArgs h = ok(c.args, Env{}.with_tty(c.tty));
    EXPECT_EQ(h.color, c.color);
    EXPECT_EQ(h.heading, c.heading);
    EXPECT_EQ(h.line_number, c.line_number);
    EXPECT_EQ(h.column, c.column);
    EXPECT_EQ(h.with_filename, c.with_filename);
  }
  // Standard input on a terminal: no line numbers by default.
  EXPECT_FALSE(ok({"x"}, Env{}.with_tty(true).with_stdin()).line_number);
  // Standard input is a single input, so the name is left out; the rows above search "./", a
  // directory, and show it.
  EXPECT_FALSE(ok({"x"}, Env{}.with_stdin()).with_filename);
  // Compares with a present NUL, which is not the same as the empty optional checked next.
  EXPECT_EQ(ok({"-0", "x"}).path_terminator, '\0');
  EXPECT_FALSE(ok({"x"}).path_terminator.has_value());
}

TEST_F(HiArgs, StatsQuitEarlyAndFileSeparator) {
  EXPECT_TRUE(ok({"--json", "x"}).stats.has_value());
  EXPECT_TRUE(ok({"--stats", "x"}).stats.has_value());
  // Listing files searches nothing, so --stats has no effect there.
  EXPECT_FALSE(ok({"--stats", "--files"}).stats.has_value());
  EXPECT_FALSE(ok({"x"}).stats.has_value());
  EXPECT_TRUE(ok({"-q", "x"}).quit_early);
  // Quiet alone may stop at the first match; with statistics requested the search has to go on.
  EXPECT_FALSE(ok({"-q", "--stats", "x"}).quit_early);

  struct Case {
    Strings args;
    bool tty;
    std::optional<std::string> separator;
  };
  // A count given by -A or -B overrides the shared one from -C, even when it is 0. So "-C1 -A0
  // -B0" means no context and no separator, while "-C1 -A0" still has one line before, and gets
  // "--".
  const Case cases[] = {
      {{"x"}, true, ""},
      {{"x"}, false, std::nullopt},
      {{"-A1", "x"}, false, "--"},
      {{"-C1", "-A0", "-B0", "x"}, false, std::nullopt},
      {{"-C1", "-A0", "x"}, false, "--"},
      {{"-A1", "--context-separator", "==", "x"}, false, "=="},
      {{"-A1", "--no-context-separator", "x"}, false, std::nullopt},
      {{"--passthru", "x"}, false, std::nullopt},
      {{"-c", "x"}, true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ok(c.args, Env{}.with_tty(c.tty)).file_separator, c.separator) << testing::PrintToString(c.args);
}

// Files named on the command line and files found by walking have separate settings: by default a
// NUL byte is converted in the former and ends the search of the latter.
TEST_F(HiArgs, BinaryDetectionAndMmap) {
  using BD = quenn_searcher::BinaryDetection;
  using quenn_searcher::MmapPolicy;
  struct Case {
    Strings args;
    BD explicit_, walked;
  };
  // --null-data makes NUL an ordinary line end, so detection is off even when --binary is given.
  const Case cases[] = {
      {{"x"}, BD::convert('\0'), BD::quit('\0')},
      {{"--binary", "x"}, BD::convert('\0'), BD::convert('\0')},
      {{"-uuu", "x"}, BD::convert('\0'), BD::convert('\0')},
      {{"-a", "x"}, BD::none(), BD::none()},
      {{"--null-data", "--binary", "x"}, BD::none(), BD::none()},
  };
  for (const auto& c : cases) {
    HighLevelArgs h = ok(c.args);
    EXPECT_EQ(h.explicit_binary_detection, c.explicit_) << testing::PrintToString(c.args);
    EXPECT_EQ(h.walked_binary_detection, c.walked) << testing::PrintToString(c.args);
  }
  // Element 0 is the pattern, so the list ends up with ten file paths, the most for which memory
  // maps are tried by default. One more file switches them off.
  Strings ten = {"x"};
  for (int i = 0; i < 10; i++) ten.push_back(file("f" + std::to_string(i), ""));
  EXPECT_EQ(ok(ten).mmap, MmapPolicy::Try);
  Strings eleven = ten;
  eleven.push_back(file("f10", ""));
  EXPECT_EQ(ok(eleven).mmap, MmapPolicy::Never);
  EXPECT_EQ(ok({"x", dir_}).mmap, MmapPolicy::Never);
  EXPECT_EQ(ok({"--mmap", "x", dir_}).mmap, MmapPolicy::Try);
  // ten[1] is the first file, because ten[0] is the pattern. A single file would get Try without
  // the flag.
  EXPECT_EQ(ok({"--no-mmap", "x", ten[1]}).mmap, MmapPolicy::Never);
}

TEST_F(HiArgs, ColorRulesAndHyperlinkHost) {
  // User rules are applied on top of the defaults: match loses its style, line keeps its green and
  // gains an underline, and path stays cyan.
  quenn_printer::OutputColors colors = ok({"--colors", "match:none", "--colors", "line:style:underline", "x"}).color_specs;
  EXPECT_TRUE(colors.match.is_empty());
  EXPECT_EQ(colors.path.fg, base::ColorValue::of(base::NamedColor::Cyan));
  EXPECT_EQ(colors.line.fg, base::ColorValue::of(base::NamedColor::Green));
  EXPECT_TRUE(colors.line.underline);
  EXPECT_TRUE(ok({"x"}).color_specs.match.bold);
  std::string marker = dir_ + "/ran";
  // The marker file shows whether the program was run, and the spaces around the name check that
  // its output is trimmed.
  std::string good = file("host-good", "#!/bin/sh\ntouch '" + marker + "'\necho '  myhost '\n", 0755);
  std::string blank = file("host-blank", "#!/bin/sh\necho '   '\n", 0755);
  // Prints a usable name but exits with 1, so the exit status must be checked before the output is
  // accepted.
  std::string failing = file("host-fail", "#!/bin/sh\necho other\necho nope >&2\nexit 1\n", 0755);
  struct Case {
    Strings args;
    std::optional<std::string> host;
  };
  // The order matters: the row that really runs the marker program comes last, so that the marker
  // can be checked as absent after the row before it.
  const Case cases[] = {
      {{"--hyperlink-format", "default", "--hostname-bin", blank, "x"}, "plat"},
      {{"--hyperlink-format", "default", "--hostname-bin", failing, "x"}, "plat"},
      {{"--hyperlink-format", "default", "--hostname-bin", dir_ + "/nothere", "x"}, "plat"},
      {{"--hyperlink-format", "default", "x"}, "plat"},
      {{"--hostname-bin", good, "x"}, std::nullopt},  // no format: the program is not run
      {{"--hyperlink-format", "default", "--hostname-bin", good, "x"}, "myhost"},
  };
  // Must be a reference, because the row is recognized below by its address; a copy would never
  // compare equal.
  for (const auto& c : cases) {
    HighLevelArgs h = ok(c.args);
    EXPECT_EQ(h.hyperlink_settings->context.host, c.host) << testing::PrintToString(c.args);
    if (&c == &cases[4]) {
      EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the host-name program ran";
    }
  }
  EXPECT_EQ(ok({"--hyperlink-format", "vscode", "x"}).hyperlink_settings->format.display(),
            "vscode://file{path}:{line}:{column}");
  // The last row created the marker, so it has to go before checking that the "none" format
  // doesn't run the program either.
  unlink(marker.c_str());
  EXPECT_TRUE(ok({"--hyperlink-format", "none", "--hostname-bin", good, "x"}).hyperlink_settings->format.empty());
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the host-name program ran";
}

TEST_F(HiArgs, TypesAndGlobs) {
  EXPECT_EQ(err({"--type-add", "web", "x"}), "invalid definition (format is type:glob, e.g., html:*.html)");
  EXPECT_EQ(err({"-t", "nope", "x"}), "unrecognized file type: nope");
  EXPECT_EQ(err({"--type-clear", "rust", "-t", "rust", "x"}), "unrecognized file type: rust");
  // The first 20 characters end at the opening quote, which leaves the glob library's own wording
  // out of the comparison.
  EXPECT_EQ(err({"-g", "a[", "x"}).substr(0, 20), "error parsing glob '");
  EXPECT_EQ(err({"--pre-glob", "a[", "x"}).substr(0, 20), "error parsing glob '");
  HighLevelArgs h = ok({"--type-add", "web:*.html", "-t", "web", "--iglob", "*.RS", "-g", "*.TXT", "x"});
  EXPECT_TRUE(h.types.matched("a.html", false).is_whitelist());
  // Once a type is selected, a file that matches no selected type is ignored.
  EXPECT_TRUE(h.types.matched("a.css", false).is_ignore());
  // --iglob ignores case and so matches main.rs, while plain -g keeps it and *.TXT misses
  // notes.txt. The paths lie under the current directory that build() supplies.
  EXPECT_TRUE(h.overrides.matched("/work/main.rs", false).is_whitelist());
  EXPECT_FALSE(h.overrides.matched("/work/notes.txt", false).is_whitelist());
  h = ok({"-g", "*.TXT", "--glob-case-insensitive", "x"});
  EXPECT_TRUE(h.overrides.matched("/work/notes.txt", false).is_whitelist());
  EXPECT_TRUE(ok({"x"}).overrides.is_empty());
  EXPECT_TRUE(ok({"x"}).pre_globs.is_empty());
  EXPECT_FALSE(ok({"x"}).types.has_selections());
  // The table is built for the type listing, and for a search only when a type rule needs it.
  EXPECT_FALSE(ok({"--type-list"}).types.definitions().empty());
  EXPECT_TRUE(ok({"-T", "rust", "x"}).types.matched("a.rs", false).is_ignore());
  EXPECT_FALSE(ok({"--pre-glob", "*.pdf", "x"}).pre_globs.is_empty());
}

TEST_F(HiArgs, PathPrinterSettings) {
  // The C++ literal holds two backslashes, which the flag's escape decoding turns into the single
  // byte expected below.
  auto c = make_path_printer(ok({"--files", "-0", "--path-separator", "\\\\"}));
  EXPECT_EQ(c.terminator, 0);
  EXPECT_EQ(c.path_separator, uint8_t{'\\'});
  c = make_path_printer(ok({"--files"}));
  EXPECT_EQ(c.terminator, uint8_t{'\n'});
  EXPECT_FALSE(c.path_separator.has_value());
  EXPECT_TRUE(c.hyperlink->format.empty());
}

// Without a flag, a pipe gets block buffering and a terminal line buffering; the two flags
// override this in either direction.
TEST_F(HiArgs, StdoutWriterForm) {
  using B = quenn_cli::StdoutWriter::Buffering;
  EXPECT_EQ(make_stdout_writer(ok({"x"})).buffering(), B::Block);
  EXPECT_EQ(make_stdout_writer(ok({"--line-buffered", "x"})).buffering(), B::Line);
  EXPECT_EQ(make_stdout_writer(ok({"x"}, Env{}.with_tty(true))).buffering(), B::Line);
  EXPECT_EQ(make_stdout_writer(ok({"--block-buffered", "x"}, Env{}.with_tty(true))).buffering(), B::Block);
  EXPECT_EQ(make_stdout_writer(ok({"--color", "ansi", "x"})).color_choice(), quenn_cli::ColorChoice::AlwaysAnsi);
  EXPECT_EQ(make_stdout_writer(ok({"x"})).color_choice(), quenn_cli::ColorChoice::Never);
}

// A line-buffered writer has to know which byte ends a record. That is NUL with --null-data, and
// with --null only when each record is a bare path; with -c a count follows the path, so the
// newline still ends it.
TEST_F(HiArgs, LineBufferedOutputEndsRecordsWhereTheyEnd) {
  const std::vector<std::pair<std::vector<std::string>, char>> cases = {
      {{"--line-buffered", "x"}, '\n'},
      {{"--line-buffered", "--null-data", "x"}, '\0'},
      {{"--line-buffered", "--null-data", "-c", "x"}, '\0'},
      // --null ends paths with NUL: a record only where the output is a list of paths.
      {{"--line-buffered", "--null", "x"}, '\n'},
      {{"--line-buffered", "--null", "-c", "x"}, '\n'},
      {{"--line-buffered", "--null", "-l", "x"}, '\0'},
      {{"--line-buffered", "--null", "--files-without-match", "x"}, '\0'},
      {{"--line-buffered", "--null", "--files"}, '\0'},
  };
  for (const auto& [args, end] : cases) {
    auto w = make_stdout_writer(ok(args));
    EXPECT_EQ(w.buffering(), quenn_cli::StdoutWriter::Buffering::Line);
    EXPECT_EQ(w.record_end(), end) << args.size() << " " << args[1];
  }
}

TEST(HiArgsHelpers, ComparePathsForSort) {
  // 'B' is 0x42 and 'a' is 0x61, so upper case sorts first; ignoring case would reverse this.
  EXPECT_LT(compare_paths_for_sort("B", "a"), 0);
  EXPECT_LT(compare_paths_for_sort("a", "ab"), 0);
  EXPECT_EQ(compare_paths_for_sort("ab", "ab"), 0);
  // The first byte, 0xC3, is 195 against 122 for 'z'. Compared as signed characters it would be
  // negative and sort first.
  EXPECT_GT(compare_paths_for_sort("\xC3\xA9", "z"), 0);  // unsigned bytes
  // Together with the next check this fixes the result at exactly -1: above -2 and below 0.
  EXPECT_GT(compare_paths_for_sort("file10", "file9"), -2);
  // The names first differ at '1' against '9', so file10 comes before file9.
  EXPECT_LT(compare_paths_for_sort("file10", "file9"), 0);  // no natural ordering of digits
}

TEST(HiArgsHelpers, EngineErrorTexts) {
  EXPECT_EQ(add_pcre2_hint("plain error"), "plain error");
  EXPECT_EQ(add_pcre2_hint("backreferences are not supported"),
            "backreferences are not supported\n\nConsider enabling PCRE2 with the --pcre2 flag, which can handle "
            "backreferences\nand look-around.");
  EXPECT_NE(add_pcre2_hint("no look-around").find("Consider enabling PCRE2"), std::string::npos);
  // Parentheses select the constructor for a count and a character; braces would make a string of
  // two characters.
  std::string d(79, '~');
  EXPECT_EQ(hybrid_error_text("B", "P"),
            "regex could not be compiled with either the default regex engine or with PCRE2.\n\ndefault regex engine "
            "error:\n" + d + "\nB\n" + d + "\n\nPCRE2 regex engine error:\nP");
}

}  // namespace
}  // namespace vlk::flags
