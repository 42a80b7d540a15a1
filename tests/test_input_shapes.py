"""Inputs whose shape, not their size, used to make vlk costly or stop it: huge alphabets in
case-folded lists, pattern lists with capture groups, large ignore files. Memory figures
are the peak resident size of the vlk process, read from the kernel's accounting, under an
address-space cap that stops a run which would grow far beyond them."""

import random
import subprocess
import sys
import unittest

from harness import TreeTest, main, sanitized, VLK, vlk_env

# Runs vlk under an address-space cap and prints its exit status and peak resident size
# in KiB: a fresh interpreter, so that vlk is the only child the figure covers.
_MEASURE = r"""
import resource, subprocess, sys
cap = int(sys.argv[1]) << 20
def limit():
    resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
p = subprocess.run(sys.argv[2:], preexec_fn=limit, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
sys.stderr.buffer.write(p.stderr)
print(p.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""


class CaseFoldedHugeAlphabets(TreeTest):
    # Some 41,000 ideographs and an accented letter: each character of the list is a unit of
    # its own, far more than 2^15 of them.
    chars = [chr(c) for c in (*range(0x4E00, 0x9FFF), *range(0x20000, 0x24DF0))] + ["é"]
    lines = ["中文", "a 中 b", "É", "xÉ", "plain ascii", "\U00020000", "\U00024DEF", "\U00024DF0 outside"]

    def test_lists_of_single_characters_compile_and_match(self):
        self.tree.write("w", "\n".join(self.chars) + "\n")
        self.tree.write("h", "\n".join(self.lines) + "\n")
        listed = set(self.chars) | {"É"}
        anywhere = [l for l in self.lines if any(c in listed for c in l)]
        whole = [l for l in self.lines if any(w in listed for w in l.split())]
        self.assertEqual(len(anywhere), 6)
        self.assertEqual(len(whole), 4)
        for args, want in ((["-i", "-f", "w"], anywhere), (["-iF", "-f", "w"], anywhere),
                           (["-iFw", "-f", "w"], whole), (["-iw", "-f", "w"], whole)):
            with self.subTest(args=args):
                r = self.vlk(*args, "h")
                self.assertEqual(r.status, 0, r.err)
                self.assertEqual(r.err, "")
                self.assertEqual(r.out.splitlines(), want)


@unittest.skipIf(sanitized(), "the sanitizer's shadow memory swamps the figures")
class MemoryOfShapes(TreeTest):
    def peak(self, args, cap_mib=1024, cwd=""):
        """Exit status and peak resident MiB of vlk with `args` in the tree (or `cwd` in it)."""
        p = subprocess.run([sys.executable, "-c", _MEASURE, str(cap_mib), VLK] + list(args),
                           cwd=self.tree.path(cwd), stdin=subprocess.DEVNULL, env=vlk_env(), capture_output=True, timeout=300)
        status, kib = p.stdout.split()
        return int(status), int(kib) / 1024, p.stderr.decode("utf-8", "replace")

    def test_pattern_lists_with_groups(self):
        # Each pattern brings a group of its own; the capture engine's space must not grow
        # with the product of the list's length and its group count (3,000 patterns took
        # some 12 GB, a pattern of 6,000 groups 2.8 GB).
        rng = random.Random(30)
        def word():
            return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(6))
        pats = ["%s(\\d+)%s" % (word(), word()) for _ in range(3000)]
        self.tree.write("list", "\n".join(pats) + "\n")
        self.tree.write("groups", "(a|b)" * 6000 + "\n")
        a, b = pats[17].split("(\\d+)")
        hay = ["nothing here", a + "123" + b, "x " + a + "٣" * 3 + b + " y", a + "12"]
        self.tree.write("h", "\n".join(hay) + "\n" + "ab" * 3000 + "\n")
        cases = [
            (["-c", "-f", "list"], "2\n"),
            (["-f", "list"], hay[1] + "\n" + hay[2] + "\n"),
            # The groups of a list are numbered across it: pattern 18 holds group 18.
            (["-o", "-r", "<$18>", "-f", "list"], "<123>\n<٣٣٣>\n"),
            # A small automaton cache leaves the search to the capture engine, whose
            # threads, started at every byte, would each carry 12,000 slots.
            (["--dfa-size-limit", "20M", "-c", "-f", "groups"], "1\n"),
            (["--dfa-size-limit", "20M", "-o", "-r", "$6000$1", "-f", "groups"], "ba\n"),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, "h")
                self.assertEqual((r.status, r.out), (0, out), r.err)
                status, mib, err = self.peak(args + ["h"])
                self.assertEqual(status, 0, err)
                self.assertLess(mib, 100, args)

    def test_large_ignore_file(self):
        # 50,000 rules of the form "/dir/**/*.ext" (1 MB) took some 450 MB, 9 KB a rule.
        rng = random.Random(25)
        dirs = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8)) for _ in range(50000)]
        rules = ["/%s/**/*.e%d" % (d, i % 97) for i, d in enumerate(dirs)]
        self.tree.write("rules", "\n".join(rules) + "\n")
        kept = {"%s/x.e%d" % (dirs[5], 6), "%s/sub/x.e%d" % (dirs[7], 5), "zz/%s/x.e%d" % (dirs[9], 9),
                "%s/x.o" % dirs[11]}
        ignored = {"%s/x.e%d" % (dirs[5], 5), "%s/sub/deeper/y.e%d" % (dirs[7], 7)}
        for p in kept | ignored:
            self.tree.write("t/" + p, "x\n")
        # One thread: the figure is the rules', not the walkers' stacks and arenas.
        args = ["-j1", "--files", "--ignore-file", "../rules"]
        r = self.vlk(*args, cwd=self.tree.path("t"))
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(set(r.out.splitlines()), kept)
        status, mib, err = self.peak(args, cwd="t")
        self.assertEqual(status, 0, err)
        self.assertLess(mib, 100)


if __name__ == "__main__":
    main()
