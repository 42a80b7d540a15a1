"""vlk under injected faults: slow streams, inputs that fail or shrink while they are
read, a dead standard output, lowered memory limits and signals."""

import contextlib
import os
import queue
import shutil
import stat
import subprocess
import threading
import unittest

from harness import VLK, TreeTest, gone, main, sanitized, sanitizer, spawn, vlk_env

# A child that prints a matching line, then waits until the file named by $RELEASE exists
# (at most a minute), then prints another.
WAITING_CHILD = """#!/bin/sh
echo "hit one"
n=0
while [ ! -e "$RELEASE" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
echo "hit two"
"""


class LineReader:
    """Reads a process's standard output line by line on a thread, so that a test can wait
    for one line with a time limit."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        self.thread = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self.thread.start()

    def _pump(self, stream):
        for line in iter(stream.readline, b""):
            self.lines.put(line)
        self.lines.put(None)

    def next(self, timeout=60):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return "timed out"


class RecordReader(LineReader):
    """A LineReader for records that end in `end` instead of a line feed."""

    def __init__(self, stream, end):
        self.end = end
        super().__init__(stream)

    def _pump(self, stream):
        pending = b""
        for chunk in iter(lambda: os.read(stream.fileno(), 65536), b""):
            pending += chunk
            while self.end in pending:
                record, pending = pending.split(self.end, 1)
                self.lines.put(record + self.end)
        if pending:
            self.lines.put(pending)
        self.lines.put(None)


@contextlib.contextmanager
def reaped(proc):
    """The running vlk, killed if a check left it running, and its pipes closed."""
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()
        proc.stderr.close()


class StreamingInput(TreeTest):
    """A line that came on a stream is searched and printed at once, while the stream waits
    for more; nothing waits for a full buffer or for the end."""

    def script(self, name, body):
        path = self.tree.write("bin/" + name, body)
        os.chmod(path, 0o755)
        return path

    def check_stream(self, args, env=None, stdin=None, feed=None, release=None):
        with reaped(spawn(["--line-buffered"] + args, cwd=self.tree.root, env=env, stdin=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)) as proc:
            lines = LineReader(proc.stdout)
            if feed:
                feed(proc)
            self.assertEqual(lines.next(), b"hit one\n")
            release(proc)
            self.assertEqual(lines.next(), b"hit two\n")
            self.assertEqual(lines.next(), None)
            self.assertEqual(proc.wait(timeout=60), 0, proc.stderr.read())

    def test_standard_input(self):
        def feed(proc):
            proc.stdin.write(b"hit one\nmiss\n")
            proc.stdin.flush()

        def release(proc):
            proc.stdin.write(b"hit two\n")
            proc.stdin.close()

        self.check_stream(["hit"], stdin=subprocess.PIPE, feed=feed, release=release)

    def test_named_pipe(self):
        fifo = self.tree.path("fifo")
        os.mkfifo(fifo)
        writer = {}

        def feed(proc):
            writer["f"] = open(fifo, "wb", buffering=0)  # waits for vlk to open it
            writer["f"].write(b"hit one\n")

        def release(proc):
            writer["f"].write(b"hit two\n")
            writer["f"].close()

        self.check_stream(["hit", "fifo"], feed=feed, release=release)

    def test_nul_separated_records(self):
        # Records end at NUL under --null-data: a finished one streams like a line, though
        # no line feed follows it. The first record holds a line feed inside, which must
        # not be taken as its end.
        with reaped(spawn(["--line-buffered", "--null-data", "hit"], cwd=self.tree.root,
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)) as proc:
            records = RecordReader(proc.stdout, b"\0")
            proc.stdin.write(b"hit\none\0miss\0")
            proc.stdin.flush()
            self.assertEqual(records.next(), b"hit\none\0")
            proc.stdin.write(b"hit two\0")
            proc.stdin.close()
            self.assertEqual(records.next(), b"hit two\0")
            self.assertEqual(records.next(), None)
            self.assertEqual(proc.wait(timeout=60), 0, proc.stderr.read())

    def test_children(self):
        release_file = self.tree.path("release")
        self.tree.write("a.txt", "unused\n")
        self.tree.write("a.gz", b"not read by the fake gzip\n")
        pre = self.script("pre", WAITING_CHILD)
        self.script("gzip", WAITING_CHILD)
        env = {"RELEASE": release_file, "PATH": self.tree.path("bin") + os.pathsep + os.environ["PATH"]}
        cases = [
            (["--pre", pre, "hit", "a.txt"]),
            (["-z", "hit", "a.gz"]),
        ]
        for args in cases:
            with self.subTest(args=args):
                if os.path.exists(release_file):
                    os.unlink(release_file)
                self.check_stream(args, env=env, release=lambda proc: open(release_file, "w").close())


# The formats whose decompressors pass on what they could decode before a cut.
COMPRESSORS = [("gzip", ".gz", ["gzip", "-c"]), ("xz", ".xz", ["xz", "-c"]),
               ("zstd", ".zst", ["zstd", "-c", "-q"])]


class LateFailures(TreeTest):
    """A child that fails after printing: its lines are searched and shown (one thread) or
    dropped with the file's output (several threads), and the failure is reported."""

    files = {"doc.txt": "unused\n", "other.txt": "hit other\n"}

    def test_preprocessor_failing_after_its_output(self):
        pre = self.tree.write("bin/five-then-fail", "#!/bin/sh\nfor i in 1 2 3 4 5; do echo \"hit $i\"; done\n"
                              "echo 'gave up' >&2\nexit 1\n")
        os.chmod(pre, 0o755)
        five = ["doc.txt:hit %d" % i for i in range(1, 6)]
        cases = [
            # args, the lines of doc.txt with one thread
            ([], five),
            (["-n"], ["doc.txt:%d:hit %d" % (i, i) for i in range(1, 6)]),
            (["-c"], ["doc.txt:5"]),
            (["-U"], five),
        ]
        for args, doc_lines in cases:
            other = "other.txt:1" if args == ["-c"] else "other.txt:hit other"
            if args == ["-n"]:
                other = "other.txt:1:hit other"
            for threads in ("-j1", "-j2"):
                with self.subTest(args=args, threads=threads):
                    r = self.vlk(threads, "--pre", pre, "--pre-glob", "doc.txt", *args, "hit", "doc.txt",
                                 "other.txt")
                    self.assertEqual(r.status, 2)
                    want = (doc_lines if threads == "-j1" else []) + [other]
                    self.assertEqual(sorted(r.out.splitlines()), sorted(want))
                    self.assertTrue(r.err.startswith("vlk: doc.txt: "), r.err)
                    self.assertIn("gave up", r.err)

    def test_truncated_archives_keep_the_lines_before_the_cut(self):
        text = b"".join(b"line %05d of the archive%s\n" % (i, b" needle" if i % 3 == 0 else b"")
                        for i in range(20486))
        made = 0
        for program, ext, cmd in COMPRESSORS:
            name = "cut" + ext
            with self.subTest(archive=name):
                self.need(shutil.which(program), program)
                made += 1
                packed = subprocess.run(cmd, input=text, capture_output=True, check=True).stdout
                self.tree.write(name, packed[: len(packed) // 2])
                # What the decompressor itself yields before it fails, a cut last line included.
                got = subprocess.run([program, "-d", "-c"], input=packed[: len(packed) // 2],
                                     capture_output=True).stdout
                self.assertGreater(len(got), 65536)
                lines = got.split(b"\n")
                if lines[-1] == b"":
                    lines.pop()
                needles = [ln for ln in lines if b"needle" in ln]
                r = self.vlk("-j1", "-z", "-c", "needle", name)
                self.assertEqual((r.status, r.out), (2, "%d\n" % len(needles)), r.err)
                self.assertTrue(r.err.startswith("vlk: %s: " % name), r.err)
                r = self.vlk("-j1", "-z", "needle", name)
                self.assertEqual(r.stdout, b"".join(ln + b"\n" for ln in needles))
        self.assertGreaterEqual(made, 1)


def no_core_dump():
    """A preexec function: a process that dies of a signal leaves no core file behind."""
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def cut_while_printing(test, args, body, cut, first_bytes=100, next_body="match in the next file\n"):
    """Runs vlk on big.txt (holding `body`) and next.txt into a pipe; once vlk blocks on the
    full pipe, with `first_bytes` of its output read, big.txt is cut to `cut` bytes. Returns
    the status, the whole output and the error output."""
    test.tree.write("big.txt", body)
    test.tree.write("next.txt", next_body)
    proc = spawn(["-j1", "--no-heading"] + args + ["big.txt", "next.txt"], cwd=test.tree.root,
                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                 bufsize=0, preexec_fn=no_core_dump)
    try:
        first = proc.stdout.read(first_bytes)
        os.truncate(test.tree.path("big.txt"), cut)
        rest, err = proc.communicate(timeout=120)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return proc.returncode, first + rest, err


class ShrinkingMappedFile(TreeTest):
    """A named file is searched through a memory map; shortened meanwhile (as log rotation
    does), it must not crash vlk: what was searched stays printed, nothing past the cut is
    printed or counted (no zeros the file never held, no binary data it never had), the
    file gets its error notice and the next file is searched."""

    ERROR = b"vlk: big.txt: the file changed size while it was searched\n"

    def check_lines(self, out, originals, cut_at_most=None):
        """The lines before next.txt's are the file's own lines in order; the last one may be
        cut short where its bytes were lost, but holds nothing the file did not."""
        lines = out.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(lines[-2], b"next.txt:match in the next file")
        found = lines[:-2]
        self.assertFalse(b"\0" in out, "zeros the file never held were printed")
        self.assertFalse(b"binary file" in out, "the zeros were taken for binary data")
        for i, line in enumerate(found):
            want = b"big.txt:" + originals[i].rstrip(b"\n")
            if i == len(found) - 1:
                self.assertTrue(want.startswith(line), (i, line[:80]))
            else:
                self.assertEqual(line, want, i)
        if cut_at_most is not None:
            self.assertLessEqual(len(found), cut_at_most)
        return found

    def test_truncated_while_searched(self):
        lines = [b"match line %07d\n" % i for i in range(300000)]
        body = b"".join(lines)
        cases = [
            # name, leading bytes, truncate to (a line end far past what was searched)
            ("plain, cut far ahead", b"", 2 * 1024 * 1024 - (2 * 1024 * 1024) % 19),
            ("plain, cut to nothing", b"", 0),
            ("with a byte-order mark, cut far ahead", b"\xef\xbb\xbf", 3 + 19 * 100000),
        ]
        for name, lead, cut in cases:
            with self.subTest(name):
                status, out, err = cut_while_printing(self, ["match"], lead + body, cut)
                self.assertEqual((status, err), (2, self.ERROR))
                found = self.check_lines(out, lines)
                if cut:
                    # Cut far ahead of the search: every line before the cut, none after.
                    self.assertEqual(len(found), (cut - len(lead)) // 19)

    def test_truncated_under_long_lines(self):
        # Lines of 10 KB go to standard output straight from the map; the cut takes the
        # pages under the line being written, so the system finds the bytes unreadable.
        lines = [b"match %05d " % i + b"x" * 9988 + b"\n" for i in range(2000)]
        body = b"".join(lines)
        mid_page = 100 * len(lines[0]) + 123  # 1,000,123: inside a page, within a line
        cases = [
            # args, cut; for a cut far ahead, how many lines end before it
            (["match"], 0, None),
            (["--line-buffered", "match"], 0, None),
            (["-n", "--color=always", "match"], 0, None),
            (["-v", "-a", "zzz"], 0, None),
            (["-v", "zzz"], 0, None),
            (["match"], mid_page, 100),
            (["-v", "-a", "zzz"], mid_page, 100),
            (["-v", "zzz"], mid_page, 100),
        ]
        for args, cut, before_cut in cases:
            with self.subTest(args=args, cut=cut):
                status, out, err = cut_while_printing(self, args, body, cut)
                self.assertEqual((status, err), (2, self.ERROR))
                if "--color=always" in args:
                    continue  # the lines carry escapes and numbers; the checks above hold
                found = self.check_lines(out, lines)
                if before_cut is not None:
                    self.assertEqual(len(found), before_cut)

    def test_a_failing_output_still_ends_the_run(self):
        # Long lines written straight from the map to an output that fails: that is a
        # failure of standard output, one message and the end of the run, not the file's.
        self.need(os.path.exists("/dev/full"), "/dev/full")
        self.tree.write("big.txt", b"".join(b"match %05d " % i + b"x" * 9988 + b"\n" for i in range(200)))
        self.tree.write("next.txt", "match in the next file\n")
        for args in (["match"], ["--line-buffered", "match"], ["-U", r"match\s+\d+"]):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([VLK, "-j1"] + args + ["big.txt", "next.txt"], cwd=self.tree.root,
                                       stdout=full, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                       env=vlk_env())
                self.assertEqual((r.returncode, r.stderr), (2, b"vlk: No space left on device (os error 28)\n"))

    def test_multi_line_search_of_a_cut_map(self):
        # -U searches the whole map in one go; the cut must end it at once, with its error:
        # no zeros searched or printed, and no search of them that never ends.
        body = b"".join(b"w%06d\n  v%06d\n" % (i, i) for i in range(150000))  # 2.7 MB
        for pattern in (r"\x00+|\w+\n\s*\w+", r"\x00|\w+\n\s*\w+"):
            for cut in (1 << 20, 1000 * 1000, 0):
                with self.subTest(pattern=pattern, cut=cut):
                    status, out, err = cut_while_printing(self, ["-a", "-U", "-o", pattern], body, cut,
                                                          next_body="match in\n  the next file\n")
                    self.assertEqual((status, err), (2, self.ERROR))
                    self.assertFalse(b"\0" in out, "zeros the file never held were printed")
                    lines = out.split(b"\n")
                    self.assertEqual(lines[-3:], [b"next.txt:in", b"next.txt:  the", b""])
                    # Each match is a pair of lines, "wNNNNNN" and "  vNNNNNN", in order;
                    # the last line may be cut short where its bytes were lost.
                    printed = lines[:-3]
                    for i, line in enumerate(printed):
                        n = i // 2
                        want = b"big.txt:" + (b"w%06d" % n if i % 2 == 0 else b"  v%06d" % n)
                        if i == len(printed) - 1:
                            self.assertTrue(want.startswith(line), (i, line))
                        else:
                            self.assertEqual(line, want)
                    # Nothing from past the cut (18 bytes a pair), where one was far ahead.
                    if cut:
                        self.assertLessEqual(len(printed) // 2, cut // 18)

    def test_multi_line_count_of_a_cut_map(self):
        # The same with a count, where nothing is printed to block on: the cut comes while
        # the search runs, as soon as the file is seen mapped.
        import time
        # A blank line between pairs keeps each match an event of its own.
        body = b"".join(b"w%06d\n  v%06d\n\n" % (i, i) for i in range(1500000))  # 28 MB
        self.tree.write("big.txt", body)
        proc = spawn(["-j1", "-a", "-U", "-c", r"\x00|\w+\n\s*\w+", "big.txt"], cwd=self.tree.root,
                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            maps = "/proc/%d/maps" % proc.pid
            deadline = time.monotonic() + 30
            mapped = False
            while not mapped and proc.poll() is None and time.monotonic() < deadline:
                try:
                    with open(maps) as f:
                        mapped = "big.txt" in f.read()
                except OSError:
                    break
            os.truncate(self.tree.path("big.txt"), 1 << 20)
            out, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertTrue(mapped)
        self.assertEqual((proc.returncode, err), (2, self.ERROR))
        # What was counted lies before the cut, 19 bytes a match.
        self.assertRegex(out, rb"^(\d+\n)?$")
        self.assertLessEqual(int(out or b"0"), (1 << 20) // 19)


class RewrittenMappedFile(TreeTest):
    """A mapped file rewritten in place while it is searched (same size, other bytes) may
    give odd lines, never a crash."""

    def test_rewritten_while_searched(self):
        import random
        rng = random.Random(5)
        words = [b"alpha_beta", b"gamma", b"x_y", b"delta", b"e", b"zeta_eta_theta", b"iota"]
        block = b""
        while len(block) < 1 << 20:
            block += b" ".join(rng.choice(words) for _ in range(rng.randint(1, 9))) + b"\n"
        # 30 MB; under the sanitizer, whose searches are many times slower, 4 MB.
        body = block * (4 if sanitized() else 30)
        swapped = body.translate(bytes.maketrans(b" \n", b"\n "))
        blocks = len(body) >> 16
        path = self.tree.write("big.txt", body)
        stop = threading.Event()

        def rewrite():
            # 64 KiB blocks, each turned to the other form and back, all over the file.
            fd = os.open(path, os.O_WRONLY)
            try:
                k = 0
                while not stop.is_set():
                    off = (k * 7919 % blocks) << 16
                    src = swapped if (k // blocks) % 2 == 0 else body
                    os.pwrite(fd, src[off:off + (1 << 16)], off)
                    k += 1
            finally:
                os.close(fd)

        writer = threading.Thread(target=rewrite, daemon=True)
        writer.start()
        try:
            for args in (["-n", "-C2", r"\w+_\w+"], ["-v", "-c", "e"], ["-v", "-n", "-C1", "e"],
                         ["-n", "-o", "--color=always", r"\w+_\w+"], ["-U", "-n", r"\w+\n\w+_"],
                         ["-U", "-o", "-b", r"\w+\n\w+_"], ["-U", "-v", "-c", "e"],
                         ["-U", "-v", "-n", "-C1", r"a\n"]):
                for threads in ("-j1", "-j2"):
                    with self.subTest(args=args, threads=threads):
                        r = self.vlk(threads, *args, "big.txt", preexec_fn=no_core_dump, timeout=120)
                        self.assertIn(r.status, (0, 1), r.err)
                        self.assertEqual(r.err, "")
        finally:
            stop.set()
            writer.join()


class ForeignBusSignal(TreeTest):
    """A SIGBUS that no lost read of a map caused (one sent by another process) ends vlk by
    that signal, as it would any program, whether or not a file is mapped at the time."""

    def test_sent_sigbus_ends_vlk(self):
        import signal
        import time
        self.tree.write("big.txt", b"match a line\n" * 400000)
        self.tree.write("small.txt", b"match\n")
        fifo = self.tree.path("fifo")
        os.mkfifo(fifo)
        cases = [
            # name, args, how to know vlk is where the signal must find it
            ("while a map is searched", ["-j1", "match", "big.txt"], "blocked"),
            ("while maps are searched by workers", ["-j2", "match", "big.txt", "small.txt"], "blocked"),
            ("after a map was released", ["-j1", "--line-buffered", "match", "small.txt", "fifo"], "fifo"),
        ]
        for name, args, wait in cases:
            with self.subTest(name):
                proc = spawn(args, cwd=self.tree.root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=no_core_dump)
                try:
                    if wait == "blocked":
                        # The pipe is full: vlk waits in a write, with big.txt mapped.
                        self.assertTrue(proc.stdout.read(100))
                        time.sleep(0.3)
                    else:
                        # small.txt was searched and its map released; vlk waits to open the fifo.
                        self.assertEqual(proc.stdout.readline(), b"small.txt:match\n")
                        time.sleep(0.3)
                    proc.send_signal(signal.SIGBUS)
                    _, err = proc.communicate(timeout=30)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                # Ended by the signal itself (a shell reports 135), with no notice of its own;
                # under the address sanitizer its handler takes the signal and aborts.
                self.assertEqual(proc.returncode, -signal.SIGABRT if sanitized() else -signal.SIGBUS, err)
                self.assertNotIn(b"changed size", err)


def address_space(mib):
    """A preexec function that caps the address space of the process it starts."""
    import resource

    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
    return cap


@unittest.skipIf(sanitized(), "the sanitizer reserves far more address space than the cap")
class MemoryLimits(TreeTest):
    """With its address space capped, vlk that runs out of memory ends with a message and
    status 2, never with an abort."""

    def check(self, args, mib, allowed=(2,)):
        r = self.vlk(*args, preexec_fn=address_space(mib), timeout=300)
        self.assertIn(r.status, allowed, r.err)
        lines = r.err.splitlines()
        if r.status == 2:
            self.assertTrue(lines)
        for line in lines:
            self.assertTrue(line.startswith("vlk: "), r.err)
        self.assertNotIn("terminate", r.err)
        self.assertNotIn("internal error", r.err)
        return r

    def test_compiling(self):
        import random
        rng = random.Random(7)
        # Enough words that even the compact automaton needs more than the cap.
        words = set()
        while len(words) < 600000:
            words.add("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(5, 12))))
        self.tree.write("words", "\n".join(sorted(words)) + "\n")
        self.tree.write("a.txt", "some text\n")
        for args in (["-F", "-f", "words"], [r"\w{10000}"]):
            with self.subTest(args=args):
                r = self.check(args + ["a.txt"], 200)
                # The patterns' own limit may refuse them before memory runs out.
                self.assertTrue("out of memory" in r.err or "size limit" in r.err, r.err)

    def test_searching(self):
        # A matching line of 60 MB printed as JSON needs more memory than the cap leaves.
        self.tree.write("long.txt", "needle " + "x" * 60_000_000 + "\n")
        self.tree.write("short.txt", "needle\n")
        for threads in ("-j1", "-j2"):
            with self.subTest(threads=threads):
                r = self.check([threads, "--json", "needle", "long.txt", "short.txt"], 200)
                self.assertTrue(r.err.startswith("vlk: long.txt: "), r.err)
                # Read into the line buffer, the line is what cannot grow any more.
                self.assertTrue("out of memory" in r.err or "Cannot allocate memory" in r.err, r.err)

    def test_walking_with_many_threads(self):
        # Eight workers with their stacks and allocator arenas leave little of the cap: at
        # any allocation a worker may run out.
        for d in range(100):
            for f in range(200):
                self.tree.write("sub/d%03d/f%03d.txt" % (d, f), "alpha beta\n" * (1 + f % 7))
        for args in (["-c", "alpha"], ["--files"]):
            with self.subTest(args=args):
                r = self.check(["-j8"] + args + ["sub"], 150, allowed=(0, 2))
                for line in r.err.splitlines():
                    self.assertTrue(line.endswith("out of memory"), r.err)


    def small_tree(self, dirs, files):
        for d in range(dirs):
            for f in range(files):
                self.tree.write("t/d%02d/f%03d.txt" % (d, f), "ab alpha\n" * (1 + f % 5) + "beta\n")

    def check_like_one_thread(self, args, limits, repeat=1, reference=None):
        """Under each limit, the parallel run (the default thread count, or what `args`
        ask) ends as the one-thread run does: the same lines as the run of `reference`
        (default: `args`) without a limit when that one succeeds, "out of memory" with
        status 2 when it does not. Returns the limits where one thread ran out of memory."""
        whole = sorted(self.vlk(*(reference or args)).stdout.splitlines())
        self.assertTrue(whole)
        failed = []
        for mib in limits:
            one = self.check(["-j1"] + args, mib, allowed=(0, 2))
            if one.status == 2:
                failed.append(mib)
            for _ in range(repeat):
                with self.subTest(args=args, mib=mib):
                    r = self.check(args, mib, allowed=(0, 2))
                    if one.status == 0:
                        self.assertEqual(r.status, 0, r.err)
                        self.assertEqual(sorted(r.stdout.splitlines()), whole)
                    else:
                        for line in r.err.splitlines():
                            self.assertTrue(line.endswith("out of memory"), r.err)
        return failed

    def test_parallel_search_fits_wherever_one_thread_does(self):
        # A small tree needs a few MB; a default search once reserved close to 1 GB of
        # address space (allocator arenas and stacks of twelve threads) and ran out of it
        # under 400 MB, most runs.
        self.small_tree(40, 50)
        failed = self.check_like_one_thread(["-c", "alpha", "t"], [400], repeat=8)
        self.assertEqual(failed, [])
        # Down to where one thread itself runs out: the listing and the search, each
        # with more threads than processors too.
        for args in (["-c", "alpha", "t"], ["--files", "t"], ["-j40", "-c", "alpha", "t"]):
            self.check_like_one_thread(args, [24, 48, 96, 200])

    def test_pcre2_with_many_threads(self):
        # Each thread's PCRE2 JIT stack reserves 10 MiB; one that cannot be had was a
        # fatal assertion (an abort, interleaved messages, partial output).
        self.small_tree(20, 50)
        self.check_like_one_thread(["-j12", "-P", "-c", "a(?=b)", "t"], [16, 48, 100, 300])
        # Far more threads than the limit can hold stacks for.
        self.check_like_one_thread(["-j200", "-P", "-c", "a(?=b)", "t"], [100, 300])

    def test_building_the_parallel_walker(self):
        # 400,000 ignore rules need more memory than the cap leaves: it runs out while the
        # parallel listing builds its walker, which once happened after the printing
        # thread had started, and ended in std::terminate.
        self.small_tree(2, 5)
        self.tree.write("big.ignore", "".join("/name%d/**/*.e%d\n" % (i, i % 50) for i in range(400_000)))
        for threads in ([], ["-j4"]):
            args = threads + ["--files", "--ignore-file", "big.ignore", "t"]
            # The rules ignore nothing here: the listing is that of the tree.
            failed = self.check_like_one_thread(args, [60, 150, 300], reference=["--files", "t"])
            self.assertTrue(failed, "the rules fit under every cap: make the fault larger")


class EndlessConfiguration(TreeTest):
    """A configuration path that names an input without end, or far too large, is not
    read to its end: a message names it and the search goes on without it, as for a file
    that cannot be read. A named pipe is still read."""

    files = {"a.txt": "Foo upper\nfoo lower\n"}
    PREFIX = "vlk: failed to read the file specified in VELKIN_CONFIG_PATH: "

    def with_config(self, path, *args):
        # Capped, so that a reading without end fails soon instead of filling the memory.
        cap = None if sanitized() else address_space(400)
        return self.vlk(*args, env={"VELKIN_CONFIG_PATH": path}, preexec_fn=cap, timeout=60)

    def test_devices_and_oversized_files(self):
        limit = 4 << 20
        line = b"# " + b"x" * 61 + b"\n"
        at_limit = self.tree.write("at-limit", b"-n\n" + line * ((limit - 3) // len(line)))
        over = self.tree.write("over", b"-n\n" + line * (limit // len(line) + 1))
        cases = [
            ("/dev/zero", ": not a regular file or a named pipe"),
            ("/dev/urandom", ": not a regular file or a named pipe"),
            (over, ": larger than 4 MiB, the most a configuration file may hold"),
        ]
        for path, why in cases:
            with self.subTest(path=path):
                r = self.with_config(path, "lower", "a.txt")
                self.assertEqual(r.err, self.PREFIX + path + why + "\n")
                self.assertEqual((r.out, r.status), ("foo lower\n", 0))
        r = self.with_config(at_limit, "lower", "a.txt")
        self.assertEqual((r.out, r.err, r.status), ("2:foo lower\n", "", 0))
        # The null device is no endless input: it reads as an empty configuration.
        r = self.with_config("/dev/null", "lower", "a.txt")
        self.assertEqual((r.out, r.err, r.status), ("foo lower\n", "", 0))

    def feed_fifo(self, body):
        fifo = self.tree.path("fifo")
        os.mkfifo(fifo)

        def write():
            try:
                with open(fifo, "wb") as f:  # waits for vlk to open it
                    body(f)
            except BrokenPipeError:
                pass
        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        return fifo, writer

    def test_named_pipes(self):
        fifo, writer = self.feed_fifo(lambda f: f.write(b"-n\n"))
        r = self.with_config(fifo, "lower", "a.txt")
        writer.join(timeout=60)
        self.assertEqual((r.out, r.err, r.status), ("2:foo lower\n", "", 0))

        def endless(f):
            while True:
                f.write(b"# more\n" * 1000)
        os.unlink(fifo)
        fifo, writer = self.feed_fifo(endless)
        r = self.with_config(fifo, "lower", "a.txt")
        writer.join(timeout=60)
        self.assertEqual(r.err, self.PREFIX + fifo + ": larger than 4 MiB, the most a configuration file may hold\n")
        self.assertEqual((r.out, r.status), ("foo lower\n", 0))


# A child that notes its pid and its own child's in $PIDS/NAME.pid (NAME: its last
# argument), then waits a minute.
SLEEPING_CHILD = """#!/bin/sh
for name; do :; done
sleep 60 &
echo "$$ $!" > "$PIDS/$name.tmp"
mv "$PIDS/$name.tmp" "$PIDS/$name.pid"
echo "hit"
wait
"""


class StopSignals(TreeTest):
    """Told to stop while children run, vlk ends them, reaps them and ends at once by the
    same signal. What a child started in turn is the child's: a signal to the whole group
    reaches it (test_children.py)."""

    files = {"a.txt": "x\n", "b.txt": "x\n", "a.gz": b"not gzip\n", "b.gz": b"not gzip\n"}

    # The thread sanitizer runs a caught signal's handler only once the interrupted call
    # returns, and a read restarted (SA_RESTART) on a child's pipe never does.
    @unittest.skipIf(sanitizer() == "thread", "the thread sanitizer defers the stop signal's handler")
    def test_children_are_ended(self):
        import signal
        import time
        pids_dir = self.tree.path("pids")
        os.mkdir(pids_dir)
        child = self.tree.write("bin/gzip", SLEEPING_CHILD)
        os.chmod(child, 0o755)
        env = {"PIDS": pids_dir, "PATH": self.tree.path("bin") + os.pathsep + os.environ["PATH"]}
        cases = [
            # args, files whose children must be running, signal
            (["-j1", "--pre", child, "hit", "a.txt"], ["a.txt"], signal.SIGTERM),
            (["-j1", "--pre", child, "hit", "a.txt"], ["a.txt"], signal.SIGINT),
            (["-j1", "-z", "hit", "a.gz"], ["a.gz"], signal.SIGHUP),
            (["-j2", "--pre", child, "hit", "a.txt", "b.txt"], ["a.txt", "b.txt"], signal.SIGTERM),
            (["-j2", "-z", "hit", "a.gz", "b.gz"], ["a.gz", "b.gz"], signal.SIGINT),
        ]
        for args, names, sig in cases:
            with self.subTest(args=args, signal=sig.name):
                for f in os.listdir(pids_dir):
                    os.unlink(os.path.join(pids_dir, f))
                # Output to a pipe: into /dev/null the first match would end the search.
                proc = spawn(args, cwd=self.tree.root, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    # The children have started once their pid files are there.
                    deadline = time.monotonic() + 60
                    files = [os.path.join(pids_dir, n + ".pid") for n in names]
                    while not all(os.path.exists(f) for f in files) and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertTrue(all(os.path.exists(f) for f in files))
                    pids = []
                    for f in files:
                        with open(f) as pid_file:
                            pids.append([int(p) for p in pid_file.read().split()])
                    started = time.monotonic()
                    proc.send_signal(sig)
                    out, err = proc.communicate(timeout=30)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                # Ended by the signal itself: a shell reports 128 + its number.
                self.assertEqual(proc.returncode, -sig, err)
                self.assertLess(time.monotonic() - started, 20)
                self.assertEqual(err, b"")
                # The children were reaped by vlk.
                children = [child for child, _ in pids]
                for _, grandchild in pids:
                    if not gone(grandchild):
                        os.kill(grandchild, signal.SIGKILL)
                self.assertEqual([p for p in children if not gone(p)], [])


if __name__ == "__main__":
    main()
