// The smart-case scan over the syntax tree.
#include "regex/smart_case.h"

#include "rx/unicode/properties.h"

namespace quenn_regex {

bool is_uppercase_char(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return rx::unicode::is_uppercase(c);
}

SmartCaseScan::SmartCaseScan(const rx::ast::Ast& pattern) {
  // A range's end points are literal children, so visiting every literal covers ranges.
  rx::ast::walk_preorder(pattern, [this](const rx::ast::Ast& node) {
    if (saw_literal_ && saw_uppercase_) return false;
    if (node.kind == rx::ast::Kind::Literal) {
      saw_literal_ = true;
      // A raw byte of the pattern is no character and has no case.
      if (node.literal_kind != rx::ast::LiteralKind::RawByte && is_uppercase_char(node.c))
        saw_uppercase_ = true;
    }
    return true;
  });
}

}  // namespace quenn_regex
