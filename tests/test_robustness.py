"""Hostile patterns and flag values: vlk answers with a match, no match or a clear error,
never a crash, a hang or an internal error."""

import unittest

from harness import TreeTest, main


class HostilePatterns(TreeTest):
    files = {"a.txt": "foo bar\nc#d\nb\n", "b.txt": "other\n"}

    def check(self, args, status, out=None, err=None):
        r = self.vlk(*args, timeout=60)
        self.assertEqual(r.status, status, (args, r.err))
        self.assertNotIn("internal error", r.err)
        if out is not None:
            self.assertEqual(r.out, out, args)
        if err is not None:
            self.assertIn(err, r.err, args)
        return r

    def test_each_pattern_is_parsed_on_its_own(self):
        cases = [
            # A stray ")" must not join its neighbours' groups.
            (["-e", "a)|(?:b", "a.txt"], 2, None, "unopened group\n    a)|(?:b\n"),
            (["-e", "x", "-e", "a)|(?:b", "a.txt"], 2, None, "unopened group"),
            # A trailing backslash is blamed for what it is, in the pattern as written.
            (["a\\", "a.txt"], 2, None, "incomplete escape sequence"),
            # A comment under the x flag runs to the end of the pattern, not past its group.
            (["(?x)fo o #trailing comment", "a.txt"], 0, "foo bar\n", None),
            (["-e", "(?x)c\\#d #c", "-e", "zzz", "a.txt"], 0, "c#d\n", None),
            # The same with PCRE2.
            (["-P", "-e", "x", "-e", "a)|(?:b", "a.txt"], 2, None, "unmatched closing parenthesis"),
            (["-P", "(?x)fo o #trailing comment", "a.txt"], 0, "foo bar\n", None),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = self.check(args, status, out, err)
                if status == 2:
                    self.assertNotIn("(?:", r.err.replace("a)|(?:b", ""))

    def test_huge_thread_counts_still_search(self):
        for j in ("100000", "18446744073709551615"):
            with self.subTest(j=j):
                r = self.check(["-j", j, "-c", "o"], 0)
                self.assertEqual(sorted(r.out.splitlines()), ["a.txt:1", "b.txt:1"])


if __name__ == "__main__":
    main()
