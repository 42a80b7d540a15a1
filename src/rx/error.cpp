// Descriptions and caret rendering of parse and translation errors. The words the matcher
// looks for to add its hints ("backreferences", "look-around") appear only in the two
// messages that mean them.
#include "rx/error.h"

#include <algorithm>

namespace rx {

std::string Error::description() const {
  switch (kind) {
    // The limit is spliced in from detail, so whoever raises this kind must put the number there
    // as text.
    case ErrorKind::NestLimitExceeded: return "pattern nests too deeply (the limit is " + detail + ")";
    case ErrorKind::GroupUnclosed: return "unclosed group";
    case ErrorKind::GroupUnopened: return "unopened group";
    case ErrorKind::GroupNameEmpty: return "empty capture group name";
    case ErrorKind::GroupNameInvalid: return "invalid capture group character";
    case ErrorKind::GroupNameUnclosed: return "unclosed capture group name";
    case ErrorKind::GroupNameDuplicate: return "duplicate capture group name";
    case ErrorKind::FlagUnrecognized: return "unrecognized flag";
    case ErrorKind::FlagDuplicate: return "duplicate flag";
    case ErrorKind::FlagRepeatedNegation: return "flag negation operator repeated";
    case ErrorKind::FlagDanglingNegation: return "flag negation operator not followed by any flag";
    case ErrorKind::FlagUnexpectedEof: return "expected flag but got end of pattern";
    case ErrorKind::FlagEmpty: return "empty flag group";
    case ErrorKind::ClassUnclosed: return "unclosed character class";
    case ErrorKind::ClassRangeInvalid:
      return "invalid character class range, the start must be <= the end";
    case ErrorKind::ClassRangeLiteral: return "invalid range boundary, must be a single character";
    case ErrorKind::ClassEscapeInvalid: return "this escape is not valid inside a character class";
    case ErrorKind::EscapeUnexpectedEof:
      return "incomplete escape sequence, reached end of pattern prematurely";
    case ErrorKind::EscapeUnrecognized: return "unrecognized escape sequence";
    case ErrorKind::EscapeHexEmpty: return "hexadecimal escape is empty";
    case ErrorKind::EscapeHexInvalidDigit: return "invalid hexadecimal digit";
    case ErrorKind::EscapeHexInvalid: return "hexadecimal escape is not a Unicode scalar value";
    case ErrorKind::EscapeHexUnclosed: return "unclosed hexadecimal escape";
    case ErrorKind::Backreference: return "backreferences are not supported";
    case ErrorKind::LookAround:
      return "look-around, including look-ahead and look-behind, is not supported";
    case ErrorKind::RepetitionMissing: return "repetition operator missing expression";
    case ErrorKind::RepetitionCountUnclosed: return "unclosed counted repetition";
    case ErrorKind::RepetitionCountDecimalEmpty:
      return "repetition quantifier expects a valid decimal";
    case ErrorKind::RepetitionCountInvalid: return "repetition count does not fit in 32 bits";
    case ErrorKind::RepetitionCountRangeInvalid:
      return "invalid repetition count range, the start must be <= the end";
    case ErrorKind::UnicodeClassUnclosed: return "unclosed Unicode class";
    case ErrorKind::WordBoundaryUnrecognized:
      return "unrecognized word boundary, expected start, end, start-half or end-half";
    case ErrorKind::WordBoundaryUnclosed: return "unclosed word boundary";
    case ErrorKind::UnicodeNotAllowed:
      return "Unicode classes are not allowed when Unicode mode is off";
    case ErrorKind::UnicodePropertyNotFound: return "Unicode property not found";
    case ErrorKind::UnicodePropertyValueNotFound: return "Unicode property value not found";
    case ErrorKind::InvalidUtf8: return "pattern can match invalid UTF-8";
    case ErrorKind::NonAsciiByteClass:
      return "a non-ASCII character cannot be a member of a byte class (Unicode mode is off)";
    case ErrorKind::RawByteInUnicodeClass:
      return "a byte that is not UTF-8 cannot be a class member while Unicode mode is on";
  }
  // Every enumerator returns above, so only a value outside the enumeration gets here. Leaving out
  // a default label lets compilers warn when a new kind has no message.
  return "invalid pattern";
}

namespace {

// Appends one marker line for `span`, clipped to the line [line_start, line_end).
void append_markers(std::string& out, std::string_view pattern, size_t line_start,
                    size_t line_end, ast::Span span, char mark) {
  // A span that began on an earlier line is marked from the first column, and one that runs on is
  // cut at the line end. Clamping the end from s upwards keeps e from falling before s.
  size_t s = std::clamp(span.start, line_start, line_end);
  size_t e = std::clamp(span.end, s, line_end);
  out += "    ";
  // Pads up to the span. Tabs are copied as tabs, so the marks line up at any tab width, and UTF-8
  // continuation bytes add nothing: an a and a two-byte é before the span give two spaces, not
  // three.
  for (size_t i = line_start; i < s; ++i) {
    auto b = static_cast<unsigned char>(pattern[i]);
    if ((b & 0xC0) == 0x80) continue;  // one column per character
    out += b == '\t' ? '\t' : ' ';
  }
  size_t marks = 0;
  for (size_t i = s; i < e; ++i) {
    if ((static_cast<unsigned char>(pattern[i]) & 0xC0) != 0x80) ++marks;
  }
  // An empty span, such as one at the end of the pattern, still gets one mark.
  out.append(std::max<size_t>(marks, 1), mark);
}

}  // namespace

std::string Error::message() const {
  std::string out = "regex syntax error: " + description();
  std::string_view p = pattern;
  // Finds the line that holds the start of the span. For the pattern a, newline, (b with a start
  // of 2, the newline is at 1, so the line runs from 2 to 4 and is number 2. A start on a newline
  // itself belongs to the line which that newline ends, since the backward search excludes it and
  // the forward search includes it.
  size_t at = std::min(span.start, p.size());
  size_t nl = p.substr(0, at).rfind('\n');
  size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  size_t line_end = p.find('\n', at);
  if (line_end == std::string_view::npos) line_end = p.size();
  // True only when the pattern has a newline before or after this line, so one-line patterns get
  // no line number.
  if (line_start > 0 || line_end < p.size()) {
    size_t line = 1 + size_t(std::count(p.begin(), p.begin() + long(line_start), '\n'));
    out += " (on line " + std::to_string(line) + " of the pattern)";
  }
  // This indent of four spaces must equal the one in append_markers, or the carets shift against
  // the text.
  out += "\n    ";
  out.append(p.substr(line_start, line_end - line_start));
  out += '\n';
  append_markers(out, p, line_start, line_end, span, '^');
  // Only one pattern line is printed, so a second place that starts on another line is left out.
  // Its end needs no test here because append_markers clips it. It gets dashes on a line of its
  // own, which keeps it apart from the carets.
  if (auxiliary && auxiliary->start >= line_start && auxiliary->start <= line_end) {
    out += '\n';
    append_markers(out, p, line_start, line_end, *auxiliary, '-');
  }
  return out;
}

}  // namespace rx
