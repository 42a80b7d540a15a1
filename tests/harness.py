"""Helpers for end-to-end tests: temporary trees, running vlk, comparing its output."""

import atexit
import os
import shutil
import subprocess
import tempfile
import unittest

VLK = os.path.abspath(os.environ.get(
    "VLK_BIN", os.path.join(os.path.dirname(__file__), "..", "build", "release", "src", "core", "vlk")))


class Tree:
    """A temporary directory tree; files are given as {relative path: bytes or str}."""

    def __init__(self, files=None):
        self.root = tempfile.mkdtemp(prefix="vlk-e2e-")
        os.chmod(self.root, 0o777)  # reachable when vlk runs unprivileged
        for path, content in (files or {}).items():
            self.write(path, content)

    def path(self, rel=""):
        return os.path.join(self.root, rel)

    def write(self, rel, content):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
        return full

    def mkdir(self, rel):
        os.makedirs(self.path(rel), exist_ok=True)

    def cleanup(self):
        for dirpath, dirnames, _ in os.walk(self.root):
            for d in dirnames:  # restore access to unreadable directories before removal
                try:
                    os.chmod(os.path.join(dirpath, d), 0o755)
                except OSError:
                    pass
        shutil.rmtree(self.root, ignore_errors=True)


class Result:
    def __init__(self, proc):
        self.status = proc.returncode
        self.stdout = proc.stdout
        self.stderr = proc.stderr

    @property
    def out(self):
        return self.stdout.decode("utf-8", "surrogateescape")

    @property
    def err(self):
        return self.stderr.decode("utf-8", "surrogateescape")


_HOME = None


def empty_home():
    """An empty home directory, so that no global git excludes file of the machine applies."""
    global _HOME
    if _HOME is None:
        _HOME = tempfile.mkdtemp(prefix="vlk-e2e-home-")
        os.chmod(_HOME, 0o755)
        atexit.register(shutil.rmtree, _HOME, True)
    return _HOME


def under_ci():
    return os.environ.get("CI") == "true"


def need(test, available, what):
    """Ends `test` unless `available`: a skip when `what` (an optional file or program) is
    missing, but a failure under CI (CI=true), where a skip would hide that it never ran."""
    if available:
        return
    if under_ci():
        test.fail(what + " is missing; under CI every test must run")
    test.skipTest(what + " is missing")


def is_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


def vlk_env(env=None):
    """The environment vlk runs in: no configuration file, an empty home, and `env`."""
    drop = ("VELKIN_CONFIG_PATH", "XDG_CONFIG_HOME", "NO_COLOR")
    full_env = {k: v for k, v in os.environ.items() if k not in drop}
    full_env["HOME"] = empty_home()
    full_env.update(env or {})
    return full_env


def gone(pid):
    """Whether the process has ended (reaped, or a zombie waiting for its reaper)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def spawn(args, cwd=None, env=None, **popen_kw):
    """Starts vlk with `args` and returns the subprocess.Popen, for tests that talk to it
    while it runs."""
    return subprocess.Popen([VLK] + list(args), cwd=cwd, env=vlk_env(env), **popen_kw)


_SANITIZER = None


def sanitizer():
    """The sanitizer the vlk under test is built with: "address", "thread" or None."""
    global _SANITIZER
    if _SANITIZER is None:
        with open(VLK, "rb") as f:
            data = f.read()
        _SANITIZER = "address" if b"__asan_init" in data else "thread" if b"__tsan_init" in data else ""
    return _SANITIZER or None


def sanitized():
    """Whether the vlk under test is an address or thread sanitizer build (each reserves
    huge address space for its shadow memory)."""
    return sanitizer() is not None


def run(args, cwd=None, stdin=b"", env=None, timeout=120, unprivileged=False, preexec_fn=None):
    """Runs vlk with `args`; standard input is `stdin` (bytes) or None for /dev/null.

    With `unprivileged`, a root caller runs vlk as "nobody", so that permission bits apply."""
    full_env = vlk_env(env)
    prefix = []
    if unprivileged and is_root():
        prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    proc = subprocess.run(
        prefix + [VLK] + list(args),
        cwd=cwd,
        input=stdin if stdin is not None else None,
        stdin=subprocess.DEVNULL if stdin is None else None,
        capture_output=True,
        env=full_env,
        timeout=timeout,
        preexec_fn=preexec_fn,
    )
    return Result(proc)


class TreeTest(unittest.TestCase):
    """A test case with a fresh tree per test: self.tree."""

    files = {}

    def setUp(self):
        self.tree = Tree(self.files)

    def tearDown(self):
        self.tree.cleanup()

    def need(self, available, what):
        need(self, available, what)

    def vlk(self, *args, **kw):
        """Runs vlk in the tree; standard input is /dev/null unless given, so that the
        tree is walked when no path is named."""
        kw.setdefault("cwd", self.tree.root)
        kw.setdefault("stdin", None)
        return run(args, **kw)


def main():
    unittest.main(verbosity=1)
