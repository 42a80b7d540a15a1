// Invariants of the flag table and of the parser's name lookup built from it.
#include "core/flags/flag_table.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

// Checks the assembled flag table for its size, its order at both ends, unique names and
// well-formed descriptions, and checks the parser's name lookup against it. The first test walks
// the table and pools the names of all flags into one set. The second reaches single flags through
// the parser, so it covers lookup and the flag's own methods together. The third scans the
// description markup for references and resolves them with the same lookup.
TEST(FlagTable, ShapeAndNames) {
  auto table = flag_table();
  ASSERT_EQ(table.size(), 104u);
  EXPECT_EQ(table.front()->long_name(), "regexp");
  EXPECT_EQ(table.back()->long_name(), "sort-files");
  int switches = 0;
  std::set<std::string> names;
  std::size_t name_count = 0;
  for (const Flag* f : table) {
    SCOPED_TRACE(std::string(f->long_name()));
    switches += f->expects_switch();
    // A switch takes no value, so it must have no value name, and a flag that takes a value must
    // have one.
    EXPECT_EQ(f->expects_switch(), !f->value_name().has_value());
    EXPECT_GT(f->long_name().size(), 1u);
    EXPECT_FALSE(f->brief().empty());
    names.insert(std::string(f->long_name()));
    name_count++;
    for (auto a : f->alias_names()) {
      names.insert(std::string(a));
      name_count++;
    }
    if (auto n = f->negated_name()) {
      names.insert(std::string(*n));
      name_count++;
    }
    if (auto s = f->short_name()) {
      names.insert(std::string(1, *s));
      name_count++;
    }
  }
  EXPECT_EQ(switches, 69);
  // The set drops duplicates while name_count counts every insertion, so the two differ as soon as
  // a long name, alias, negation or short name occurs twice, even within one flag.
  EXPECT_EQ(names.size(), name_count) << "a name is used twice";
  EXPECT_EQ(FlagParser::get().entries().size(), 189u);
}

TEST(FlagTable, OperationsFewFlagsDefine) {
  const FlagParser& p = FlagParser::get();
  // The lookup result is dereferenced unchecked, so this helper may only be given names the parser
  // knows.
  auto flag = [&](std::string_view name) { return p.entry(*p.lookup(name)).flag; };
  EXPECT_EQ(help_category_name(flag("help")->help_category()), "output");
  EXPECT_EQ(help_category_name(flag("version")->help_category()), "other-behaviors");
  // Pointers are compared: an alias must lead to the very same flag object.
  EXPECT_EQ(flag("maxdepth"), flag("max-depth"));
  EXPECT_EQ(flag("passthrough"), flag("passthru"));
  auto choices = [&](std::string_view name) {
    std::string out;
    for (auto c : flag(name)->value_choices()) out += std::string(c) + " ";
    return out;
  };
  EXPECT_EQ(choices("color"), "never auto always ansi ");
  EXPECT_EQ(choices("engine"), "default pcre2 auto ");
  EXPECT_EQ(choices("generate"), "man complete-bash complete-zsh complete-fish complete-powershell ");
  EXPECT_EQ(choices("sortr"), "none path modified accessed created ");
  // The 13 characters cover "default " and "none ", so only the first two choices are pinned.
  EXPECT_EQ(choices("hyperlink-format").substr(0, 13), "default none ");
  EXPECT_EQ(choices("binary"), "");
  struct Kind {
    const char* name;
    CompletionKind kind;
  };
  for (auto [name, kind] : {Kind{"file", CompletionKind::Path}, {"ignore-file", CompletionKind::Path},
                            {"pre", CompletionKind::Command}, {"hostname-bin", CompletionKind::Command},
                            {"type", CompletionKind::FileType}, {"type-not", CompletionKind::FileType},
                            {"encoding", CompletionKind::Encoding}, {"regexp", CompletionKind::Plain}})
    EXPECT_EQ(flag(name)->completion_kind(), kind) << name;
  // Built once: the same text on every call.
  EXPECT_EQ(flag("hyperlink-format")->description().data(), flag("hyperlink-format")->description().data());
  EXPECT_NE(flag("hyperlink-format")->description().find("\\fBvscodium\\fP."), std::string_view::npos);
}

// The help and man page generators render descriptions; they must hold no empty line
// and only refer to flags that exist (and, for negations, that have one).
TEST(FlagTable, DescriptionsAreWellFormed) {
  const FlagParser& p = FlagParser::get();
  for (const Flag* f : flag_table()) {
    SCOPED_TRACE(std::string(f->long_name()));
    std::string_view d = f->description();
    while (!d.empty() && (d.front() == '\n' || d.front() == ' ')) d.remove_prefix(1);
    while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.remove_suffix(1);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.find("\n\n"), std::string_view::npos) << "empty line in the markup";
    // The first tag does not match inside the second, because "\flag" is followed there by "-" and
    // not by a brace.
    for (std::string_view tag : {"\\flag{", "\\flag-negate{"}) {
      for (std::size_t at = d.find(tag); at != std::string_view::npos; at = d.find(tag, at + 1)) {
        std::size_t end = d.find('}', at);
        ASSERT_NE(end, std::string_view::npos);
        // In "\flag{hidden}" found at 0, the tag is 6 long and the brace is at 12, which leaves 6
        // characters from index 6: "hidden".
        std::string_view name = d.substr(at + tag.size(), end - at - tag.size());
        auto idx = p.lookup(name);
        ASSERT_TRUE(idx.has_value()) << "unknown reference " << name;
        if (tag == "\\flag-negate{") {
          EXPECT_TRUE(p.entry(*idx).flag->negated_name().has_value()) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlk::flags
