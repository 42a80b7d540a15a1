"""`cmake --install` of this build into a temporary prefix: the program runs, man renders
its page, and bash, zsh and fish load the completions from where each looks for them."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import VLK, empty_home, main, need

BUILD = os.environ.get("VLK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "build", "release"))
CMAKE = os.environ.get("VLK_CMAKE", "cmake")


def build_type():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.split("=", 1)[1].strip()
    return ""


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="vlk-prefix-")
        cls.install = subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix],
                                     capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)

    def path(self, rel):
        return os.path.join(self.prefix, rel)

    def shell(self, argv, env=None):
        """Runs a shell in an empty home, so that no configuration of the machine's user applies."""
        full = dict(os.environ, HOME=empty_home(), PATH=self.path("bin") + os.pathsep + os.environ["PATH"])
        full.pop("VELKIN_CONFIG_PATH", None)
        full.update(env or {})
        return subprocess.run(argv, capture_output=True, text=True, env=full, cwd=self.prefix, timeout=120)

    def test_the_gnu_layout(self):
        got = sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                     for d, _, files in os.walk(self.prefix) for f in files)
        self.assertEqual(got, [
            "bin/vlk",
            "share/bash-completion/completions/vlk",
            "share/fish/vendor_completions.d/vlk.fish",
            "share/man/man1/vlk.1",
            "share/zsh/site-functions/_vlk",
        ])

    def test_program_runs_and_is_stripped_only_in_release(self):
        vlk = self.path("bin/vlk")
        want = subprocess.run([VLK, "--version"], capture_output=True)
        got = subprocess.run([vlk, "--version"], capture_output=True)
        self.assertEqual((got.returncode, got.stdout), (0, want.stdout))
        found = subprocess.run([vlk, "-l", "-F", "complete -F _vlk", "share"], cwd=self.prefix,
                               capture_output=True, text=True)
        self.assertEqual((found.returncode, found.stdout, found.stderr),
                         (0, "share/bash-completion/completions/vlk\n", ""))
        need(self, shutil.which("readelf"), "readelf")
        sections = subprocess.run(["readelf", "-S", "-W", vlk], capture_output=True, text=True).stdout
        self.assertEqual(".symtab" not in sections, build_type() == "Release", build_type())

    def test_man_renders_the_page(self):
        need(self, shutil.which("man"), "man")
        page = self.path("share/man/man1/vlk.1")
        for argv in (["man", "-l", page], ["man", "vlk"]):
            with self.subTest(argv=argv):
                r = self.shell(argv, env={"MANWIDTH": "80", "MANPATH": self.path("share/man"), "MANPAGER": "cat"})
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(r.stdout.startswith("VLK(1)"), r.stdout[:200])
                self.assertIn("--after-context=NUM", r.stdout)
                self.assertIn("This flag can be disabled with --no-hidden.", r.stdout)
        where = self.shell(["man", "-w", "vlk"], env={"MANPATH": self.path("share/man")})
        self.assertEqual(where.stdout, page + "\n")

    def test_bash_loads_the_completion_on_demand(self):
        loader = "/usr/share/bash-completion/bash_completion"
        need(self, shutil.which("bash") and os.path.exists(loader), "bash with bash-completion")
        script = ('source %s; __load_completion vlk || exit 3; complete -p vlk; '
                  'COMP_WORDS=(vlk --no-hea); COMP_CWORD=1; _vlk vlk --no-hea vlk; '
                  'printf "%%s\\n" "${COMPREPLY[@]}"' % loader)
        r = self.shell(["bash", "--norc", "--noprofile", "-c", script],
                       env={"XDG_DATA_DIRS": self.path("share")})
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (0, "complete -o bashdefault -o default -F _vlk vlk\n--no-heading\n", ""))

    def test_negations_are_offered_as_the_man_page_says(self):
        # Fish offers --no-hidden only after --hidden; bash has one list with every --no-*
        # flag and the placeholders of the usage line.
        need(self, shutil.which("fish"), "fish")
        share = {"XDG_DATA_DIRS": self.path("share")}
        fish = [self.shell(["fish", "-c", 'complete -C "%s"' % line], env=share).stdout
                for line in ("vlk --no-hid", "vlk --hidden --no-hid")]
        self.assertEqual(fish, ["", "--no-hidden\tSearch hidden files and directories.\n"])
        loader = "/usr/share/bash-completion/bash_completion"
        need(self, shutil.which("bash") and os.path.exists(loader), "bash with bash-completion")
        script = ('source %s; __load_completion vlk || exit 3; COMP_WORDS=(vlk ""); COMP_CWORD=1; '
                  '_vlk vlk "" vlk; printf "%%s\\n" "${COMPREPLY[@]}"' % loader)
        words = self.shell(["bash", "--norc", "--noprofile", "-c", script], env=share).stdout.splitlines()
        for word in ("--no-hidden", "--hidden", "<PATTERN>", "<PATH>..."):
            self.assertIn(word, words)
        need(self, shutil.which("man"), "man")
        page = self.shell(["man", "-l", self.path("share/man/man1/vlk.1")],
                          env={"MANWIDTH": "200", "MANPAGER": "cat"}).stdout
        self.assertIn("The zsh and fish scripts offer a negated flag such as --no-hidden only when the flag it undoes "
                      "was given before.", " ".join(page.split()))

    def test_zsh_finds_the_function_on_its_fpath(self):
        need(self, shutil.which("zsh"), "zsh")
        script = ("fpath=(%s $fpath); autoload -Uz compinit && compinit -u -D; print -r -- $_comps[vlk]; "
                  "_VLK_COMPLETE_LIST_ARGS=1 _vlk" % self.path("share/zsh/site-functions"))
        r = self.shell(["zsh", "-f", "-c", script])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], "_vlk")
        self.assertIn("(-. --hidden --no-hidden)--hidden[search hidden files and directories]", lines)

    def test_fish_finds_the_vendor_completion(self):
        need(self, shutil.which("fish"), "fish")
        # The README's line for a prefix of one's own.
        line = "set -p fish_complete_path %s" % self.path("share/fish/vendor_completions.d")
        r = self.shell(["fish", "-c", line + '; complete -C "vlk --hid"'])
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (0, "--hidden\tSearch hidden files and directories.\n", ""))


