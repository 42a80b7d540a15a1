// Tests of the --colors and --hyperlink-format value checks.
#include "core/flags/printer_checks.h"

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

// Runs both checks over tables of inputs and expected outcomes. The helper turns a result into
// "ok" or the displayed error, so one string comparison covers success and the exact wording of
// each failure. Any change to a message therefore has to be made in these tables too.
std::string check(base::Result<void> r) { return r ? "ok" : r.error().display(); }

TEST(CheckColorRule, Table) {
  // Begins with the closing quote, so each row supplies the fixed start of the message and the
  // rule it quotes.
  const std::string fmt = "'. Valid format is '(path|line|column|match|highlight):(fg|bg|style):(value)'.";
  struct Case {
    const char* rule;
    std::string want;
  };
  // Some rows fix the order of the checks: "Paths:fgx:red" has two faults and must report the
  // type, while "Path:fgx:red" gets past it to the attribute. "line:bg:0x10" and "line:fg:+16"
  // cover the two prefixes of a number.
  const Case cases[] = {
      {"PATH:FG:Magenta", "ok"},
      {"path:none:anything", "ok"},
      {"path:none", "ok"},
      {"match:style:nobold", "ok"},
      {"line:bg:0x10", "ok"},
      {"line:fg:+16", "ok"},
      {"column:fg:10,20,30", "ok"},
      {"highlight:bg:0xff,0,255", "ok"},
      {"path:fg", "invalid color spec format: 'path:fg" + fmt},
      {"path:fg:red:x", "invalid color spec format: 'path:fg:red:x" + fmt},
      {"nothing", "invalid color spec format: 'nothing" + fmt},
      {"Paths:fgx:red", "unrecognized output type 'Paths'. Choose from: path, line, column, match, highlight."},
      {"Path:fgx:red", "unrecognized spec type 'fgx'. Choose from: fg, bg, style, none."},
      {"match:fg:300", "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '300'"},
      {"match:fg:fff", "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is 'fff'"},
      {"match:fg:red2",
       "unrecognized color name 'red2'. Choose from: black, blue, green, red, cyan, magenta, yellow, white"},
      {"match:fg:10,20",
       "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '10,20'"},
      {"match:fg:10,20,300",
       "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '10,20,300'"},
      {"match:style:Blink",
       "unrecognized style attribute 'Blink'. Choose from: nobold, bold, nointense, intense, nounderline, underline, "
       "noitalic, italic."},
  };
  // EXPECT_EQ does not stop the loop, so the remaining rows still run, and the streamed rule
  // identifies the one that failed.
  for (const auto& c : cases) EXPECT_EQ(check(check_color_rule(c.rule)), c.want) << c.rule;
}

TEST(CheckHyperlinkFormat, Table) {
  struct Case {
    const char* format;
    std::string want;
  };
  const Case cases[] = {
      {"", "ok"},
      {"none", "ok"},
      {"vscode", "ok"},
      {"file://{path}", "ok"},
      {"x://{{{path}}}", "ok"},
      {"my+sch.e-me://{host}{path}#{line}:{column}", "ok"},
      {"{path}", "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"},
      {"://{path}", "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"},
      {"file://{path}:{column}", "the hyperlink format contains a {column} variable, but no {line} variable is present"},
      {"x://{paht}", "invalid hyperlink format variable: 'paht', choose from: path, line, column, host, wslprefix"},
      {"x://{}", "invalid hyperlink format variable: '', choose from: path, line, column, host, wslprefix"},
      {"x://{line}", "the {path} variable is required in a hyperlink format"},
      {"x://nothing",
       "at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: default, none, "
       "file, grep+, kitty, macvim, textmate, vscode, vscode-insiders, vscodium"},
      {"x://{path", "unclosed variable: found '{' without a corresponding '}' following it"},
      {"x://{", "unclosed variable: found '{' without a corresponding '}' following it"},
      {"x://}x{path}", "unopened variable: found '}' without a corresponding '{' preceding it"},
      {"x://{path}}", "unopened variable: found '}' without a corresponding '{' preceding it"},
      {"Vscode", "at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: "
                 "default, none, file, grep+, kitty, macvim, textmate, vscode, vscode-insiders, vscodium"},
  };
  for (const auto& c : cases) EXPECT_EQ(check(check_hyperlink_format(c.format)), c.want) << c.format;
}

}  // namespace
}  // namespace vlk::flags
