/*
 * Checks the rendered help against the live flag table, so a new flag is covered without touching
 * the tests. The help tests rebuild the expected heading of each flag from its names and value,
 * then look for it in the output along with the section titles and leftover markup. The other
 * tests feed small inputs to the two steps that come before layout, the expansion of references
 * and the conversion of roff to text. The death tests pin the messages with which broken
 * documentation stops the program.
 */
#include "core/flags/doc/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flags/doc/flag_refs.h"
#include "core/flags/doc/roff_text.h"
#include "core/flags/doc/version.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {
namespace {

// A final line end yields one more, empty, element, and empty text yields a single empty line. The
// result therefore has at least one element, which makes reading element 0 valid.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (;;) {
    std::size_t nl = text.find('\n', i);
    out.push_back(text.substr(i, nl == std::string::npos ? std::string::npos : nl - i));
    if (nl == std::string::npos) return out;
    i = nl + 1;
  }
}

// Advances by one character after a hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
  return n;
}

// The order must follow the values of HelpCategory, because the short help test compares rows
// indexed by title with rows indexed by category.
const char* const kSections[] = {"INPUT OPTIONS:", "SEARCH OPTIONS:", "FILTER OPTIONS:", "OUTPUT OPTIONS:",
                                 "OUTPUT MODES:", "LOGGING OPTIONS:", "OTHER BEHAVIORS:"};

// The rows of each section, in order, as (column 1, column 2) of the short help.
TEST(ShortHelp, EveryFlagOnceInTableOrderWithAlignedBriefs) {
  std::string help = render_short_help();
  EXPECT_EQ(lines_of(help)[0], "velkin " + version_digits());
  EXPECT_EQ(help.find("!!"), std::string::npos);
  EXPECT_EQ(help.find('\r'), std::string::npos);

  std::vector<std::string> lines = lines_of(help);
  std::vector<std::vector<std::string>> rows(7);
  int section = -1;
  std::size_t brief_column = 0;
  for (const std::string& l : lines) {
    for (int s = 0; s < 7; s++)
      if (l == kSections[s]) section = s;
    // Skips whatever precedes the first section title as well as lines that are not flag rows.
    if (section < 0 || l.rfind("  -", 0) != 0) continue;
    // Within the first column only single spaces occur, as in "-r, --replace=TEXT", so the first
    // double space marks its end. The search starts at 2 to pass over the indent.
    std::size_t gap = l.find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << l;
    std::size_t col2 = l.find_first_not_of(' ', gap);
    // The first row sets the column that the rows of all sections must share.
    if (brief_column == 0) brief_column = col2;
    EXPECT_EQ(col2, brief_column) << "misaligned: " << l;
    rows[section].push_back(l.substr(2, gap - 2));
  }
  std::vector<std::vector<std::string>> want(7);
  for (const Flag* f : flag_table()) {
    std::string c1;
    if (auto s = f->short_name()) c1 += std::string("-") + *s + ", ";
    c1 += "--" + std::string(f->long_name());
    if (auto v = f->value_name()) {
      std::string p(*v);
      // The expected names are spelled out here instead of calling the renderer's own shortening,
      // so the two are checked against each other.
      if (p == "SEPARATOR") p = "SEP";
      if (p == "REPLACEMENT") p = "TEXT";
      if (p == "NUM+SUFFIX?") p = "NUM";
      c1 += "=" + p;
    }
    want[static_cast<int>(f->help_category())].push_back(c1);
    // The double spaces on both sides make this a match of the whole first column, so --foo is not
    // found in a row for --foo-bar or in one that has a short name before it.
    EXPECT_EQ(count_of(help, "  " + c1 + "  "), 1u) << c1;
  }
  // Equality of the nested lists checks section, order and completeness in one go.
  EXPECT_EQ(rows, want);
  EXPECT_NE(help.find("  --dfa-size-limit=NUM  "), std::string::npos);
  EXPECT_NE(help.find("  -r, --replace=TEXT  "), std::string::npos);
}

TEST(LongHelp, EveryFlagOnceWithItsDocumentation) {
  std::string help = render_long_help();
  EXPECT_EQ(lines_of(help)[0], "velkin " + version_digits());
  for (const char* s : kSections) EXPECT_EQ(count_of(help, std::string("\n") + s + "\n"), 1u) << s;
  EXPECT_EQ(help.find("!!"), std::string::npos);
  // Catches font changes left behind by the roff conversion, such as \fB.
  EXPECT_EQ(help.find("\\f"), std::string::npos);
  EXPECT_EQ(help.find("\\flag"), std::string::npos);
  EXPECT_EQ(help.find('\r'), std::string::npos);

  for (const Flag* f : flag_table()) {
    // The surrounding line ends force a match of the complete heading line, so a mention of the
    // flag in prose does not count.
    std::string heading = "\n    ";
    if (auto s = f->short_name()) {
      heading += std::string("-") + *s;
      if (auto v = f->value_name()) heading += " " + std::string(*v);
      heading += ", ";
    }
    heading += "--" + std::string(f->long_name());
    if (auto v = f->value_name()) heading += "=" + std::string(*v);
    heading += "\n";
    EXPECT_EQ(count_of(help, heading), 1u) << heading;
    // Built even for a flag without a negated name, where the empty fallback only avoids reading a
    // missing value; both checks below require a real name.
    std::string sentence = "This flag can be disabled with --" + std::string(f->negated_name().value_or("")) + ".";
    if (f->negated_name() && f->expects_switch()) {
      // Expects the sentence on one line. It takes 34 characters besides the name, so a negated
      // name of more than 37 characters would be wrapped at 71 and fail here.
      EXPECT_EQ(count_of(help, "        " + sentence + "\n"), 1u) << sentence;
    } else if (f->negated_name()) {
      // A flag that has a negated name but takes a value must not claim that it can be disabled.
      EXPECT_EQ(count_of(help, sentence), 0u) << sentence;
    }
  }
  EXPECT_NE(help.find("\n    --dfa-size-limit=NUM+SUFFIX?\n"), std::string::npos);

  // Prose is wrapped to 71 columns behind the eight-space indent; code keeps its lines.
  for (const std::string& l : lines_of(help)) {
    // Lines with twelve or more leading spaces are code, which is not wrapped and may be longer.
    if (l.rfind("        ", 0) != 0 || l.rfind("            ", 0) == 0) continue;
    std::size_t chars = 0;
    // Counts characters and not bytes by skipping UTF-8 continuation bytes, so the three-byte
    // bullet counts as one.
    for (unsigned char c : l) chars += (c & 0xC0) != 0x80;
    EXPECT_LE(chars, 8u + 71u) << l;
    EXPECT_NE(l.back(), ' ') << l;
  }
  EXPECT_NE(help.find("\n            vlk -e -foo\n"), std::string::npos);
}

