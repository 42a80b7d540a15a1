// Tests of the path printer.
#include "printer/path.h"

#include <gtest/gtest.h>

namespace quenn_printer {
namespace {

std::string print(const PathPrinterBuilder& b, bool ansi, std::initializer_list<std::string_view> paths) {
  auto p = b.build(base::ColorBuffer(ansi));
  for (auto path : paths) EXPECT_TRUE(p.write(path));
  return p.writer().bytes();
}

TEST(PathPrinter, Forms) {
  auto link = std::make_shared<HyperlinkSettings>();
  link->format = HyperlinkTemplate::parse("default").value();
  struct Case {
    const char* name;
    PathPrinterBuilder builder;
    bool ansi;
    std::string want;
  } cases[] = {
      {"plain", PathPrinterBuilder(), false, "a/b\n/c\n"},
      {"NUL terminated", PathPrinterBuilder().terminator(0), false, std::string("a/b\0/c\0", 7)},
      {"separator", PathPrinterBuilder().path_separator('\\'), false, "a\\b\n\\c\n"},
      {"no escapes without colour, even with a link format", PathPrinterBuilder().hyperlink(link), false, "a/b\n/c\n"},
      {"coloured", PathPrinterBuilder().colors(OutputColors::merge({})), true,
       "\x1b[0m\x1b[36ma/b\x1b[0m\n\x1b[0m\x1b[36m/c\x1b[0m\n"},
      {"linked", PathPrinterBuilder().hyperlink(link).path_separator('!'), true, ""},
  };
  for (auto& c : cases) {
    std::string got = print(c.builder, c.ansi, {"a/b", "/c"});
    if (std::string_view(c.name) == "linked") {
      // The link holds the absolute form of the real path; the text the separated one.
      EXPECT_TRUE(got.starts_with("\x1b]8;;file:///")) << got;
      EXPECT_NE(got.find("/a/b\x1b\\\x1b[0ma!b\x1b[0m\x1b]8;;\x1b\\\n"), std::string::npos) << got;
      EXPECT_TRUE(got.ends_with("\x1b]8;;file:///c\x1b\\\x1b[0m!c\x1b[0m\x1b]8;;\x1b\\\n")) << got;
    } else {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
  // Paths that are not UTF-8 keep their bytes, and get no link.
  EXPECT_EQ(print(PathPrinterBuilder().hyperlink(link), true, {"/x\xff"}), "\x1b[0m/x\xff\x1b[0m\n");
}

}  // namespace
}  // namespace quenn_printer
