"""The README's searches: every command line in it that runs vlk, run from the top of the
repository, must succeed and print something, so that a README that lies fails."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import VLK, TreeTest, empty_home, main

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# A command word vlk (or the script that builds and runs it) at the start of a shell
# command: the line's start, or after a pipe or an "&&".
RUNS_VLK = re.compile(r"(^|[|&;]\s*)(vlk|scripts/run\.sh)\s")


def code_lines():
    """The lines of the README's indented code blocks, without their indentation."""
    with open(os.path.join(ROOT, "README.md")) as f:
        return [l[4:].rstrip("\n") for l in f if l.startswith("    ") and l.strip()]


class ReadmeExamples(unittest.TestCase):
    def setUp(self):
        self.bin = tempfile.mkdtemp(prefix="vlk-readme-")
        os.symlink(VLK, os.path.join(self.bin, "vlk"))

    def tearDown(self):
        shutil.rmtree(self.bin, ignore_errors=True)

    def test_the_two_commands_come_first(self):
        lines = code_lines()
        self.assertTrue(lines[0].startswith("scripts/run.sh "), lines[0])
        self.assertEqual(lines[1], "scripts/test.sh")
        with open(os.path.join(ROOT, ".ci", "run")) as f:
            self.assertIn("scripts/test.sh", f.read())

    def test_every_example_finds_something(self):
        examples = [l for l in code_lines() if RUNS_VLK.search(l)]
        self.assertGreaterEqual(len(examples), 10, examples)
        env = {k: v for k, v in os.environ.items() if k not in ("VELKIN_CONFIG_PATH", "XDG_CONFIG_HOME")}
        env.update(HOME=empty_home(), PATH=self.bin + os.pathsep + env["PATH"], TMPDIR=self.bin)
        for line in examples:
            with self.subTest(line=line):
                # The search is under test here, not the build: run.sh stands for the program.
                command = RUNS_VLK.sub(lambda m: m.group(1) + "vlk ", line)
                r = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=ROOT, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
                self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout[:500])
                self.assertGreaterEqual(len(r.stdout.splitlines()), 1)


class WhereVlkDiffersFromGrep(TreeTest):
    """What the README's table says of -c and -o, as vlk does it."""

    files = {"a": "foo foo\nbar\nfoo\n", "b": "nothing\n"}

    def test_count_and_only_matching(self):
        cases = [
            (["-c", "nomatch", "a"], 1, ""),
            (["-c", "foo", "a", "b"], 0, "a:2\n"),
            (["-c", "--include-zero", "foo", "b"], 1, "0\n"),
            (["-c", "-o", "foo", "a"], 0, "3\n"),
            (["--count-matches", "foo", "a"], 0, "3\n"),
            (["-o", "foo", "a"], 0, "foo\nfoo\nfoo\n"),
            (["-o", "-v", "foo", "a"], 0, "bar\n"),
        ]
        for args, status, out in cases:
            with self.subTest(args=args):
                r = self.vlk(*args)
                self.assertEqual((r.status, r.out, r.err), (status, out, ""))


if __name__ == "__main__":
    main()
