// The PowerShell completion script, generated from the flag table.
#include "base/bytes.h"
#include "core/flags/doc/completions.h"
#include "core/flags/doc/replace.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

namespace {

// !FLAGS! stands at the start of its line, so the generated lines bring their own indentation. The
// generated entries are offered under 'vlk' and then filtered by the typed prefix.
constexpr std::string_view kTemplate = R"TXT(
using namespace System.Management.Automation
using namespace System.Management.Automation.Language

Register-ArgumentCompleter -Native -CommandName 'vlk' -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  $commandElements = $commandAst.CommandElements
  $command = @(
    'vlk'
    for ($i = 1; $i -lt $commandElements.Count; $i++) {
      $element = $commandElements[$i]
      if ($element -isnot [StringConstantExpressionAst] -or
          $element.StringConstantType -ne [StringConstantType]::BareWord -or
          $element.Value.StartsWith('-')) {
        break
      }
      $element.Value
    }) -join ';'

  $completions = @(switch ($command) {
    'vlk' {
!FLAGS!
    }
  })

  $completions.Where{ $_.CompletionText -like "$wordToComplete*" } |
    Sort-Object -Property ListItemText
}
)TXT";

constexpr std::string_view kLine =
    "[CompletionResult]::new('!DASH_NAME!', '!NAME!', [CompletionResultType]::ParameterName, '!DOC!')";

}  // namespace

std::string render_powershell_completion() {
  std::string flags;
  // The newline goes before each entry except the first, since the template already supplies the
  // one after the last. The description is substituted last, so its text is not searched for the
  // name placeholders.
  auto add = [&](std::string_view dash, std::string_view name, std::string_view doc) {
    std::string line(kLine);
    replace_all(line, "!DASH_NAME!", std::string(dash) + std::string(name));
    replace_all(line, "!NAME!", name);
    replace_all(line, "!DOC!", doc);
    if (!flags.empty()) flags += '\n';
    flags += "      ";
    flags += line;
  };
  for (const Flag* f : flag_table()) {
    std::string doc(f->brief());
    // A single-quoted PowerShell string writes a quote as two quotes, so '.' becomes ''.'' here.
    replace_all(doc, "'", "''");
    add("--", f->long_name(), doc);
    // The view points at the character held in s, which stays alive until the call returns.
    if (auto s = f->short_name()) add("-", std::string_view(&*s, 1), doc);
    if (auto n = f->negated_name()) add("--", *n, doc);
  }
  // Trimming the template's leading newline makes the script begin with its using lines.
  std::string out(base::trim_ascii_start(kTemplate));
  replace_all(out, "!FLAGS!", flags);
  return out;
}

}  // namespace vlk::flags
