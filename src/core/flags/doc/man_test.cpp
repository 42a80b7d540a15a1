/*
 * Renders the man page and checks it from three sides: the fixed frame of sections, the entry of
 * each flag in flag_table(), and the reading by the real groff and man programs. The first two
 * tests search the roff source as a string, so they pin exact escapes and line breaks. The last
 * one writes the page to a scratch directory and runs shell commands on it, which finds markup
 * errors that a string search cannot see.
 */
#include "core/flags/doc/man.h"

#include <gtest/gtest.h>

#include "base/testing/need.h"
#include "core/flags/doc/test_util.h"
#include "core/flags/doc/version.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {
namespace {

using testing::ScratchDir;
using testing::run_command;

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
  return n;
}

// Writes each dash the way the page's headings do, so "ignore-vcs" becomes "ignore\-vcs".
std::string escaped(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

TEST(ManPage, FixedFrameAndSections) {
  std::string page = render_man_page();
  EXPECT_EQ(page.substr(0, page.find('\n')),
            ".TH VLK 1 2025-10-15 \"" + version_digits() + "\" \"User Commands\"");
  // A leftover pair of exclamation marks means that some placeholder of the template was not
  // filled in.
  EXPECT_EQ(page.find("!!"), std::string::npos);
  EXPECT_EQ(page.find('\r'), std::string::npos);
  // The line feeds on both sides make the whole line match, so "OPTIONS" is not also counted
  // inside a longer heading.
  for (const char* sh : {"NAME", "SYNOPSIS", "DESCRIPTION", "REGEX SYNTAX", "POSITIONAL ARGUMENTS", "OPTIONS",
                         "EXIT STATUS", "AUTOMATIC FILTERING", "CONFIGURATION FILES", "SHELL COMPLETION",
                         "CAVEATS", "VERSION", "HOMEPAGE", "AUTHORS"})
    EXPECT_EQ(count_of(page, std::string("\n.SH ") + sh + "\n"), 1u) << sh;
  for (const char* ss : {"INPUT OPTIONS", "SEARCH OPTIONS", "FILTER OPTIONS", "OUTPUT OPTIONS", "OUTPUT MODES",
                         "LOGGING OPTIONS", "OTHER BEHAVIORS"})
    EXPECT_EQ(count_of(page, std::string("\n.SS ") + ss + "\n"), 1u) << ss;
  EXPECT_NE(page.find("\n.SH VERSION\n" + version_digits() + "\n"), std::string::npos);
  EXPECT_NE(page.find("VELKIN_CONFIG_PATH"), std::string::npos);
  EXPECT_EQ(page.find("\\flag"), std::string::npos);
}

TEST(ManPage, EveryFlagOnceFramedWithEscapedNames) {
  std::string page = render_man_page();
  // Rebuilds the exact heading of each flag, for example "\fB\-e\fP \fIPATTERN\fP,
  // \fB\-\-regexp\fP=\fIPATTERN\fP" for a flag with a short name and a value. The leading line
  // feed ties it to the start of a line.
  for (const Flag* f : flag_table()) {
    std::string heading = "\n";
    if (auto s = f->short_name()) {
      heading += std::string("\\fB\\-") + *s + "\\fP";
      if (auto v = f->value_name()) heading += " \\fI" + std::string(*v) + "\\fP";
      heading += ", ";
    }
    heading += "\\fB\\-\\-" + escaped(f->long_name()) + "\\fP";
    if (auto v = f->value_name()) heading += "=\\fI" + std::string(*v) + "\\fP";
    heading += "\n.RS 4\n";
    std::size_t at = page.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    EXPECT_EQ(page.find(heading, at + 1), std::string::npos) << heading;
    std::size_t end = page.find("\n.RE\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string entry = page.substr(at, end - at);
    // The heading ends with the seven characters "\n.RS 4\n", so starting at size - 5 skips the
    // entry's own .RS. Another one before the first .RE would mean that this entry was not closed
    // before the next began.
    EXPECT_EQ(entry.find("\n.RS", heading.size() - 5), std::string::npos) << "unframed entry after " << heading;
    std::string sentence = ".sp\nThis flag can be disabled with \\fB\\-\\-" +
                           std::string(f->negated_name().value_or("")) + "\\fP.";
    // The sentence must appear once for a switch that has a negated name, and not at all for other
    // flags, even those that take a value and can be negated.
    EXPECT_EQ(count_of(entry, sentence), f->negated_name() && f->expects_switch() ? 1u : 0u) << heading;
  }
  // References: long names escaped; negated names as they are.
  EXPECT_NE(page.find("\\fB\\-e/\\-\\-regexp\\fP"), std::string::npos);
  EXPECT_NE(page.find("disabled with \\fB\\-\\-ignore-vcs\\fP."), std::string::npos);
  EXPECT_NE(page.find("\\fB\\-\\-no\\-ignore\\-vcs\\fP\n.RS 4\n"), std::string::npos);
}

TEST(ManPage, RendersWithoutWarnings) {
  VLK_NEED(testing::have_program("groff"), "groff");
  ScratchDir dir;
  std::string path = dir.write("vlk.1", render_man_page());
  // With -z groff formats the page but prints nothing, and -ww turns on all warnings. As
  // run_command joins standard error to the output, any text at all is a complaint.
  auto groff = run_command("groff -man -ww -z '" + path + "'");
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.out, "");
  VLK_NEED(testing::have_program("man"), "man");
  // MANWIDTH fixes the line width, so the result does not depend on the terminal. The exit status
  // here is that of cat, the last command of the pipe, which is why only the output is checked.
  auto man = run_command("MANWIDTH=80 man -l '" + path + "' 2>&1 | cat");
  EXPECT_NE(man.out.find("--after-context=NUM"), std::string::npos) << man.out.substr(0, 400);
  EXPECT_NE(man.out.find("This flag can be disabled with --no-hidden."), std::string::npos);
  EXPECT_EQ(man.out.find("warning:"), std::string::npos) << "troff complained";
}

}  // namespace
}  // namespace vlk::flags
