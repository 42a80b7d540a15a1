// Names of the summary kinds, as error messages print them.
#include "printer/summary.h"

namespace quenn_printer {

std::string_view summary_kind_name(SummaryKind kind) {
  switch (kind) {
    case SummaryKind::Count: return "Count";
    case SummaryKind::CountMatches: return "CountMatches";
    case SummaryKind::PathWithMatch: return "PathWithMatch";
    case SummaryKind::PathWithoutMatch: return "PathWithoutMatch";
    case SummaryKind::QuietWithMatch: return "QuietWithMatch";
    case SummaryKind::QuietWithoutMatch: return "QuietWithoutMatch";
  }
  return "";
}

}  // namespace quenn_printer
