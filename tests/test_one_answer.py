"""A search has one answer whatever path serves it: the built-in engine or PCRE2, a mapped
file, a read file or a pipe that delivers a few bytes at a time, one thread or many.
The cases sit where those paths used to part: look-arounds and empty matches inside a
"\\r\\n" terminator, lines that end in a bare "\\n" under --crlf, owed after-context past
the match limit, and empty matches inside a UTF-8 character."""

import json
import subprocess
import time

from harness import TreeTest, main, spawn

# Pattern files: a blank line is a pattern that matches the empty string.
PATTERN_FILES = {"pats": "foo\n\n", "blank": "\n"}

# (arguments, input, the one expected stdout[, exit status when not 0 for output and 1 for
# none]). "@pats" names a pattern file of the tree.
CASES = [
    # Look-arounds and half boundaries between "\r" and "\n" belong to no line.
    (["--crlf", "-c", r"\B"], b"a b\r\nab\r\n", "1\r\n"),
    (["--crlf", "-n", "-v", r"\B"], b"a b\r\nab\r\n", "1:a b\r\n"),
    (["--crlf", "--count-matches", r"\B"], b"a b\r\nab\r\n", "1\r\n"),
    (["--crlf", "-o", "-b", r"\B"], b"a b\r\nab\r\n", "6:\r\n"),
    (["--crlf", "-w", "-n", "-f", "@pats"], b"bar\r\nfoo bar\r\n", "2:foo bar\r\n"),
    (["--crlf", "-w", "-c", "-f", "@blank"], b"bar\r\n\r\nfoo  bar\r\n", "2\r\n"),
    # Under --crlf a bare "\n" ends a line as "\r\n" does: no anchor or class sees it.
    (["--crlf", "-n", "^$"], b"ab\ncd\n", ""),
    (["--crlf", "--passthru", "-n", "^$"], b"ab\ncd\n", "1-ab\n2-cd\n", 1),
    (["--crlf", "-c", "-v", "^$"], b"ab\ncd\n", "2\r\n"),
    (["--crlf", "-n", r"\s+$"], b"ab \r\ncd\nef\r\n", "1:ab \r\n"),
    (["--crlf", "-n", "-m1", "-A2", "^$"], b"\r\nab\ncd\r\n", "1:\r\n2-ab\n3-cd\r\n"),
    (["--crlf", "-n", "-x", "cd"], b"ab\r\ncd\nef\r", "2:cd\n"),
    # Past the match limit owed after-context is context, even where it matches.
    (["-n", "-m2", "-A1", "a"], b"a\na\na\nb\n", "1:a\n2:a\n3-a\n"),
    (["-n", "-m2", "-A3", "."], b"a\nb\nc\nd\ne\n", "1:a\n2:b\n3-c\n4-d\n5-e\n"),
    (["-n", "-v", "-m1", "-A2", "zz"], b"a\nb\nc\nd\n", "1:a\n2-b\n3-c\n"),
    (["-n", "-U", "-m1", "-A2", r"a\s*"], b"a\na\na\nb\n", "1:a\n2-a\n3-a\n"),
    # ... and under --stop-on-nonmatch the first line past the limit is the last one.
    (["-n", "-v", "-m2", "-A3", "--stop-on-nonmatch", "zz"], b"a\nb\nc\nfo\n", "1:a\n2:b\n3-c\n"),
    (["-n", "-m2", "-A3", "--stop-on-nonmatch", "o"], b"fo\nfo\nfo\nfo\n", "1:fo\n2:fo\n3-fo\n"),
    (["-n", "-v", "-m2", "--stop-on-nonmatch", "zz"], b"a\nb\nc\n", "1:a\n2:b\n"),
    # No empty match falls inside a character; invalid bytes are characters of their own.
    (["-c", "-w", ""], "é\n".encode(), ""),
    (["-o", "-b", "-w", ""], "é\n".encode(), ""),
    (["-w", "-c", "-f", "@pats"], "netdev=etｈ0\n".encode(), ""),
    (["-c", "-w", ""], b"a  b\n\nab\n", "2\n"),
    (["-r", "X", ""], "é\n".encode(), "XéX\n"),
    (["-o", "-b", ""], "éa\n".encode(), "0:\n2:\n3:\n"),
    (["--count-matches", r"\B"], "ééa\n".encode(), "2\n"),
    (["-r", "|", r"\b"], "a ße\n".encode(), "|a| |ße|\n"),
    (["--no-unicode", "-c", "-w", ""], "é\n".encode(), "1\n"),
]


class OneAnswer(TreeTest):
    files = PATTERN_FILES

    def args_of(self, args):
        return [self.tree.path(a[1:]) if a.startswith("@") else a for a in args]

    def run_slow_stdin(self, args, data):
        """Feeds standard input three bytes at a time with pauses, so that every read sees a
        piece of a line."""
        proc = spawn(args, cwd=self.tree.root, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
        try:
            for i in range(0, len(data), 3):
                proc.stdin.write(data[i:i + 3])
                proc.stdin.flush()
                time.sleep(0.002)
            proc.stdin.close()
        except BrokenPipeError:
            pass  # vlk may stop reading once its answer is known
        out = proc.stdout.read()
        err = proc.stderr.read()
        proc.wait(timeout=60)
        return out, err, proc.returncode

    def paths(self, args, data):
        """(name, stdout, stderr, status) of every way of running the search."""
        self.tree.write("one/in.txt", data)
        name = self.tree.path("one/in.txt")
        for engine in ([], ["-P"]):
            full = engine + self.args_of(args)
            for how in (["--mmap"], ["--no-mmap"]):
                for threads in (["-j1"], ["-j4"]):
                    r = self.vlk(*threads, *how, *full, name)
                    yield " ".join(engine + how + threads) + " file", r.stdout, r.err, r.status
            # A directory walk with more than one thread searches in the parallel searcher.
            r = self.vlk("-j4", "--no-filename", *full, self.tree.path("one"))
            yield " ".join(engine) + " parallel walk", r.stdout, r.err, r.status
            out, err, status = self.run_slow_stdin(["-j1", *full, "-"], data)
            yield " ".join(engine) + " slow stdin", out, err.decode(), status

    def test_every_path_gives_the_stated_answer(self):
        for args, data, want, *status in CASES:
            want = want.encode()
            want_status = status[0] if status else 0 if want else 1
            for path, out, err, got_status in self.paths(args, data):
                with self.subTest(args=args, input=data, path=path):
                    self.assertEqual(out, want)
                    self.assertEqual(err, "")
                    self.assertEqual(got_status, want_status)

    def test_json_matches_agree(self):
        """The JSON printer's match events, submatches included, are the same on every path."""
        cases = [
            (["--crlf", r"\B"], b"a b\r\nab\r\n", [("ab\r\n", [(1, 1)])]),
            (["-w", ""], "é\na  b\n".encode(), [("a  b\n", [(2, 2)])]),
            (["--crlf", "-m1", "-A1", "^$"], b"\r\n\n", [("\r\n", [(0, 0)])]),
        ]
        for args, data, want in cases:
            for path, out, err, status in self.paths(["--json"] + args, data):
                with self.subTest(args=args, path=path):
                    got = []
                    for line in out.decode().splitlines():
                        event = json.loads(line)
                        if event["type"] == "match":
                            d = event["data"]
                            got.append((d["lines"]["text"], [(s["start"], s["end"]) for s in d["submatches"]]))
                    self.assertEqual(got, want)
                    self.assertEqual(err, "")


if __name__ == "__main__":
    main()
