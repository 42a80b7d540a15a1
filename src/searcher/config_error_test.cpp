// Tests of the searcher's configuration errors and the binary-detection setting's forms.
#include "searcher/config_error.h"

#include <gtest/gtest.h>

#include <string>

#include "searcher/binary_detection.h"

namespace quenn_searcher {
namespace {

using quenn_matcher::LineTerminator;

// Each row pins both forms of one error. The label foo\xFF shows how they differ: display() must
// be readable text, so the invalid byte becomes U+FFFD (EF BF BD), while debug() lists the label
// byte by byte and keeps it as 255.
TEST(SearcherConfigErrorTest, Texts) {
  struct Case {
    SearcherConfigError error;
    const char* display;
    const char* debug;
  } cases[] = {
      {SearcherConfigError::search_unavailable(), "quenn config error: no available searchers",
       "SearchUnavailable"},
      {SearcherConfigError::mismatched_line_terminators(LineTerminator::of_byte(0),
                                                        LineTerminator::crlf()),
       "quenn config error: mismatched line terminators, matcher has LineTerminator(Byte(0)) but "
       "searcher has LineTerminator(CRLF)",
       "MismatchedLineTerminators { matcher: LineTerminator(Byte(0)), searcher: "
       "LineTerminator(CRLF) }"},
      {SearcherConfigError::unknown_encoding("foo\xFF"),
       "quenn config error: unknown encoding: foo\xEF\xBF\xBD",
       "UnknownEncoding { label: [102, 111, 111, 255] }"},
      {SearcherConfigError::unknown_encoding(""), "quenn config error: unknown encoding: ",
       "UnknownEncoding { label: [] }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
  // The replacement happens only in the display text; the stored label keeps the raw byte.
  EXPECT_EQ(SearcherConfigError::unknown_encoding("foo\xFF").label(), "foo\xFF");
}

TEST(SearcherConfigErrorTest, TakesTheRefusedLabelAsGiven) {
  // Labels and texts are paired by index. In the last label the escape ends at y because y is no
  // hex digit; a letter from a to f there would be read as part of the escape.
  const std::string labels[] = {" \tUTF 8\n", "Replacement", "", "x\xFFy"};
  const std::string texts[] = {
      "quenn config error: unknown encoding:  \tUTF 8\n",
      "quenn config error: unknown encoding: Replacement",
      "quenn config error: unknown encoding: ",
      "quenn config error: unknown encoding: x\xEF\xBF\xBDy",
  };
  for (std::size_t i = 0; i < std::size(labels); i++) {
    auto enc = encoding::TextEncoding::from_label(labels[i]);
    // This has to end the test on failure, because error() below may be read only when no encoding
    // was returned.
    ASSERT_FALSE(enc.has_value()) << labels[i];
    SearcherConfigError e = SearcherConfigError::unknown_encoding(enc.error());
    EXPECT_EQ(e.kind(), SearcherConfigError::Kind::UnknownEncoding);
    // Surrounding blanks and letter case survive, so the user sees the label exactly as typed.
    EXPECT_EQ(e.label(), labels[i]);
    EXPECT_EQ(e.display(), texts[i]);
  }
}

TEST(SearcherConfigErrorTest, BecomesAnIoErrorWithTheSameText) {
  base::Error e = config_error_to_io_error(SearcherConfigError::search_unavailable());
  EXPECT_EQ(e.display(), "quenn config error: no available searchers");
  // The configuration error is the sole link of the chain, and no system error number goes with
  // it.
  EXPECT_EQ(e.chain().size(), 1u);
  EXPECT_EQ(e.io_errno(), 0);
}

TEST(BinaryDetectionTest, FormsAndBytes) {
  EXPECT_EQ(BinaryDetection::none().debug(), "BinaryDetection(None)");
  EXPECT_EQ(BinaryDetection::quit(0).debug(), "BinaryDetection(Quit(0))");
  EXPECT_EQ(BinaryDetection::convert(255).debug(), "BinaryDetection(Convert(255))");
  EXPECT_EQ(BinaryDetection::quit(7).quit_byte(), 7);
  EXPECT_EQ(BinaryDetection::quit(7).convert_byte(), std::nullopt);
  // Byte 0 is a real detection byte: the optional holds 0, which differs from nullopt.
  EXPECT_EQ(BinaryDetection::convert(0).convert_byte(), 0);
  EXPECT_EQ(BinaryDetection::none().quit_byte(), std::nullopt);
  EXPECT_EQ(BinaryDetection(), BinaryDetection::none());
  // Equality needs the same mode and, outside None, the same byte.
  EXPECT_NE(BinaryDetection::quit(0), BinaryDetection::convert(0));
  EXPECT_NE(BinaryDetection::quit(0), BinaryDetection::quit(1));
}

}  // namespace
}  // namespace quenn_searcher
