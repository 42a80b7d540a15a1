// Errors of the parser and the translator: a kind, the pattern and the span of the culprit,
// rendered like a compiler's diagnostic (message, pattern line, caret line).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rx/ast.h"

namespace rx {

enum class ErrorKind {
  // parse
  NestLimitExceeded,
  GroupUnclosed,
  GroupUnopened,
  GroupNameEmpty,
  GroupNameInvalid,
  GroupNameUnclosed,
  GroupNameDuplicate,
  FlagUnrecognized,
  FlagDuplicate,
  FlagRepeatedNegation,
  FlagDanglingNegation,
  FlagUnexpectedEof,
  FlagEmpty,
  ClassUnclosed,
  ClassRangeInvalid,
  ClassRangeLiteral,
  ClassEscapeInvalid,
  EscapeUnexpectedEof,
  EscapeUnrecognized,
  EscapeHexEmpty,
  EscapeHexInvalidDigit,
  EscapeHexInvalid,
  EscapeHexUnclosed,
  Backreference,
  LookAround,
  RepetitionMissing,
  RepetitionCountUnclosed,
  RepetitionCountDecimalEmpty,
  RepetitionCountInvalid,
  RepetitionCountRangeInvalid,
  UnicodeClassUnclosed,
  WordBoundaryUnrecognized,
  WordBoundaryUnclosed,
  // translate
  UnicodeNotAllowed,
  UnicodePropertyNotFound,
  UnicodePropertyValueNotFound,
  InvalidUtf8,
  NonAsciiByteClass,
  RawByteInUnicodeClass,
};

struct Error {
  ErrorKind kind;
  std::string pattern;
  ast::Span span;
  // A second place the error refers to (the first definition of a duplicate name).
  std::optional<ast::Span> auxiliary;
  // A value some messages name (a limit, a property name).
  std::string detail;

  // The one-line description, e.g. "unclosed group".
  std::string description() const;
  // The full diagnostic: description, then the pattern line, then carets under the span.
  std::string message() const;
};

}  // namespace rx
