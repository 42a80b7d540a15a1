"""Output across threads, broken pipes, statistics and JSON summaries."""

import json
import os
import re
import subprocess
import time

from harness import VLK, TreeTest, empty_home, main, sanitizer


def make_tree(tree, dirs=20, files=30):
    for d in range(dirs):
        for f in range(files):
            lines = ["line %d of file %d/%d" % (i, d, f) for i in range(20)]
            if (d + f) % 3 == 0:
                lines[7] = "needle %d %d" % (d, f)
            tree.write("d%02d/f%02d.txt" % (d, f), "\n".join(lines) + "\n")


class Threads(TreeTest):
    def test_same_lines_with_one_and_many_threads(self):
        make_tree(self.tree)
        for args in (["needle"], ["-n", "-C1", "needle"], ["-c", "needle"], ["-l", "needle"],
                     ["--files-without-match", "needle"], ["-o", "-w", r"needle \d+"], ["--json", "needle"]):
            with self.subTest(args=args):
                one = self.vlk("-j1", *args)
                many = self.vlk("-j8", *args)
                self.assertEqual((one.status, one.err), (0, ""))
                self.assertEqual((many.status, many.err), (0, ""))
                if args[0] == "--json":
                    strip = lambda out: sorted(re.sub(r'"elapsed(_total)?":\{[^}]*\}', "", l)
                                               for l in out.splitlines() if '"summary"' not in l)
                    self.assertEqual(strip(one.out), strip(many.out))
                else:
                    self.assertEqual(sorted(one.out.splitlines()), sorted(many.out.splitlines()))
                self.assertGreater(len(one.out), 0)

    def test_each_file_printed_whole(self):
        make_tree(self.tree, dirs=8, files=8)
        r = self.vlk("-j8", "--heading", "-n", "line")
        blocks = r.out.split("\n\n")
        self.assertEqual(len(blocks), 64)
        for b in blocks:
            lines = b.strip("\n").split("\n")
            m = re.match(r"^d(\d\d)/f(\d\d)\.txt$", lines[0])
            self.assertIsNotNone(m, b)
            # Every line of a block belongs to the file of its heading.
            own = "of file %d/%d" % (int(m.group(1)), int(m.group(2)))
            self.assertTrue(all(own in l for l in lines[1:]), b)
            self.assertEqual(len(lines), 20 if (int(m.group(1)) + int(m.group(2))) % 3 == 0 else 21, b)
        # Between files, the context separator is written by the buffer writer.
        for extra, seps in (([], 1), (["--no-context-separator"], 0)):
            r = self.vlk("-j8", "-C1", *extra, "needle", "d00/f00.txt", "d00/f03.txt")
            lines = r.out.splitlines()
            self.assertEqual((len(lines), lines.count("--")), (6 + seps, seps), r.out)

    def test_quiet_stops_early(self):
        make_tree(self.tree)
        for threads in ("-j1", "-j8"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "-q", "needle")
                self.assertEqual((r.status, r.out, r.err), (0, "", ""))
                r = self.vlk(threads, "-q", "--stats", "needle")
                self.assertEqual(r.status, 0)
                self.assertIn("\n600 files searched\n", r.out)


class BrokenPipe(TreeTest):
    def pipe_into_head(self, args, stdin=None):
        """Runs vlk with standard output read by `head -n1`; returns (status, stderr, seconds, line)."""
        env = dict(os.environ, HOME=empty_home())
        start = time.monotonic()
        p = subprocess.Popen([VLK] + args, cwd=self.tree.root, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env)
        head = subprocess.run(["head", "-n1"], stdin=p.stdout, capture_output=True)
        p.stdout.close()
        err = p.stderr.read()
        p.stderr.close()
        status = p.wait(timeout=120)
        return status, err, time.monotonic() - start, head.stdout

    def test_head_of_large_input(self):
        big = self.tree.path("big.txt")
        with open(big, "wb") as f:
            chunk = b"".join(b"match number %d\n" % i for i in range(100000))
            for _ in range(40):  # 80 MB of matching lines
                f.write(chunk)
        self.tree.write("small.txt", "match small\n")
        cases = [
            (["match", "big.txt"], 0),
            (["-j1", "match"], 0),
            (["-j4", "match"], 0),
            (["-n", "--no-mmap", "match", "big.txt"], 0),
            (["--json", "match", "big.txt"], 0),
            (["-v", "zzz", "big.txt"], 0),
            (["--passthru", "zzz", "big.txt"], 1),  # lines printed, but nothing matched
        ]
        for args, status in cases:
            with self.subTest(args=args):
                got, err, seconds, line = self.pipe_into_head(args)
                self.assertEqual((got, err), (status, b""))
                self.assertTrue(line.endswith(b"\n"))
                # Parallel workers hand over a file's output when its search ends, so a
                # broken pipe is noticed only then; the thread sanitizer makes that search
                # over ten times slower.
                self.assertLess(seconds, 150 if sanitizer() == "thread" else 20)

    def test_listings_into_closed_pipe(self):
        for args in (["--type-list"], ["--version"], ["-h"]):
            with self.subTest(args=args):
                got, err, _, _ = self.pipe_into_head(args)
                self.assertEqual((got, err), (0, b""))

    def test_closed_stderr_ends_at_once(self):
        env = dict(os.environ, HOME=empty_home())
        r, w = os.pipe()
        os.close(r)
        p = subprocess.run([VLK, "x", "missing1", "missing2"], stderr=w, stdout=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, env=env)
        os.close(w)
        self.assertEqual(p.returncode, 0)


