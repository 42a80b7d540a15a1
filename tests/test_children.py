"""vlk's child processes in a hostile world: a preprocessor that asks the terminal, signals
sent to vlk's whole process group or typed at its terminal, vlk killed outright, searches
that stop reading a child early, and a child that leaves a process holding its stderr."""

import os
import pty
import resource
import select
import signal
import subprocess
import time

from harness import VLK, TreeTest, gone, main, spawn, vlk_env

# Notes its own pid in $PIDS/NAME.child (NAME: the file name of its last argument), prints
# a match, and runs a grandchild in the foreground that notes its pid in $PIDS/NAME.grand
# and sleeps.
FAMILY = """#!/bin/sh
for name; do :; done
name=${name##*/}
echo $$ > "$PIDS/$name.child"
echo hit
sh -c 'echo $$ > "$1.tmp"; mv "$1.tmp" "$1"; exec sleep 60' sh "$PIDS/$name.grand"
"""


# Prints a match, notes its pid in $PIDS/NAME.child and becomes a sleep.
LONE = """#!/bin/sh
for name; do :; done
name=${name##*/}
echo hit
echo $$ > "$PIDS/$name.tmp"
mv "$PIDS/$name.tmp" "$PIDS/$name.child"
exec sleep 60
"""


def wait_until(predicate, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.02)
    return predicate()


def kill_if_alive(pids):
    for pid in pids:
        if not gone(pid):
            os.kill(pid, signal.SIGKILL)


class ChildTest(TreeTest):
    def setUp(self):
        super().setUp()
        self.pids = self.tree.path("pids")
        os.mkdir(self.pids)
        self.env = {"PIDS": self.pids, "PATH": self.tree.path("bin") + os.pathsep + os.environ["PATH"]}

    def script(self, name, body):
        path = self.tree.write("bin/" + name, body)
        os.chmod(path, 0o755)
        return path

    def family(self, name):
        """The pids of the child and grandchild that FAMILY started for file NAME, once
        both run."""
        child, grand = (os.path.join(self.pids, name + ext) for ext in (".child", ".grand"))
        self.assertTrue(wait_until(lambda: os.path.exists(grand)), "the children did not start")
        with open(child) as c, open(grand) as g:
            return int(c.read()), int(g.read())