TEST(FlagReferences, ExpandEveryReferenceAndOnlyItsTag) {
  // Upper case shows which names went through the callback, while copied text stays as it was.
  auto upper = [](std::string_view name, std::string& out) {
    for (char c : name) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  };
  // The last two cases use the same text with each tag in turn, to show that one tag leaves the
  // references of the other alone.
  struct Case {
    std::string_view text, tag, want;
  } cases[] = {
      {"", "flag", ""},
      {"no refs", "flag", "no refs"},
      {"a \\flag{x} b \\flag{yz}.", "flag", "a X b YZ."},
      {"\\flag-negate{x} \\flag{y}", "flag", "\\flag-negate{x} Y"},
      {"\\flag-negate{x} \\flag{y}", "flag-negate", "X \\flag{y}"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_flag_references(c.text, c.tag, upper), c.want) << c.text;
}

TEST(FlagReferencesDeathTest, BrokenReferencesAreFatal) {
  auto keep = [](std::string_view, std::string&) {};
  // The expected messages are regular expressions, so backslashes and braces are escaped once for
  // the pattern and the backslashes again for the C++ literal.
  EXPECT_DEATH(expand_flag_references("see \\flag{oops", "flag", keep), "found \\\\flag\\{ without closing \\}");
  EXPECT_DEATH(referenced_flag("flag", "no-such-flag", "--help"),
               "found unrecognized \\\\flag\\{no-such-flag\\} in --help docs");
  // Relies on count being a known flag without a negation; if it gained one, this test would need
  // another flag.
  EXPECT_DEATH(referenced_negation("count", "roff"),
               "found \\\\flag-negate\\{count\\} in roff docs but count does not have a negation");
}

// Every reference in every description names a flag, and negation references a flag
// with a negation: rendering both documents would abort otherwise.
TEST(FlagReferences, AllDescriptionsResolve) {
  for (const Flag* f : flag_table()) {
    std::string_view d = f->description();
    for (std::string_view tag : {"flag", "flag-negate"}) {
      // Only the lookups matter here, so the callback appends nothing and the expanded text is
      // dropped.
      expand_flag_references(d, tag, [&](std::string_view name, std::string&) {
        const Flag& target = referenced_flag(tag, name, "--help");
        // The lookup alone would accept a reference that reaches the flag under another name; the
        // documentation has to use the long name.
        EXPECT_EQ(target.long_name(), name) << f->long_name() << " refers to " << name << " by another name";
        if (tag == "flag-negate") referenced_negation(name, "--help");
      });
    }
  }
}

TEST(RoffToText, LineRules) {
  // The cases fix the rules that layout depends on: several spacing macros in a row give a single
  // blank line, a line made up of bold text from start to end gains a colon, indent and example
  // macros vanish, and a carriage return before a line end is dropped.
  struct Case {
    std::string_view roff, want;
  } cases[] = {
      {"plain text\nnext line", "plain text\nnext line"},
      {"a\n.sp\nb", "a\n\nb"},
      {"a\n.PP\n.sp\n.TP\nb", "a\n\nb"},
      {"a\n.RS 4\n.EX\nb\n.EE\n.RE", "a\nb"},
      {"\\fBHeading\\fP\ntext", "Heading:\ntext"},
      {"\\fBtwo\\fP \\fBbold\\fP", "two bold:"},
      {".IP \\(bu 3n\nitem", "\xe2\x80\xa2\nitem"},
      {".IP \\fBlabel\\fP 4\nitem", "label:\nitem"},
      {".IB \\-\\-foo =VALUE", "--foo=VALUE"},
      {".BI a b c", "abc"},
      {"x \\fIit\\fP \\fBb\\fP \\- \\\\ y\r\nz", "x it b - \\ y\nz"},
      {"  \n trimmed \n  ", "trimmed"},
  };
  for (const Case& c : cases) EXPECT_EQ(roff_to_text(c.roff), c.want) << c.roff;
}

TEST(RoffToTextDeathTest, MalformedMarkupIsFatal) {
  // Blank lines in the source are refused; a paragraph break has to be written as a macro such as
  // .sp.
  EXPECT_DEATH(roff_to_text("a\n\nb"), "roff should have no empty lines");
  EXPECT_DEATH(roff_to_text("a\n.IP  x\nb"), "first argument to .IP");
}

}  // namespace
}  // namespace vlk::flags
