// IgnoreError display, classification and collection.
#include "ignore/error.h"

#include <gtest/gtest.h>

namespace ignore {
namespace {

// The cases stack wrappers in different orders to fix which layers appear in the text. The two
// "a/b" cases expect the same string, since a depth adds nothing to it.
TEST(IgnoreError, Display) {
  IgnoreError io = IgnoreError::io_other("boom");
  struct Case {
    IgnoreError err;
    const char* text;
  } cases[] = {
      {io.with_path("a/b"), "a/b: boom"},
      {io.with_path("a/b").with_depth(3), "a/b: boom"},
      {io.with_path_and_line("f", 7), "f: line 7: boom"},
      {io.with_path_and_line("", 7), "line 7: boom"},
      {IgnoreError::loop("/anc", "/anc/x/link").with_depth(2),
       "File system loop found: /anc/x/link points to an ancestor /anc"},
      {IgnoreError::glob("[a", "unclosed character class; missing ']'"),
       "error parsing glob '[a': unclosed character class; missing ']'"},
      {IgnoreError::glob(std::nullopt, "whole text"), "whole text"},
      {IgnoreError::unrecognized_file_type("foo"), "unrecognized file type: foo"},
      {IgnoreError::invalid_definition(),
       "invalid definition (format is type:glob, e.g., html:*.html)"},
      {IgnoreError::partial({io.with_path("x"), IgnoreError::invalid_definition()}),
       "x: boom\ninvalid definition (format is type:glob, e.g., html:*.html)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.err.display(), c.text);
  // The depth that display() omits must appear here, with the layers nested in the order they were
  // applied.
  EXPECT_EQ(io.with_path("p").with_depth(1).debug(),
            "WithDepth { depth: 1, err: WithPath { path: \"p\", err: Io(\"boom\") } }");
}

// The table covers the classification on its own; the collectors after it show what follows from
// it when errors are pushed.
TEST(IgnoreError, IsIoAndPartialCollection) {
  IgnoreError io = IgnoreError::io_errno(2);
  IgnoreError glob = IgnoreError::glob("x", "bad");
  struct Case {
    IgnoreError err;
    bool is_io;
  } cases[] = {
      {io, true},
      {io.with_path_and_line("f", 1).with_depth(2), true},
      {IgnoreError::partial({io}), true},
      {IgnoreError::partial({io, io}), false},
      {glob.with_path("f"), false},
      {IgnoreError::loop("a", "b"), false},
  };
  // Prints the debug form on failure, since the table's cases have no names.
  for (const Case& c : cases) EXPECT_EQ(c.err.is_io(), c.is_io) << c.err.debug();

  PartialErrors none;
  // The path wrapper does not hide the I/O error at the core, so it is dropped and the collector
  // stays empty.
  none.push_unless_io(io.with_path("f"));
  none.maybe_push(std::nullopt);
  EXPECT_FALSE(std::move(none).into_error().has_value());

  PartialErrors one;
  one.push_unless_io(glob);
  // The kind is Glob and not Partial, because a lone error is returned unwrapped.
  EXPECT_EQ(std::move(one).into_error()->kind(), IgnoreError::Kind::Glob);

  PartialErrors two;
  // A Partial of two I/O errors is not itself classed as I/O, so it is kept. It stays nested as
  // one element, which is why the final list has two errors and not three.
  two.push_unless_io(IgnoreError::partial({io, io}));
  two.push(glob);
  auto e = std::move(two).into_error();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind(), IgnoreError::Kind::Partial);
  EXPECT_EQ(e->errors().size(), 2u);
}

}  // namespace
}  // namespace ignore
