// Tests of the command-line tokenizer: the event stream for each form of argument.
#include "base/cmdline_tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

using Kind = CmdlineTokenizer::Kind;

// Renders the events as "S:a L:name P:x V:value E:message" ("V" after asking for a
// value); `wants_value` names the flags whose value the caller asks for.
std::string trace(std::vector<std::string> args, const std::string& wants_value) {
  // Drives the tokenizer as a real caller would, asking for a value straight after the flag,
  // because the next call to next() would treat an unclaimed "=value" as an error.
  CmdlineTokenizer t(std::move(args));
  std::string out;
  for (;;) {
    auto e = t.next();
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Kind::End: out += "END"; return out;
      // An error ends the trace just as End does, so the expected strings with "E:" have no END.
      case Kind::Error: out += "E:" + e.text; return out;
      case Kind::Positional: out += "P:" + e.text; break;
      case Kind::Short:
      case Kind::Long: {
        out += (e.kind == Kind::Short ? "S:" : "L:") + e.text;
        // The commas on both sides force a whole-name match; without them the flag "a" would be
        // found inside "after-context" and wrongly ask for a value.
        bool wants = wants_value.find("," + e.text + ",") != std::string::npos;
        if (wants) {
          auto v = t.value();
          // "V:none" marks a missing value, while a bare "V:" marks an empty one, as in
          // "--after-context=".
          out += v ? " V:" + *v : " V:none";
        }
        break;
      }
    }
  }
}

TEST(CmdlineTokenizer, Forms) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // Flags outside this list are treated as switches, which is what makes "--binary=yes" and "-a=b"
  // fail.
  const std::string values = ",A,e,after-context,max-count,";
  const Case cases[] = {
      {{"-abc"}, "S:a S:b S:c END"},
      {{"-A3"}, "S:A V:3 END"},
      {{"-A=3"}, "S:A V:3 END"},
      {{"-A", "3"}, "S:A V:3 END"},
      {{"-bA3", "x"}, "S:b S:A V:3 P:x END"},
      {{"--after-context=3"}, "L:after-context V:3 END"},
      {{"--after-context", "3"}, "L:after-context V:3 END"},
      {{"--after-context="}, "L:after-context V: END"},
      {{"-e", "-foo"}, "S:e V:-foo END"},
      {{"-e", "--"}, "S:e V:-- END"},
      {{"-e"}, "S:e V:none END"},
      {{"--max-count"}, "L:max-count V:none END"},
      {{"-", "x", "--", "-x", "--y"}, "P:- P:x P:-x P:--y END"},
      {{"pat", "-a", "path"}, "P:pat S:a P:path END"},
      {{"--binary=yes"}, "L:binary E:unexpected argument for option '--binary': \"yes\""},
      {{"-a=b"}, "S:a E:unexpected argument for option '-a': \"b\""},
      {{"-xa=b"}, "S:x S:a E:unexpected argument for option '-a': \"b\""},
      {{"-\xC3\xA9"}, "S:\xC3\xA9 END"},
      {{"-\xFFz"}, "S:\xFF S:z END"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Joins the arguments into a label so that a failing case can be told apart in the output.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(trace(c.args, values), c.want) << joined;
  }
}

}  // namespace
}  // namespace base