def installed_files(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files}


class CompletionsOnEachShellsOwnPath(unittest.TestCase):
    """For the prefixes of a package (/usr) and of a local install (/usr/local), each
    completion lands in a directory that the shell, started with no set-up at all, searches:
    asked of zsh itself, of fish without XDG_DATA_DIRS, and of bash-completion's loader."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="vlk-home-")
        cls.env = {"PATH": os.environ["PATH"], "HOME": cls.home}  # no XDG_* variables at all

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, ignore_errors=True)

    def search_path(self, shell):
        """The directories `shell` searches for a completion of vlk."""
        if shell == "bash":
            loader = "/usr/share/bash-completion/bash_completion"
            need(self, shutil.which("bash") and os.path.exists(loader), "bash with bash-completion")
            # The loader's own list: the directories it tests, traced, for a name it never finds.
            script = 'source %s; PS4="+ "; set -x; __load_completion vlk-nowhere; set +x' % loader
            r = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], env=self.env,
                               capture_output=True, text=True, timeout=60)
            dirs = [l[len("+ [[ -d "):-len(" ]]")] for l in r.stderr.splitlines() if l.startswith("+ [[ -d ")]
        elif shell == "zsh":
            need(self, shutil.which("zsh"), "zsh")
            r = subprocess.run(["zsh", "-f", "-c", "print -rl -- $fpath"], env=self.env,
                               capture_output=True, text=True, timeout=60)
            dirs = r.stdout.splitlines()
        else:
            need(self, shutil.which("fish"), "fish")
            r = subprocess.run(["fish", "-c", 'printf "%s\\n" $fish_complete_path'], env=self.env,
                               capture_output=True, text=True, timeout=60)
            dirs = r.stdout.splitlines()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(dirs, r.stderr)
        return dirs

    def install(self, prefix, *args):
        dest = tempfile.mkdtemp(prefix="vlk-destdir-")
        self.addCleanup(shutil.rmtree, dest, True)
        r = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix, *args],
                           env=dict(os.environ, DESTDIR=dest), capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return {"/" + f for f in installed_files(dest)}

    def completion(self, files, name):
        got = [f for f in files if os.path.basename(f) == name and os.path.basename(os.path.dirname(f)) != "bin"]
        self.assertEqual(len(got), 1, sorted(files))
        return got[0]

    def test_each_completion_is_where_its_shell_looks(self):
        paths = {shell: self.search_path(shell) for shell in ("bash", "zsh", "fish")}
        names = {"bash": "vlk", "zsh": "_vlk", "fish": "vlk.fish"}
        for prefix in ("/usr", "/usr/local"):
            files = self.install(prefix)
            for shell, name in names.items():
                with self.subTest(prefix=prefix, shell=shell):
                    where = self.completion(files, name)
                    self.assertIn(os.path.dirname(where), paths[shell], where)

    def test_a_user_prefix_needs_one_line_for_zsh_only(self):
        # The README's promise for `scripts/install.sh ~/.local`: bash-completion and fish
        # look under ~/.local/share themselves; zsh needs its fpath line.
        files = self.install(os.path.join(self.home, ".local"))
        for shell, name in (("bash", "vlk"), ("fish", "vlk.fish")):
            with self.subTest(shell=shell):
                self.assertIn(os.path.dirname(self.completion(files, name)), self.search_path(shell))
        zsh_dir = os.path.dirname(self.completion(files, "_vlk"))
        self.assertNotIn(zsh_dir, self.search_path("zsh"))
        r = subprocess.run(["zsh", "-f", "-c", "fpath=(~/.local/share/zsh/site-functions $fpath); print -rl -- $fpath"],
                           env=self.env, capture_output=True, text=True, timeout=60)
        self.assertIn(zsh_dir, r.stdout.splitlines())


if __name__ == "__main__":
    main()
