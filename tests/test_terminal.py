"""vlk writing to a terminal (a pseudo-terminal): the defaults that depend on one (headings,
line numbers, colours) and what turns them off (a pipe, NO_COLOR, TERM=dumb, flags), and
hyperlinks, which appear only where colours do."""

import errno
import os
import pty
import select
import subprocess
import termios
import time

from harness import VLK, TreeTest, empty_home, main

ESC = "\x1b"
R = ESC + "[0m"
PATH = R + ESC + "[36m"
LINE = R + ESC + "[32m"
MATCH = R + ESC + "[1m" + ESC + "[31m"
END_LINK = ESC + "]8;;" + ESC + "\\"


def link(uri):
    return ESC + "]8;;" + uri + ESC + "\\"


def environment(env):
    """The harness's environment with `env` on top; a value of None removes the variable."""
    full = {k: v for k, v in os.environ.items()
            if k not in ("VELKIN_CONFIG_PATH", "XDG_CONFIG_HOME", "NO_COLOR")}
    full.update(HOME=empty_home(), TERM="xterm-256color")
    for k, v in env.items():
        if v is None:
            full.pop(k, None)
        else:
            full[k] = v
    return full


def run_on_terminal(args, cwd, env=None, stdin=None, timeout=60):
    """Runs vlk with standard output on a pseudo-terminal; returns (status, stdout, stderr).

    The terminal's output processing is off, so the bytes read are the bytes vlk wrote.
    Standard input is /dev/null, or a pipe holding `stdin`."""
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    proc = subprocess.Popen([VLK] + list(args), cwd=cwd, env=environment(env or {}), stdout=slave,
                            stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL if stdin is None else subprocess.PIPE)
    os.close(slave)
    if stdin is not None:
        proc.stdin.write(stdin)
        proc.stdin.close()
    out = b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                if proc.poll() is not None and not select.select([master], [], [], 0)[0]:
                    break
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError as e:  # the last writer closed the terminal
                if e.errno != errno.EIO:
                    raise
                break
            if not chunk:
                break
            out += chunk
    finally:
        os.close(master)
    err = proc.stderr.read()
    proc.stderr.close()
    return proc.wait(timeout=timeout), out.decode(), err.decode()


