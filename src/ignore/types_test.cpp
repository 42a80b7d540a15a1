// File types: the default table, selection and negation, definitions and their errors.
#include "ignore/types.h"

#include <gtest/gtest.h>

#include <set>

#include "ignore/default_types.h"

namespace ignore {
namespace {

// Pins the built-in type table and the matcher built from it. The table tests check its shape and
// chosen rows; the later ones feed short command lists through make, which replays them on a
// builder holding the defaults, and compare the verdict or the error. A change to the default
// table needs the counts and lists here updated with it.
TEST(DefaultTypes, TableShape) {
  const auto& rows = default_file_types();
  EXPECT_EQ(rows.size(), 213u);
  std::size_t names = 0, globs = 0, pairs = 0;
  std::string prev;
  for (const auto& r : rows) {
    names += r.names.size();
    globs += r.globs.size();
    if (r.names.size() == 2) ++pairs;
    // The comparison is strict, so two rows cannot share a first name; the empty prev lets the
    // first row pass.
    EXPECT_LT(prev, std::string(r.names[0]));  // rows are in order of their first name
    prev = std::string(r.names[0]);
    for (auto g : r.globs)
      EXPECT_TRUE(globset::parse_glob(g, {.literal_separator = true}).has_value()) << g;
  }
  // The counts agree with each other: 213 rows, 4 of them with a second name, make 217 names.
  EXPECT_EQ(names, 217u);
  EXPECT_EQ(globs, 587u);
  EXPECT_EQ(pairs, 4u);
}

TEST(DefaultTypes, FixedRows) {
  TypeMatcherBuilder b;
  b.add_default_types();
  auto m = b.build();
  ASSERT_TRUE(m.has_value());
  std::map<std::string, std::vector<std::string>> defs;
  for (const auto& d : m->definitions()) defs[d.name] = d.globs;
  // Equal to the number of names in the table, so no name occurs in two rows; a repeat would have
  // merged into one definition.
  EXPECT_EQ(defs.size(), 217u);
  using V = std::vector<std::string>;
  EXPECT_EQ(defs["bat"], V{"*.bat"});
  // Aliases get their own definitions with equal globs, so either name can be selected or cleared
  // alone.
  EXPECT_EQ(defs["batch"], V{"*.bat"});
  EXPECT_EQ(defs["md"], (V{"*.markdown", "*.md", "*.mdown", "*.mdwn", "*.mkd", "*.mkdn", "*.mdx"}));
  EXPECT_EQ(defs["python"], (V{"*.py", "*.pyi"}));
  EXPECT_EQ(defs["typescript"], (V{"*.ts", "*.tsx", "*.cts", "*.mts"}));
  EXPECT_EQ(defs["c"], (V{"*.[chH]", "*.[chH].in", "*.cats"}));
  EXPECT_EQ(defs["cpp"], (V{"*.[ChH]", "*.cc", "*.[ch]pp", "*.[ch]xx", "*.hh", "*.inl",
                            "*.[ChH].in", "*.cc.in", "*.[ch]pp.in", "*.[ch]xx.in", "*.hh.in"}));
  EXPECT_EQ(defs["h"], (V{"*.h", "*.hh", "*.hpp"}));
  EXPECT_EQ(defs["make"],
            (V{"[Gg][Nn][Uu]makefile", "[Mm]akefile", "[Gg][Nn][Uu]makefile.am", "[Mm]akefile.am",
               "[Gg][Nn][Uu]makefile.in", "[Mm]akefile.in", "Makefile.*", "*.mk", "*.mak"}));
  EXPECT_EQ(defs["docker"], V{"*Dockerfile*"});
  EXPECT_EQ(defs["readme"], (V{"README*", "*README"}));
  EXPECT_EQ(defs["minified"], (V{"*.min.html", "*.min.css", "*.min.js"}));
  EXPECT_EQ(defs["gzip"], (V{"*.gz", "*.tgz"}));
  EXPECT_EQ(defs["zstd"], (V{"*.zst", "*.zstd"}));
  EXPECT_EQ(defs["ada"], (V{"*.adb", "*.ads"}));
  // Long lists are checked by size and a few members rather than in full.
  EXPECT_EQ(defs["license"].size(), 31u);
  EXPECT_EQ(defs["license"].front(), "COPYING");
  EXPECT_EQ(defs["license"][1], "COPYING[.-]*");
  EXPECT_EQ(defs["license"].back(), "OFL-*[0-9]*");
  EXPECT_EQ(defs["sh"].size(), 36u);
  for (const char* ext : {"*.bash", "*.csh", "*.env", "*.ksh", "*.sh", "*.tcsh", "*.zsh"})
    EXPECT_NE(std::find(defs["sh"].begin(), defs["sh"].end(), ext), defs["sh"].end()) << ext;
}

char verdict(const TypeVerdict& v) { return v.is_none() ? 'N' : v.is_ignore() ? 'I' : 'W'; }

struct Cmd {
  char op;  // s select, n negate, a add definition, c clear
  const char* arg;
};

// Commands run in the given order on top of the defaults. A bad definition ends the run with its
// error, while a bad selection shows up only in the result of build.
std::expected<TypeMatcher, IgnoreError> make(const std::vector<Cmd>& cmds) {
  TypeMatcherBuilder b;
  b.add_default_types();
  for (const Cmd& c : cmds) {
    switch (c.op) {
      case 's': b.select(c.arg); break;
      case 'n': b.negate(c.arg); break;
      case 'c': b.clear(c.arg); break;
      case 'a':
        if (auto e = b.add_definition(c.arg)) return std::unexpected(*e);
        break;
    }
  }
  return b.build();
}

// Covers the order of commands, a positive selection against negations alone, directories, paths
// without a file name, and "all". Each row builds a fresh matcher, so no row affects the next.
TEST(Types, Selection) {
  struct Case {
    std::vector<Cmd> cmds;
    const char* path;
    bool is_dir;
    char want;
  } cases[] = {
      {{{'s', "py"}, {'n', "py"}}, "a.py", false, 'I'},
      {{{'n', "py"}, {'s', "py"}}, "a.py", false, 'W'},
      {{{'n', "py"}}, "a.rs", false, 'N'},
      {{{'s', "py"}}, "a.rs", false, 'I'},
      {{{'s', "py"}}, "dir", true, 'N'},
      {{{'s', "py"}}, "a/..", false, 'I'},
      {{{'a', "web:*.html"}, {'s', "web"}}, "x.html", false, 'W'},
      {{{'s', "web"}, {'a', "web:*.html"}}, "x.html", false, 'W'},  // definitions resolve at build
      {{{'a', "web:include:html,css"}, {'s', "web"}}, "x.css", false, 'W'},
      {{{'a', "src:src/*.py"}, {'s', "src"}}, "src/a.py", false, 'I'},
      {{{'s', "rust"}}, "deep/dir/lib.rs", false, 'W'},
      {{{'s', "make"}}, "sub/Makefile", false, 'W'},
      {{{'s', "all"}}, "x.rs", false, 'W'},
      {{{'n', "all"}}, "x.rs", false, 'I'},
      {{}, "x.rs", false, 'N'},
  };
  for (const Case& c : cases) {
    auto m = make(c.cmds);
    ASSERT_TRUE(m.has_value()) << m.error().display();
    EXPECT_EQ(verdict(m->matched(c.path, c.is_dir)), c.want) << c.path;
  }
  // foo.h matches "*.[chH]" of c and "*.[ChH]" of cpp; cpp was selected later and decides. The
  // matcher is kept in a variable because the verdict's def points into its data.
  auto m = make({{'s', "c"}, {'s', "cpp"}});
  TypeVerdict v = m->matched("foo.h", false);
  ASSERT_TRUE(v.is_whitelist());
  EXPECT_EQ(v.reason().def->name, "cpp");
  // The temporary matcher lives to the end of the full expression, so debug can still follow the
  // def pointer.
  EXPECT_EQ(make({{'s', "py"}})->matched("a.rs", false).debug(), "Ignore(Glob(UnmatchedIgnore))");
  EXPECT_EQ(make({{'a', "x:*.x"}, {'s', "x"}})->matched("a.x", false).debug(),
            "Whitelist(Glob(Matched { def: FileTypeDef { name: \"x\", globs: [\"*.x\"] } }))");
}

TEST(Types, DefinitionErrors) {
  // The inputs fail for different reasons: an unknown included type, an empty part, a wrong
  // keyword, too many or too few parts, a forbidden character and the reserved name.
  for (const char* bad : {"web:include:html,nope", "web:include:", "web:incl:css", "web:", ":*.x",
                          "a:b:c:d", "my-type:*.x", "all:*.x", "nocolon"}) {
    TypeMatcherBuilder b;
    b.add_default_types();
    auto e = b.add_definition(bad);
    ASSERT_TRUE(e.has_value()) << bad;
    EXPECT_EQ(e->kind(), IgnoreError::Kind::InvalidDefinition) << bad;
    // "web" is not a default type, so build fails unless the rejected text left a definition
    // behind. The list "html,nope" matters most here, as its first name is known and must not be
    // copied.
    b.select("web");
    EXPECT_FALSE(b.build().has_value()) << bad << " must add nothing";
  }
  // Names are Unicode letters and digits: the Alphabetic property or a number.
  for (const char* name : {"ünï2", "\u0663", "\u216b", "\u00b5", "\u00aa", "\u2115", "A1"}) {
    TypeMatcherBuilder ok;
    EXPECT_FALSE(ok.add(name, "*.u").has_value()) << name;
  }
  for (const char* name : {"a_b", "a b", "x.y", "\u2192", "a\u0301", "\u060c", "\U0001f600",
                           "\u00bf"}) {
    // One bad character spoils the name, even after a valid letter, as with "a" followed by a
    // combining accent.
    TypeMatcherBuilder bad;
    EXPECT_TRUE(bad.add(name, "*.u").has_value()) << name;
  }

  // Both clear and select succeed; the missing definition is noticed only when build looks the
  // name up.
  auto cleared = make({{'c', "py"}, {'s', "py"}});
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().display(), "unrecognized file type: py");

  // add_definition stores the glob unparsed, so the bad range is reported by build, and only
  // because x is selected.
  auto bad_glob = make({{'a', "x:[z-a]"}, {'s', "x"}});
  ASSERT_FALSE(bad_glob.has_value());
  EXPECT_EQ(bad_glob.error().display(), "error parsing glob '[z-a]': invalid range; 'z' > 'a'");
}

}  // namespace
}  // namespace ignore
