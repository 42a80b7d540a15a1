"""The users' flavour end to end, in a copy of the source tree: `scripts/install.sh PREFIX`
builds the dist flavour and installs a stripped program that needs only the C library and
PCRE2, and `scripts/run.sh` rebuilds that same build after a change to a build file. One
dist build serves every step, so the test runs in one flavour only (not the sanitizer's)."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import main, need

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# The C library is libc.so.6 with its dynamic loader (which defines a few symbols of its own).
C_LIBRARY = {"libc.so.6", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}
PCRE2 = "libpcre2-8.so.0"


def needed(binary):
    out = subprocess.run(["readelf", "-d", "-W", binary], capture_output=True, text=True, check=True).stdout
    return {l.split("[", 1)[1].split("]", 1)[0] for l in out.splitlines() if "(NEEDED)" in l}


def sections(binary):
    out = subprocess.run(["readelf", "-S", "-W", binary], capture_output=True, text=True, check=True).stdout
    return {w for l in out.splitlines() for w in l.split() if w.startswith(".")}


def edit(path, old, new):
    with open(path) as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w") as f:
        f.write(text.replace(old, new, 1))


class InstallAndRunScripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vlk-scripts-")
        cls.src = os.path.join(cls.tmp, "src")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        shutil.copytree(ROOT, cls.src, symlinks=True,
                        ignore=lambda d, names: [n for n in names if d == ROOT and n in ("build", ".git")
                                                 or n.startswith("build-") or n == "__pycache__"])
        cls.env = {k: v for k, v in os.environ.items() if k not in ("DESTDIR", "VELKIN_CONFIG_PATH")}
        cls.install = cls.script("install.sh", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def script(cls, name, *args, env=None):
        return subprocess.run([os.path.join(cls.src, "scripts", name), *args], cwd=cls.src,
                              env=dict(cls.env, **(env or {})), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=1500)

    def setUp(self):
        need(self, shutil.which("readelf"), "readelf")
        self.assertEqual(self.install.returncode, 0, self.install.stdout[-3000:] + self.install.stderr[-3000:])

    def run_vlk(self, *args):
        r = self.script("run.sh", *args)
        self.assertEqual(r.returncode, 0, r.stderr[-3000:])
        return r

    def test_1_install_gives_a_stripped_program_on_the_c_library_and_pcre2(self):
        vlk = os.path.join(self.prefix, "bin", "vlk")
        libs = needed(vlk)
        self.assertIn("libc.so.6", libs)
        self.assertIn(PCRE2, libs)
        self.assertEqual(libs - C_LIBRARY - {PCRE2}, set())
        found = sections(vlk)
        self.assertNotIn(".symtab", found)
        self.assertEqual({s for s in found if s.startswith(".debug")}, set())
        r = subprocess.run([vlk, "-c", "install", os.path.join(self.src, "scripts", "install.sh")],
                           capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertGreater(int(r.stdout), 0)

    def test_2_run_rebuilds_after_a_change_to_a_build_file_and_says_so(self):
        first = self.run_vlk("--version")
        self.assertTrue(first.stdout.startswith("velkin "), first.stdout)
        # Nothing changed: the program runs at once, with no word of building.
        again = self.run_vlk("--version")
        self.assertEqual((again.stdout, again.stderr), (first.stdout, ""))
        built = os.path.join(self.src, "build", "dist", "src", "core", "vlk")
        # The build script: its CMake arguments take effect (here the shared C++ runtime).
        edit(os.path.join(self.src, "scripts", "build.sh"), "-DVLK_TESTS=OFF)",
             "-DVLK_TESTS=OFF -DVLK_STATIC_RUNTIME=OFF)")
        r = self.run_vlk("--version")
        self.assertIn("run.sh: rebuilding vlk", r.stderr)
        self.assertEqual(r.stdout, first.stdout)
        self.assertTrue(any(l.startswith("libstdc++") for l in needed(built)), needed(built))
        # A CMake file.
        edit(os.path.join(self.src, "cmake", "build_info.h.in"), '"@VLK_REVISION@"', '"@VLK_REVISION@-edited"')
        r = self.run_vlk("--version")
        self.assertIn("run.sh: rebuilding vlk", r.stderr)
        self.assertIn("-edited)", r.stdout)
        self.assertEqual(self.run_vlk("--version").stderr, "")

    def test_3_a_packager_sets_each_completion_directory(self):
        build = os.path.join(self.src, "build", "dist")
        r = subprocess.run(["cmake", "-S", self.src, "-B", build, "-DVLK_ZSH_COMPLETION_DIR=/opt/zsh-functions",
                            "-DVLK_FISH_COMPLETION_DIR=lib/fish"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        dest = os.path.join(self.tmp, "dest")
        r = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(self.env, DESTDIR=dest),
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        got = sorted(os.path.relpath(os.path.join(d, f), dest) for d, _, files in os.walk(dest) for f in files)
        self.assertEqual(got, ["opt/zsh-functions/_vlk", "usr/bin/vlk", "usr/lib/fish/vlk.fish",
                               "usr/share/bash-completion/completions/vlk", "usr/share/man/man1/vlk.1"])


if __name__ == "__main__":
    main()