class Terminal(TreeTest):
    files = {"a.txt": "one\nneedle here\nthree\n", "b b.txt": "needle\n"}

    def on_terminal(self, *args, env=None, stdin=None):
        status, out, err = run_on_terminal(args, self.tree.root, env=env, stdin=stdin)
        self.assertEqual((status, err), (0, ""), out)
        return out

    def test_defaults_and_what_turns_them_off(self):
        colour = (PATH + "a.txt" + R + "\n" + LINE + "2" + R + ":" + MATCH + "needle" + R + " here\n\n"
                  + PATH + "b b.txt" + R + "\n" + LINE + "1" + R + ":" + MATCH + "needle" + R + "\n")
        plain = "a.txt\n2:needle here\n\nb b.txt\n1:needle\n"
        cases = [
            # Headings, line numbers and colours; an empty line between files.
            ([], {}, colour),
            ([], {"TERM": None}, colour),
            # NO_COLOR set to anything, even nothing, and a dumb terminal drop the colours only.
            ([], {"NO_COLOR": "1"}, plain),
            ([], {"NO_COLOR": ""}, plain),
            ([], {"TERM": "dumb"}, plain),
            (["--color", "never"], {}, plain),
            (["--color", "auto"], {"TERM": "dumb"}, plain),
            (["--color", "always"], {"NO_COLOR": "1"}, colour),
            (["--color", "ansi"], {"TERM": "dumb"}, colour),
            (["--no-heading"], {"NO_COLOR": "1"}, "a.txt:2:needle here\nb b.txt:1:needle\n"),
            (["-N"], {"NO_COLOR": "1"}, "a.txt\nneedle here\n\nb b.txt\nneedle\n"),
            (["--vimgrep"], {"NO_COLOR": "1"}, "a.txt:2:1:needle here\nb b.txt:1:1:needle\n"),
            (["-C1"], {"NO_COLOR": "1"}, "a.txt\n1-one\n2:needle here\n3-three\n\nb b.txt\n1:needle\n"),
            # Summaries and listings colour their paths but number nothing.
            (["-c"], {}, PATH + "a.txt" + R + ":1\n" + PATH + "b b.txt" + R + ":1\n"),
            (["--files"], {}, PATH + "a.txt" + R + "\n" + PATH + "b b.txt" + R + "\n"),
        ]
        for args, env, want in cases:
            with self.subTest(args=args, env=env):
                files = [] if "--files" in args else ["needle"]
                self.assertEqual(self.on_terminal("--sort", "path", *args, *files, env=env), want)

    def test_one_input_has_no_path_and_standard_input_no_numbers(self):
        self.assertEqual(self.on_terminal("needle", "a.txt"),
                         LINE + "2" + R + ":" + MATCH + "needle" + R + " here\n")
        for args in (["needle"], ["needle", "-"]):
            with self.subTest(args=args):
                self.assertEqual(self.on_terminal(*args, stdin=b"x needle\ny\n"),
                                 "x " + MATCH + "needle" + R + "\n")

    def test_parallel_search_decides_alike(self):
        for env in ({}, {"NO_COLOR": "1"}, {"TERM": "dumb"}):
            with self.subTest(env=env):
                one = self.on_terminal("-j1", "--sort", "path", "needle", env=env)
                many = self.on_terminal("-j4", "needle", env=env)
                blocks = lambda out: sorted(out.rstrip("\n").split("\n\n"))
                self.assertEqual(blocks(many), blocks(one))
                self.assertEqual(len(blocks(one)), 2)
                self.assertEqual(ESC in many, env == {})

    def test_pipe_turns_off_colours_headings_and_numbers(self):
        for args, want in (
                ([], "a.txt:needle here\nb b.txt:needle\n"),
                (["--color", "auto"], "a.txt:needle here\nb b.txt:needle\n"),
                (["-n"], "a.txt:2:needle here\nb b.txt:1:needle\n"),
                (["--hyperlink-format", "default"], "a.txt:needle here\nb b.txt:needle\n"),
                (["-p", "needle", "a.txt"], LINE + "2" + R + ":" + MATCH + "needle" + R + " here\n"),
        ):
            with self.subTest(args=args):
                r = self.vlk("--sort", "path", *(args if "-p" in args else args + ["needle"]),
                             env={"TERM": "xterm-256color"})
                self.assertEqual((r.status, r.out, r.err), (0, want, ""))

    def test_hyperlinks(self):
        root = os.path.realpath(self.tree.root)
        host = self.tree.write("host.sh", "#!/bin/sh\necho box\n")
        os.chmod(host, 0o755)
        a_body = LINE + "2" + R + ":" + MATCH + "needle" + R + " here\n"
        cases = [
            # Without {line} only the heading is a link.
            (["--hyperlink-format", "default"], {},
             link("file://" + root + "/a.txt") + PATH + "a.txt" + R + END_LINK + "\n" + a_body + "\n"
             + link("file://" + root + "/b%20b.txt") + PATH + "b b.txt" + R + END_LINK + "\n"
             + LINE + "1" + R + ":" + MATCH + "needle" + R + "\n"),
            # With {line} every line number is one too, with the match's column.
            (["--hyperlink-format", "vscode", "needle", "a.txt", "b b.txt"], {},
             link("vscode://file" + root + "/a.txt:1:1") + PATH + "a.txt" + R + END_LINK + "\n"
             + link("vscode://file" + root + "/a.txt:2:1") + LINE + "2" + R + END_LINK + ":" + MATCH + "needle"
             + R + " here\n\n"
             + link("vscode://file" + root + "/b%20b.txt:1:1") + PATH + "b b.txt" + R + END_LINK + "\n"
             + link("vscode://file" + root + "/b%20b.txt:1:1") + LINE + "1" + R + END_LINK + ":" + MATCH
             + "needle" + R + "\n"),
            # Without headings the link spans the path and the line number.
            (["--hyperlink-format", "kitty", "--hostname-bin", host, "--no-heading", "needle", "a.txt",
              "b b.txt"], {},
             link("file://box" + root + "/a.txt#2") + PATH + "a.txt" + R + ":" + LINE + "2" + R + END_LINK + ":"
             + MATCH + "needle" + R + " here\n"
             + link("file://box" + root + "/b%20b.txt#1") + PATH + "b b.txt" + R + ":" + LINE + "1" + R
             + END_LINK + ":" + MATCH + "needle" + R + "\n"),
            # Where colours are off, so are links.
            (["--hyperlink-format", "default"], {"NO_COLOR": "1"}, "a.txt\n2:needle here\n\nb b.txt\n1:needle\n"),
            (["--hyperlink-format", "default", "--color", "never"], {},
             "a.txt\n2:needle here\n\nb b.txt\n1:needle\n"),
        ]
        for args, env, want in cases:
            with self.subTest(args=args, env=env):
                pattern = [] if "needle" in args else ["needle"]
                self.assertEqual(self.on_terminal("--sort", "path", *args, *pattern, env=env), want)


if __name__ == "__main__":
    main()