class OnATerminal(ChildTest):
    """vlk as the foreground job of a terminal (a pseudo-terminal whose session it leads):
    its children are in that job too, so they may read the terminal, and what the terminal
    sends reaches them."""

    files = {"d/a.txt": "a\n"}
    # One thread searches a file named alone, several a directory.
    RUNS = [("-j1", "d/a.txt"), ("-j2", "d")]

    def start(self, args):
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.tree.root)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                os.execve(VLK, [VLK, "--color", "never"] + args, vlk_env(self.env))
            finally:
                os._exit(127)
        self.addCleanup(os.close, master)
        return pid, master

    def read_until(self, master, want, out=b"", timeout=30):
        """Reads the terminal until `want` shows (None: until it closes); returns all read."""
        deadline = time.monotonic() + timeout
        while (want is None or want not in out) and time.monotonic() < deadline:
            if not select.select([master], [], [], 0.1)[0]:
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # every process on the terminal has closed it
                break
            if not chunk:
                break
            out += chunk
        return out

    def wait(self, pid, timeout=30):
        """vlk's wait status; ends its session's processes and fails if it does not end."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return status
            time.sleep(0.02)
        os.killpg(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        self.fail("vlk did not end")

    def test_preprocessor_reads_the_terminal(self):
        ask = self.script("ask", "#!/bin/sh\nprintf 'pass? ' >/dev/tty\nread answer </dev/tty\n"
                                 "echo \"answer $answer\"\n")
        for threads, path in self.RUNS:
            with self.subTest(threads=threads):
                pid, master = self.start([threads, "--no-heading", "--pre", ask, "answer", path])
                out = self.read_until(master, b"pass? ")
                os.write(master, b"open sesame\n")
                out = self.read_until(master, None, out)
                status = self.wait(pid)
                self.assertIn(b"answer open sesame", out)
                self.assertEqual(os.waitstatus_to_exitcode(status), 0, out)

    def test_terminal_signals_reach_the_children(self):
        family = self.script("family", FAMILY)
        cases = [(b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)]
        for key, sig in cases:
            for threads, path in self.RUNS:
                with self.subTest(signal=sig.name, threads=threads):
                    for f in os.listdir(self.pids):
                        os.unlink(os.path.join(self.pids, f))
                    pid, master = self.start([threads, "--pre", family, "hit", path])
                    pids = self.family("a.txt")
                    self.addCleanup(kill_if_alive, pids)
                    os.write(master, key)
                    status = self.wait(pid)
                    self.assertEqual(os.waitstatus_to_exitcode(status), -sig)
                    self.assertTrue(wait_until(lambda: all(gone(p) for p in pids)),
                                    [p for p in pids if not gone(p)])


class KilledFromOutside(ChildTest):
    """vlk in a process group of its own, as a shell starts a job: a signal to the group
    reaches the children and what they started; vlk killed alone takes its children with it."""

    files = {"a.txt": "a\n", "b.txt": "b\n"}

    def test_signals(self):
        family = self.script("family", FAMILY)
        cases = [
            # signal, sent to the group, which processes must end
            (signal.SIGKILL, True, "all"),
            (signal.SIGTERM, True, "all"),
            (signal.SIGKILL, False, "children"),
        ]
        for sig, to_group, ending in cases:
            for args in (["-j1", "a.txt"], ["-j2", "a.txt", "b.txt"]):
                with self.subTest(signal=sig.name, group=to_group, args=args):
                    for f in os.listdir(self.pids):
                        os.unlink(os.path.join(self.pids, f))
                    proc = spawn([args[0], "--pre", family, "hit"] + args[1:], cwd=self.tree.root,
                                 env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, start_new_session=True)
                    try:
                        families = [self.family(name) for name in args[1:]]
                        everyone = [p for f in families for p in f]
                        self.addCleanup(kill_if_alive, everyone)
                        if to_group:
                            os.killpg(proc.pid, sig)
                        else:
                            proc.send_signal(sig)
                        _, err = proc.communicate(timeout=30)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.wait()
                    self.assertEqual((proc.returncode, err), (-sig, b""))
                    must_end = everyone if ending == "all" else [child for child, _ in families]
                    self.assertTrue(wait_until(lambda: all(gone(p) for p in must_end)),
                                    [p for p in must_end if not gone(p)])

    def test_child_ended_by_a_stop_signal_just_before_vlk(self):
        # As a kill of the group may reach them: the child first, vlk a moment later. Its
        # death is then part of vlk's own stop; alone, it is the file's failure.
        lone = self.script("lone", LONE)
        cases = [
            # args, whether vlk is told to stop too
            (["-j1", "a.txt"], True),
            (["-j2", "a.txt", "b.txt"], True),
            (["-j1", "a.txt"], False),
        ]
        for args, then_vlk in cases:
            with self.subTest(args=args, then_vlk=then_vlk):
                for f in os.listdir(self.pids):
                    os.unlink(os.path.join(self.pids, f))
                proc = spawn([args[0], "--pre", lone, "hit"] + args[1:], cwd=self.tree.root, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
                try:
                    files = [os.path.join(self.pids, name + ".child") for name in args[1:]]
                    self.assertTrue(wait_until(lambda: all(os.path.exists(f) for f in files)))
                    children = []
                    for f in files:
                        with open(f) as pid_file:
                            children.append(int(pid_file.read()))
                    self.addCleanup(kill_if_alive, children)
                    os.kill(children[0], signal.SIGTERM)
                    if then_vlk:
                        time.sleep(0.2)
                        proc.send_signal(signal.SIGTERM)
                    out, err = proc.communicate(timeout=30)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                if then_vlk:
                    self.assertEqual((proc.returncode, err), (-signal.SIGTERM, b""))
                    self.assertEqual([p for p in children if not gone(p)], [])
                else:
                    self.assertEqual((proc.returncode, out), (2, b"hit\n"), err)
                    self.assertTrue(err.startswith(b"vlk: a.txt: preprocessor command failed: "), err)


class InheritedSignalState(ChildTest):
    """Started by a program that left SIGCHLD ignored (which makes the kernel reap children
    unseen), vlk still waits for its children and judges their exits."""

    files = {"a.txt": "hit\n", "a.gz": "hit\n"}

    def test_ignored_sigchld(self):
        self.script("upper", "#!/bin/sh\ntr a-z A-Z\n")
        self.script("gzip", "#!/bin/sh\nfor f; do :; done\ncat \"$f\"\n")
        self.script("fails", "#!/bin/sh\necho 'cannot read' >&2\nexit 1\n")
        cases = [
            # args, status, stdout, standard error holds
            (["--pre", "upper", "HIT", "a.txt"], 0, "HIT\n", None),
            (["-z", "hit", "a.gz"], 0, "hit\n", None),
            (["--pre", "fails", "hit", "a.txt"], 2, "", "cannot read"),
        ]

        def ignore_sigchld():
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)
        for args, status, out, words in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, env=self.env, preexec_fn=ignore_sigchld)
                self.assertEqual((r.status, r.out), (status, out), r.err)
                if words:
                    self.assertIn(words, r.err)
                else:
                    self.assertEqual(r.err, "")


# A chatty child: it prints every line of its file, and when the reader goes away it says so
# on stderr and exits with a failure (as many tools do when a write fails).
CHATTY = """#!/bin/sh
for f; do :; done
cat "$f" || { echo "could not write: broken pipe" >&2; exit 3; }
"""

# A child that leaves a background process holding its stderr (and noting its pid), then
# fails after its output.
LEAVES_STDERR_OPEN = """#!/bin/sh
for f; do :; done
sleep 60 >/dev/null </dev/null &
echo $! > "$PIDS/left.$$"
cat "$f"
echo "gave up" >&2
exit 1
"""


class EarlyStop(ChildTest):
    """When vlk stops reading a child's output itself (it has what it needs, or its own
    output is gone), the child's end, however it comes, is no error of that file."""

    def setUp(self):
        super().setUp()
        # Far more than a pipe holds: the child is still writing when vlk stops reading.
        self.names = ["f%02d.txt" % i for i in range(12)]
        body = "".join("hit %d\n" % i for i in range(40000))
        for name in self.names:
            self.tree.write("t/" + name, body)
            self.tree.write("z/" + name + ".gz", body)
        self.script("chatty", CHATTY)
        self.script("gzip", CHATTY)

    def test_stopping_early_is_no_error(self):
        listed = sorted("t/" + n for n in self.names)
        cases = [
            # args, the sorted lines of standard output
            (["-l", "--pre", "chatty", "hit", "t"], listed),
            (["-j1", "-l", "--pre", "chatty", "hit", "t"], listed),
            (["-q", "--pre", "chatty", "hit", "t"], []),
            (["-m1", "--pre", "chatty", "hit", "t"], sorted(n + ":hit 0" for n in listed)),
            (["-j1", "-m1", "--pre", "chatty", "hit", "t"], sorted(n + ":hit 0" for n in listed)),
            (["-l", "-z", "hit", "z"], sorted("z/%s.gz" % n for n in self.names)),
            (["-j1", "-m1", "-z", "hit", "z"], sorted("z/%s.gz:hit 0" % n for n in self.names)),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                r = self.vlk(*args, env=self.env)
                self.assertEqual((r.status, r.err), (0, ""))
                self.assertEqual(sorted(r.out.splitlines()), want)

    def test_closed_output(self):
        for args in (["-j1", "--pre", "chatty"], ["--pre", "chatty"], ["-j1", "-z"], ["-z"]):
            with self.subTest(args=args):
                proc = spawn(args + ["hit", "t", "z"], cwd=self.tree.root, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    self.assertTrue(proc.stdout.readline().endswith(b":hit 0\n"))
                    proc.stdout.close()  # as `| head -1` does
                    err = proc.stderr.read()
                    proc.wait(timeout=60)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    proc.stderr.close()
                self.assertEqual((proc.returncode, err), (0, b""))

    def test_stderr_held_open_after_the_child_ended(self):
        self.script("leaves", LEAVES_STDERR_OPEN)
        os.unlink(self.tree.path("bin/gzip"))
        self.script("gzip", LEAVES_STDERR_OPEN)
        self.tree.write("small.txt", "hit\n")
        self.tree.write("small.gz", "hit\n")
        self.script("host", "#!/bin/sh\nsleep 60 >/dev/null </dev/null &\necho $! > \"$PIDS/left.$$\"\n"
                            "echo myhost\necho 'no host here' >&2\nexit 1\n")
        cases = [
            # args, status, stdout, the child's words on stderr
            (["-m1", "--pre", "leaves", "hit", "t/f00.txt"], 0, "hit 0\n", None),
            (["--pre", "leaves", "hit", "small.txt"], 2, "hit\n", "gave up"),
            (["-j1", "-z", "hit", "small.gz"], 2, "hit\n", "gave up"),
            (["--hostname-bin", "host", "--hyperlink-format", "file://{host}{path}", "hit", "small.txt"], 0,
             "hit\n", None),
        ]
        for args, status, out, words in cases:
            with self.subTest(args=args):
                started = time.monotonic()
                r = self.vlk(*args, env=self.env, timeout=60)
                took = time.monotonic() - started
                left = []
                for f in os.listdir(self.pids):
                    if f.startswith("left."):
                        with open(os.path.join(self.pids, f)) as pid_file:
                            left.append(int(pid_file.read()))
                        os.unlink(os.path.join(self.pids, f))
                kill_if_alive(left)
                self.assertEqual(len(left), 1)
                # The process left behind sleeps a minute; vlk does not wait for it.
                self.assertLess(took, 20)
                self.assertEqual((r.status, r.out), (status, out), r.err)
                if words:
                    self.assertIn(words, r.err)
                else:
                    self.assertEqual(r.err, "")


if __name__ == "__main__":
    main()