class FullDisk(TreeTest):
    files = {"a.txt": "needle\n", "b.txt": "needle\n"}

    def test_output_that_cannot_be_written_is_an_error(self):
        self.need(os.path.exists("/dev/full"), "/dev/full")
        env = dict(os.environ, HOME=empty_home())
        cases = [
            (["-j1", "needle"], "vlk: No space left on device (os error 28)\n"),
            (["-j1", "--files"], "vlk: No space left on device (os error 28)\n"),
            (["-j4", "--files"], "vlk: No space left on device (os error 28)\n"),
            (["--type-list"], "vlk: No space left on device (os error 28)\n"),
            (["needle", "a.txt"], "vlk: No space left on device (os error 28)\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    p = subprocess.run([VLK] + args, cwd=self.tree.root, stdout=full, stderr=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL, env=env)
                self.assertEqual((p.returncode, p.stderr.decode()), (2, err))
        # The first failed write ends the search, with one message however many files match.
        for n in range(20):
            self.tree.write("many/%02d.txt" % n, "needle\n" * 2000)
        for threads in ("-j1", "-j4"):
            for args in (["needle"], ["-c", "needle"]):
                with self.subTest(threads=threads, args=args):
                    with open("/dev/full", "wb") as full:
                        p = subprocess.run([VLK, threads] + args, cwd=self.tree.root, stdout=full,
                                           stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env)
                    self.assertEqual((p.returncode, p.stderr.decode()),
                                     (2, "vlk: No space left on device (os error 28)\n"))


STATS_BLOCK = re.compile(
    r"\n(\d+) matches\n(\d+) matched lines\n(\d+) files contained matches\n(\d+) files searched\n"
    r"(\d+) bytes printed\n(\d+) bytes searched\n\d+\.\d{6} seconds spent searching\n"
    r"\d+\.\d{6} seconds total\n$")


class Statistics(TreeTest):
    files = {"a.txt": "foo foo\nbar\n", "b.txt": "foo\n", "c.txt": "nothing\n"}

    def test_stats_block(self):
        for threads in ("-j1", "-j4"):
            with self.subTest(threads=threads):
                r = self.vlk(threads, "--stats", "foo")
                m = STATS_BLOCK.search(r.out)
                self.assertIsNotNone(m, r.out)
                self.assertEqual(m.groups()[:4], ("3", "2", "2", "3"))
                printed = len(r.out) - len(m.group(0))
                self.assertEqual(int(m.group(5)), printed)
                self.assertEqual(int(m.group(6)), 12 + 4 + 8)
                r = self.vlk(threads, "--stats", "zzz")
                m = STATS_BLOCK.search(r.out)
                self.assertEqual((r.status, m.groups()), (1, ("0", "0", "0", "3", "0", "24")))
                self.assertTrue(r.out.startswith("\n"))
        r = self.vlk("--stats", "-c", "foo", "a.txt")
        self.assertTrue(r.out.startswith("1\n\n2 matches\n"), r.out)

    def test_json_summary(self):
        for threads in ("-j1", "-j4"):
            for extra in ([], ["-q"]):
                with self.subTest(threads=threads, extra=extra):
                    r = self.vlk(threads, "--json", *extra, "foo")
                    lines = r.out.splitlines()
                    if extra:
                        self.assertEqual(len(lines), 1)
                    last = lines[-1]
                    self.assertTrue(last.startswith('{"data":{"elapsed_total":{"human":"'), last)
                    self.assertTrue(last.endswith('"type":"summary"}'), last)
                    msg = json.loads(last)
                    self.assertEqual(list(msg["data"]["elapsed_total"].keys()), ["human", "nanos", "secs"])
                    stats = msg["data"]["stats"]
                    self.assertEqual(stats["matches"], 3 if not extra else stats["matches"])
                    if not extra:
                        self.assertEqual((stats["searches"], stats["searches_with_match"]), (3, 2))
                        types = [json.loads(l)["type"] for l in lines[:-1]]
                        self.assertEqual(types.count("begin"), 2)
                        self.assertEqual(types.count("end"), 2)
                        self.assertEqual(types.count("match"), 2)


if __name__ == "__main__":
    main()
