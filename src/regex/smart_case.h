// SmartCaseScan: whether a parsed pattern is to be matched without regard to case under
// smart case (it holds a literal, and none of its literals is uppercase).
#pragma once

#include "rx/ast.h"

namespace quenn_regex {

class SmartCaseScan {
 public:
  // Walks the tree before translation: literals count wherever they stand (classes and
  // ranges included); classes by name, the dot, assertions and flags count for nothing.
  explicit SmartCaseScan(const rx::ast::Ast& pattern);

  bool saw_literal() const { return saw_literal_; }
  bool saw_uppercase() const { return saw_uppercase_; }
  bool should_be_case_insensitive() const { return saw_literal_ && !saw_uppercase_; }

 private:
  bool saw_literal_ = false;
  bool saw_uppercase_ = false;
};

// A-Z, or a non-ASCII character with the Unicode Uppercase property.
bool is_uppercase_char(char32_t c);

}  // namespace quenn_regex
