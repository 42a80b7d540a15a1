"""End-to-end tests of file selection: ignore files and their precedence, repositories,
parent directories, global excludes, globs, file types, limits, links and display paths."""

import os
import random
import shutil
import subprocess
import tempfile

from harness import TreeTest, Tree, main, run


def lines(text):
    return [l for l in text.split("\n") if l]


class IsolatedTest(TreeTest):
    """A tree plus a private home and configuration directory, so that the user's own git
    configuration never leaks into the results."""

    git = False

    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="vlk-home-")
        self.env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "xdg")}
        if self.git:
            self.need(shutil.which("git"), "git")
            subprocess.run(["git", "init", "-q", self.tree.root], check=True)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)
        super().tearDown()

    def vlk(self, *args, **kw):
        env = dict(self.env)
        env.update(kw.pop("env", {}))
        kw["env"] = env
        kw.setdefault("stdin", None)  # a closed standard input would be searched
        if "cwd" in kw and not os.path.isabs(kw["cwd"]):
            kw["cwd"] = self.tree.path(kw["cwd"])
        return super().vlk(*args, **kw)

    def listing(self, *args, **kw):
        """The sorted listing of `--files` with `args`, checking that nothing went wrong."""
        r = self.vlk("--files", *args, **kw)
        self.assertEqual(r.err, "", args)
        return sorted(lines(r.out))

    def check_table(self, cases, **kw):
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(self.listing(*args, **kw), sorted(want))


class IgnoreFileSourcesTest(IsolatedTest):
    git = True
    files = {
        ".gitignore": "*.log\n/build/\n!keep.log\n",
        ".ignore": "*.tmp\n!notes.log\n",
        ".vlkignore": "secret*\n",
        "a.log": "x\n",
        "keep.log": "x\n",
        "notes.log": "x\n",
        "b.tmp": "x\n",
        "secret.txt": "x\n",
        "main.c": "x\n",
        "build/out.o": "x\n",
        "src/build/gen.c": "x\n",
        "src/.gitignore": "!*.log\ngen.c\n",
        "src/x.log": "x\n",
        "src/gen.c": "x\n",
        "src/lib.c": "x\n",
        ".hidden/h.c": "x\n",
        ".dot.c": "x\n",
    }

    def setUp(self):
        super().setUp()
        with open(self.tree.path(".git/info/exclude"), "a") as f:
            f.write("main.c\n")

    def test_sources_and_switches(self):
        everything = ["a.log", "keep.log", "notes.log", "b.tmp", "secret.txt", "main.c",
                      "build/out.o", "src/build/gen.c", "src/x.log", "src/gen.c", "src/lib.c"]
        hidden = [".gitignore", ".ignore", ".vlkignore", "src/.gitignore", ".hidden/h.c",
                  ".dot.c"]
        self.check_table([
            ([], ["keep.log", "notes.log", "src/x.log", "src/lib.c"]),
            (["--no-ignore-vcs"], ["a.log", "keep.log", "notes.log", "main.c", "build/out.o",
                                   "src/build/gen.c", "src/x.log", "src/gen.c", "src/lib.c"]),
            (["--no-ignore-dot"], ["keep.log", "b.tmp", "secret.txt", "src/x.log", "src/lib.c"]),
            (["--no-ignore-exclude"], ["keep.log", "notes.log", "main.c", "src/x.log",
                                       "src/lib.c"]),
            (["--no-ignore"], everything),
            (["-u"], everything),
            # Only .gitignore files: --no-ignore also turned .ignore, exclude and global off.
            (["--no-ignore", "--ignore-vcs"], ["keep.log", "b.tmp", "secret.txt", "main.c",
                                               "src/x.log", "src/lib.c"]),
            (["-uu", "-g", "!.git"], everything + hidden),
            (["--hidden", "-g", "!.git"], ["keep.log", "notes.log", "src/x.log", "src/lib.c", ".gitignore",
                            ".ignore", ".vlkignore", "src/.gitignore", ".hidden/h.c", ".dot.c"]),
            (["-uu", "--no-hidden"], everything),
        ])

    def test_git_agrees_on_repository_rules(self):
        # .ignore and .vlkignore are off, so only git's own sources remain.
        got = self.listing("--no-ignore-dot", "--hidden", "-g", "!.git")
        git = subprocess.run(["git", "ls-files", "-o", "--exclude-standard"], cwd=self.tree.root,
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(got, sorted(lines(git)))


class PrecedenceTest(IsolatedTest):
    git = True

    def test_kinds_rank_after_each_finds_its_nearest_verdict(self):
        cases = [
            # .ignore beats .gitignore in the same directory.
            ({".gitignore": "*.log\n", ".ignore": "!keep.log\n"}, ["keep.log", "d/keep.log"]),
            # A deeper .gitignore whitelist beats a shallower .gitignore.
            ({".gitignore": "*.log\n", "d/.gitignore": "!*.log\n"}, ["d/keep.log"]),
            # A shallower .ignore still beats a deeper .gitignore.
            ({".ignore": "*.log\n", "d/.gitignore": "!*.log\n"}, []),
            # .vlkignore beats .ignore.
            ({".ignore": "!*.log\n", ".vlkignore": "*.log\n", ".gitignore": "*.log\n"}, []),
            # The last matching line of a file decides.
            ({".gitignore": "!keep.log\n*.log\n"}, []),
            # Directory-only rules never decide for files.
            ({".gitignore": "keep.log/\n"}, ["keep.log", "d/keep.log"]),
        ]
        for files, want in cases:
            with self.subTest(files=files):
                for name in (".gitignore", ".ignore", ".vlkignore", "d/.gitignore"):
                    if os.path.exists(self.tree.path(name)):
                        os.remove(self.tree.path(name))
                self.tree.write("keep.log", "x\n")
                self.tree.write("d/keep.log", "x\n")
                for name, text in files.items():
                    self.tree.write(name, text)
                self.assertEqual(self.listing(), sorted(want))

    def test_overrides_decide_alone(self):
        self.tree.write(".gitignore", "*.log\n")
        self.tree.write("a.log", "x\n")
        self.tree.write(".h.log", "x\n")
        self.tree.write("b.txt", "x\n")
        self.check_table([
            (["-g", "*.log"], ["a.log", ".h.log"]),
            (["-g", "!b.txt"], []),
            (["-g", "*.log", "-t", "c"], ["a.log", ".h.log"]),
        ])

    def test_explicit_ignore_files(self):
        self.tree.write("a.log", "x\n")
        self.tree.write("sub/e.txt", "x\n")
        self.tree.write(".gitignore", "*.log\n")
        self.tree.write("../vlk-ign-1", "e.txt\n")
        one = os.path.normpath(self.tree.path("../vlk-ign-1"))
        two = os.path.join(self.home, "two")
        with open(two, "w") as f:
            f.write("!e.txt\n!a.log\n")
        try:
            self.check_table([
                (["--ignore-file", one], []),
                (["--ignore-file", one, "--ignore-file", two], ["sub/e.txt"]),
                (["--ignore-file", two, "--ignore-file", one], []),
                # Per-directory rules outrank explicit files.
                (["--ignore-file", two], ["sub/e.txt"]),
                (["--no-ignore", "--ignore-file", one], ["a.log"]),
                (["-u", "--ignore-file", one], ["a.log"]),
                (["--no-ignore-files", "--ignore-file", one], ["sub/e.txt"]),
            ])
        finally:
            os.remove(one)

    def test_missing_ignore_file_is_a_notice_only(self):
        self.tree.write("a", "x\n")
        r = self.vlk("--files", "--ignore-file", "nope")
        self.assertEqual((r.status, r.out, r.err),
                         (0, "a\n", "vlk: nope: No such file or directory (os error 2)\n"))
        r = self.vlk("--files", "--ignore-file", "nope", "--no-ignore-messages")
        self.assertEqual((r.status, r.out, r.err), (0, "a\n", ""))
        # A bad rule costs only its line.
        self.tree.write("b", "x\n")
        bad = os.path.join(self.home, "bad")
        with open(bad, "w") as f:
            f.write("a\n[z-a]\n")
        r = self.vlk("--files", "--ignore-file", bad)
        self.assertEqual((r.status, r.out, r.err),
                         (0, "b\n", "vlk: " + bad + ": line 2: error parsing glob '[z-a]': "
                                     "invalid range; 'z' > 'a'\n"))


class DeletedCwdTest(IsolatedTest):
    files = {"keep": "x\n", "drop": "x\n"}

    def test_explicit_ignore_file_needs_the_system_cwd(self):
        # The shell's PWD names the deleted directory; the system knows no current directory.
        ign = os.path.join(self.home, "ign")
        with open(ign, "w") as f:
            f.write("drop\n")
        gone = os.path.join(self.home, "gone")
        os.mkdir(gone)
        script = 'cd "$1" && rmdir "$1" && shift && exec "$@"'
        proc = subprocess.run(["sh", "-c", script, "sh", gone, os.environ.get("VLK_BIN", "vlk"),
                               "--files", "--sort", "path", "--ignore-file", ign, self.tree.root],
                              capture_output=True, env=dict(os.environ, **self.env),
                              stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((proc.returncode, proc.stdout.decode(), proc.stderr.decode()),
                         (0, self.tree.path("drop") + "\n" + self.tree.path("keep") + "\n",
                          "vlk: CWD is not known, ignoring global gitignore " + ign + "\n"))


class RepositoryTest(IsolatedTest):
    files = {".gitignore": "*.log\n", "a.log": "x\n", "d/b.log": "x\n", "c.txt": "x\n"}

    def test_gitignore_needs_a_repository(self):
        cases = [
            ([], None, ["a.log", "c.txt", "d/b.log"]),
            (["--no-require-git"], None, ["c.txt"]),
            ([], ".git", ["c.txt"]),
            ([], ".jj", ["c.txt"]),
            # A repository below the walk root shields its files from rules above it.
            ([], "d/.jj", ["a.log", "c.txt", "d/b.log"]),
        ]
        for args, marker, want in cases:
            with self.subTest(args=args, marker=marker):
                if marker:
                    self.tree.mkdir(marker)
                self.assertEqual(self.listing(*args), sorted(want))
                if marker:
                    os.rmdir(self.tree.path(marker))

    def test_ignore_files_apply_everywhere(self):
        self.tree.write(".ignore", "c.txt\n")
        self.tree.write("d/.vlkignore", "b.log\n")
        self.assertEqual(self.listing(), ["a.log"])

    def test_worktree_git_file(self):
        real = self.tree.path("real")
        os.makedirs(os.path.join(real, "info"))
        with open(os.path.join(real, "info", "exclude"), "w") as f:
            f.write("c.txt\n")
        self.tree.write("wt/.git", "gitdir: " + self.tree.path("gitdir") + "\n")
        self.tree.write("gitdir/commondir", "../real\n")
        self.tree.write("wt/c.txt", "x\n")
        self.tree.write("wt/e.log", "x\n")
        # wt is a repository top: the .gitignore above it does not count.
        self.assertEqual(self.listing("wt"), ["wt/e.log"])
        self.tree.write("wt/.git", "no prefix\n")
        self.assertEqual(self.listing("wt"), ["wt/c.txt", "wt/e.log"])


class ParentDirectoryTest(IsolatedTest):
    files = {
        ".ignore": "by_parent_ignore\n",
        ".gitignore": "by_parent_gitignore\n",
        "repo/.gitignore": "sub/x.log\n/top_only\n",
        "repo/sub/x.log": "x\n",
        "repo/sub/y.txt": "x\n",
        "repo/sub/by_parent_ignore": "x\n",
        "repo/sub/by_parent_gitignore": "x\n",
        "repo/sub/top_only": "x\n",
        "repo/top_only": "x\n",
    }

    def setUp(self):
        super().setUp()
        self.tree.mkdir("repo/.git")

    def test_rules_of_parent_directories(self):
        sub = ["by_parent_gitignore", "top_only", "y.txt"]
        self.check_table([
            ([], sub),
            (["."], ["./" + f for f in sub]),
            (["../sub"], ["../sub/" + f for f in sub]),
            ([self.tree.path("repo/sub")], [self.tree.path("repo/sub/" + f) for f in sub]),
            (["--no-ignore-parent"], sub + ["by_parent_ignore", "x.log"]),
        ], cwd="repo/sub")
        self.check_table([
            (["sub"], ["sub/" + f for f in sub]),
            (["./sub"], ["./sub/" + f for f in sub]),
        ], cwd="repo")

    def test_roots_sharing_parent_directories(self):
        for f in ("s1/x", "s1/y", "s2/x", "s2/y"):
            self.tree.write(f, "x\n")
        self.tree.write(".ignore", "s1/x\ns2/y\n")
        self.check_table([
            (["-j1", ".", "../s2"], ["../s2/x", "./y"]),
            (["-j3", "../s2", "."], ["../s2/x", "./y"]),
        ], cwd="s1")

    def test_bad_rule_in_a_parent_is_an_error(self):
        self.tree.write("repo/.gitignore", "[z-a]\n")
        msg = ("vlk: " + self.tree.path("repo/.gitignore") +
               ": line 1: error parsing glob '[z-a]': invalid range; 'z' > 'a'\n")
        for threads in ("-j1", "-j2"):
            r = self.vlk("--files", threads, cwd="repo/sub")
            self.assertEqual((r.status, r.err), (2, msg), threads)


class GlobalExcludesTest(IsolatedTest):
    git = True
    files = {"a.g1": "x\n", "a.g2": "x\n", "a.g3": "x\n", "top": "x\n", "sub/top": "x\n"}

    def write(self, rel, text):
        path = os.path.join(self.home, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_where_the_file_is_found(self):
        xdg = self.env["XDG_CONFIG_HOME"]
        self.write("xdg/git/ignore", "*.g1\n")
        self.assertEqual(self.listing(), ["a.g2", "a.g3", "sub/top", "top"])
        # An empty XDG_CONFIG_HOME means ~/.config.
        self.write(".config/git/ignore", "*.g2\n")
        self.assertEqual(self.listing(env={"XDG_CONFIG_HOME": ""}),
                         ["a.g1", "a.g3", "sub/top", "top"])
        self.write("xdg/git/config", "[core]\n  excludesfile = " + xdg + "/ex\n")
        self.write("xdg/ex", "*.g3\n")
        self.assertEqual(self.listing(), ["a.g1", "a.g2", "sub/top", "top"])
        # ~/.gitconfig wins; "~" is the home directory; the section is not checked.
        self.write(".gitconfig", '[user]\n\texcludesFile = "~/home-ex"\n')
        self.write("home-ex", "*.g1\n*.g2\n")
        self.assertEqual(self.listing(), ["a.g3", "sub/top", "top"])
        # A value with a blank does not count: the next source is used.
        self.write(".gitconfig", "[core]\n\texcludesfile = my file\n")
        self.assertEqual(self.listing(), ["a.g1", "a.g2", "sub/top", "top"])

    def test_rooted_at_the_current_directory_and_only_in_repositories(self):
        self.write("xdg/git/ignore", "/top\n")
        self.assertEqual(self.listing(), ["a.g1", "a.g2", "a.g3", "sub/top"])
        self.assertEqual(self.listing(cwd="sub"), [])
        self.assertEqual(self.listing("--no-ignore-global"), ["a.g1", "a.g2", "a.g3", "sub/top",
                                                            "top"])
        self.assertEqual(self.listing("--no-ignore-vcs"), ["a.g1", "a.g2", "a.g3", "sub/top",
                                                         "top"])
        shutil.rmtree(self.tree.path(".git"))
        self.assertEqual(self.listing(), ["a.g1", "a.g2", "a.g3", "sub/top", "top"])
        self.assertEqual(self.listing("--no-require-git"), ["a.g1", "a.g2", "a.g3", "sub/top"])


class GlobTest(IsolatedTest):
    files = {p: "x\n" for p in ["a.rs", "B.RS", "src/c.rs", "src/vendor/d.rs", "vendor/e.js",
                                "a.min.js", "b.js", "README", "readme.md", ".h/x.rs", "vendor2"]}
    all = ["B.RS", "README", "a.min.js", "a.rs", "b.js", "readme.md", "src/c.rs",
           "src/vendor/d.rs", "vendor/e.js", "vendor2"]

    def test_include_and_exclude_globs(self):
        self.check_table([
            (["-g", "*.rs"], ["a.rs", "src/c.rs", "src/vendor/d.rs"]),
            (["-g", "!*.min.js"], [f for f in self.all if f != "a.min.js"]),
            (["-g", "*.js", "-g", "!*.min.js"], ["b.js", "vendor/e.js"]),
            (["-g", "!*.min.js", "-g", "*.js"], ["a.min.js", "b.js", "vendor/e.js"]),
            (["-g", "!vendor/"], [f for f in self.all if "vendor/" not in f]),
            (["-g", "/a.rs"], ["a.rs"]),
            (["-g", "src/*.rs"], ["src/c.rs"]),
            (["-g", "src/**"], ["src/c.rs", "src/vendor/d.rs"]),
            (["-g", "**/vendor/**"], ["src/vendor/d.rs", "vendor/e.js"]),
            (["-g", "*.{rs,js}"], ["a.min.js", "a.rs", "b.js", "src/c.rs", "src/vendor/d.rs",
                                  "vendor/e.js"]),
            (["-g", "#x"], self.all),
            (["-g", "a.rs  "], ["a.rs"]),
            (["-g", "*.RS"], ["B.RS"]),
            (["--iglob", "*.RS"], ["B.RS", "a.rs", "src/c.rs", "src/vendor/d.rs"]),
            (["--glob-case-insensitive", "-g", "*.RS"], ["B.RS", "a.rs", "src/c.rs",
                                                          "src/vendor/d.rs"]),
            (["-g", "*.RS", "--glob-case-insensitive"], ["B.RS", "a.rs", "src/c.rs",
                                                          "src/vendor/d.rs"]),
            (["-g", "!readme.md", "--iglob", "*.MD"], ["readme.md"]),
            (["--iglob", "*.MD", "-g", "!readme.md"], ["readme.md"]),
            (["-g", "*.rs", "--hidden"], [".h/x.rs", "a.rs", "src/c.rs", "src/vendor/d.rs"]),
        ])

    def test_globs_against_given_paths(self):
        self.check_table([
            (["-g", "src/*.rs", "-g", "/a.rs", "./"], ["./a.rs", "./src/c.rs"]),
            (["-g", "src/*.rs", "-g", "/a.rs", self.tree.root],
             [self.tree.path("a.rs"), self.tree.path("src/c.rs")]),
            # Named files are always kept.
            (["-g", "!*.rs", "a.rs"], ["a.rs"]),
        ])

    def test_bad_globs(self):
        unclosed_class = "unclosed character class; missing ']'"
        unclosed_group = "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"
        cases = [
            ("[ab", unclosed_class),
            ("[", unclosed_class),
            ("[]", unclosed_class),
            ("a}", "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"),
            ("{a", unclosed_group),
            ("{a,{b}", unclosed_group),
            ("!{a", unclosed_group),  # the glob is shown as written
            ("a\\", "dangling '\\'"),
            ("[z-a]", "invalid range; 'z' > 'a'"),
        ]
        for glob, err in cases:
            for flag in ("-g", "--iglob"):
                with self.subTest(glob=glob, flag=flag):
                    r = self.vlk("--files", flag, glob)
                    self.assertEqual((r.status, r.out, r.err),
                                     (2, "", "vlk: error parsing glob '" + glob + "': " + err +
                                      "\n"))


class FileTypeTest(IsolatedTest):
    files = {p: "x\n" for p in ["a.py", "b.pyi", "c.rs", "foo.h", "x.html", "y.css", "Makefile",
                                "src/z.py", "README.md"]}

    def test_selection(self):
        py = ["a.py", "b.pyi", "src/z.py"]
        self.check_table([
            (["-t", "py"], py),
            (["-tpython"], py),
            (["-T", "py"], ["Makefile", "README.md", "c.rs", "foo.h", "x.html", "y.css"]),
            (["-t", "py", "-T", "py"], []),
            (["-T", "py", "-t", "py"], py),
            (["-t", "c", "-t", "cpp"], ["foo.h"]),
            (["-t", "make", "-t", "md"], ["Makefile", "README.md"]),
            (["--type-add", "web:*.html", "-t", "web"], ["x.html"]),
            (["-t", "web", "--type-add", "web:*.html"], ["x.html"]),
            (["--type-add", "web:include:html,css", "-t", "web"], ["x.html", "y.css"]),
            (["-t", "py", "--type-add", "py:*.rs"], py + ["c.rs"]),
            (["--type-add", "src:src/*.py", "-t", "src"], []),
            (["-T", "all"], []),
        ])

    def test_a_selected_type_exempts_hidden_files(self):
        self.tree.write(".x.py", "x\n")
        self.tree.write(".hd/y.py", "x\n")
        self.check_table([
            (["-t", "py"], [".x.py", "a.py", "b.pyi", "src/z.py"]),
            (["-T", "rust", "-g", "*.py"], [".x.py", "a.py", "src/z.py"]),
            (["-T", "rust", "-t", "c"], ["foo.h"]),
            (["-T", "py"], ["Makefile", "README.md", "c.rs", "foo.h", "x.html", "y.css"]),
        ])

    def test_errors(self):
        invalid = "vlk: invalid definition (format is type:glob, e.g., html:*.html)\n"
        cases = [
            (["--type-add", "web:include:html,nope"], invalid),
            (["--type-add", "web:include:"], invalid),
            (["--type-add", "web:incl:css"], invalid),
            (["--type-add", "web:"], invalid),
            (["--type-add", ":*.x"], invalid),
            (["--type-add", "a:b:c:d"], invalid),
            (["--type-add", "my-type:*.x"], invalid),
            (["--type-add", "all:*.x"], invalid),
            (["--type-add", "nocolon"], invalid),
            (["--type-clear", "py", "-t", "py"], "vlk: unrecognized file type: py\n"),
            (["-t", "nope"], "vlk: unrecognized file type: nope\n"),
            (["--type-add", "x:[z-a]", "-t", "x"],
             "vlk: error parsing glob '[z-a]': invalid range; 'z' > 'a'\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                for mode in (["--files"], ["x"]):
                    r = self.vlk(*mode, *args)
                    self.assertEqual((r.status, r.out, r.err), (2, "", err))

    def test_type_list(self):
        r = self.vlk("--type-list")
        self.assertEqual((r.status, r.err), (0, ""))
        listed = lines(r.out)
        self.assertEqual(len(listed), 217)
        self.assertEqual(listed, sorted(listed))
        for line in ["bat: *.bat", "batch: *.bat", "py: *.py, *.pyi", "python: *.py, *.pyi",
                     "ts: *.ts, *.tsx, *.cts, *.mts", "h: *.h, *.hh, *.hpp",
                     "c: *.[chH], *.[chH].in, *.cats", "readme: README*, *README"]:
            self.assertIn(line, listed)
        r = self.vlk("--type-list", "--type-clear", "py", "--type-add", "zz:*.zz",
                     "--type-add", "zz:*.z2")
        self.assertNotIn("py: *.py, *.pyi", lines(r.out))
        self.assertEqual(lines(r.out)[-1], "zz: *.zz, *.z2")
        clear_all = ["--type-clear=" + l.split(":")[0] for l in listed]
        r = self.vlk("--type-list", *clear_all)
        self.assertEqual((r.status, r.out, r.err), (1, "", ""))
        r = self.vlk("--type-list", *clear_all, "--type-add", "a:*.a")
        self.assertEqual((r.status, r.out, r.err), (0, "a: *.a\n", ""))


class LimitsTest(IsolatedTest):
    files = {"top": "x\n", "a/one": "x\n", "a/b/two": "x\n", "a/b/c/three": "x\n",
             "a/big100": "x" * 100, "a/big101": "x" * 101}

    def test_depth_and_size(self):
        self.check_table([
            (["-d", "0"], []),
            (["-d", "0", "top"], ["top"]),
            (["-d", "0", "a"], []),
            (["--max-depth", "1"], ["top"]),
            (["--maxdepth", "2"], ["a/big100", "a/big101", "a/one", "top"]),
            (["--max-filesize", "100"], ["a/b/c/three", "a/b/two", "a/big100", "a/one", "top"]),
            (["--max-filesize", "1K"], ["a/b/c/three", "a/b/two", "a/big100", "a/big101",
                                        "a/one", "top"]),
            (["--max-filesize", "1", "a/big101"], ["a/big101"]),
        ])

    def test_one_file_system(self):
        self.need(os.path.isdir("/proc/self") and os.stat("/proc").st_dev != os.stat("/").st_dev,
                  "a /proc on a file system of its own")
        for threads in ("-j1", "-j3"):
            with self.subTest(threads=threads):
                r = self.vlk("--files", "-d", "2", threads, "/")
                self.assertTrue(any(l.startswith("/proc/") for l in lines(r.out)))
                r = self.vlk("--files", "-d", "2", threads, "--one-file-system", "/")
                self.assertFalse(any(l.startswith("/proc/") for l in lines(r.out)))
                r = self.vlk("--files", "-d", "1", threads, "--one-file-system", "/proc")
                self.assertIn("/proc/version", lines(r.out))

    def test_rule_errors_at_the_depth_limit(self):
        self.tree.write("a/.ignore", "[z-a]\n")
        notice = ("vlk: ./a/.ignore: line 1: error parsing glob '[z-a]': invalid range; "
                  "'z' > 'a'\n")
        for threads in ("-j1", "-j2"):
            r = self.vlk("--files", "-d", "1", threads)
            self.assertEqual((r.status, r.out, r.err), (0, "top\n", notice), threads)

    def test_flag_errors(self):
        size_err = ("vlk: error parsing flag --max-filesize: invalid size: invalid format for "
                    "size '10m', which should be a non-empty sequence of digits followed by an "
                    "optional 'K', 'M' or 'G' suffix\n")
        for args, err in [
            (["--max-filesize", "10m"], size_err),
            (["-d", "x"], "vlk: error parsing flag -d: value is not a valid number: invalid "
                          "digit found in string\n"),
            (["-uuuu"], "vlk: error parsing flag -u: flag can only be repeated up to 3 times\n"),
            (["-u", "-u", "-u", "-u"],
             "vlk: error parsing flag -u: flag can only be repeated up to 3 times\n"),
        ]:
            with self.subTest(args=args):
                r = self.vlk("--files", *args)
                self.assertEqual((r.status, r.out, r.err), (2, "", err))

    def test_nothing_searched(self):
        notice = ("vlk: No files were searched, which means velkin probably applied a filter "
                  "you didn't expect.\nRunning with --debug will show why files are being "
                  "skipped.\n")
        for threads in ("-j1", "-j3"):
            r = self.vlk("x", "-d", "0", threads)
            self.assertEqual((r.status, r.out, r.err), (2, "", notice))
            r = self.vlk("x", "-d", "0", ".", threads)
            self.assertEqual((r.status, r.out, r.err), (1, "", ""))
            r = self.vlk("--files", "-d", "0", threads)
            self.assertEqual((r.status, r.out, r.err), (1, "", ""))


class LinkTest(IsolatedTest):
    files = {"real/f": "x\n", "real/sub/g": "x\n", "other/o": "x\n"}

    def setUp(self):
        super().setUp()
        os.symlink("../other", self.tree.path("real/lnkdir"))
        os.symlink("f", self.tree.path("real/lnkfile"))
        os.symlink("..", self.tree.path("real/sub/loop"))

    def test_links(self):
        self.check_table([
            (["real"], ["real/f", "real/sub/g"]),
            (["real/lnkdir"], ["real/lnkdir/o"]),
            (["real/lnkfile"], ["real/lnkfile"]),
        ])
        for threads in ("-j1", "-j2"):
            r = self.vlk("--files", "-L", "real", threads)
            self.assertEqual(r.status, 2)
            self.assertEqual(sorted(lines(r.out)),
                             ["real/f", "real/lnkdir/o", "real/lnkfile", "real/sub/g"])
            self.assertEqual(r.err, "vlk: File system loop found: real/sub/loop points to an "
                                    "ancestor real\n")

    def test_dangling_and_missing(self):
        os.symlink("nowhere", self.tree.path("real/dangling"))
        r = self.vlk("--files", "-L", "real", "-j1")
        self.assertIn("vlk: real/dangling: IO error for operation on real/dangling: No such "
                      "file or directory (os error 2)\n", r.err)
        r = self.vlk("--files", "real")
        self.assertEqual((r.status, r.err), (0, ""))
        r = self.vlk("--files", "nonexist")
        self.assertEqual((r.status, r.out, r.err),
                         (2, "", "vlk: nonexist: IO error for operation on nonexist: No such file "
                                 "or directory (os error 2)\n"))
        r = self.vlk("x", "-j2", "nonexist", "real/f")
        self.assertEqual((r.status, r.out, r.err),
                         (2, "real/f:x\n", "vlk: nonexist: No such file or directory "
                                           "(os error 2)\n"))


class DisplayPathTest(IsolatedTest):
    files = {"a/z": "x\n", "a/B": "x\n", "a.txt": "x\n", "b/c": "x\n", "b/A": "x\n", "Zed": "x\n",
             ".hid": "x\n"}

    def out(self, *args, **kw):
        r = self.vlk(*args, **kw)
        self.assertEqual(r.err, "")
        return r.out

    def test_leading_dot_slash(self):
        cases = [
            ([], "Zed\na/B\na/z\na.txt\nb/A\nb/c\n"),
            (["."], "./Zed\n./a/B\n./a/z\n./a.txt\n./b/A\n./b/c\n"),
            (["./"], "./Zed\n./a/B\n./a/z\n./a.txt\n./b/A\n./b/c\n"),
            (["./a"], "./a/B\n./a/z\n"),
            (["a/"], "a/B\na/z\n"),
            (["a//"], "a//B\na//z\n"),
            (["./a", "b"], "./a/B\n./a/z\nb/A\nb/c\n"),
            ([".hid"], ".hid\n"),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(self.out("--files", "--sort", "path", *args), want)
        self.assertEqual(self.out("x", "--sort", "path", "a"), "a/B:x\na/z:x\n")
        self.assertEqual(self.out("x", "--sort=path", "./a"), "./a/B:x\n./a/z:x\n")

    def test_stdin(self):
        self.assertEqual(self.out("--files", "-", stdin=b"x\n"), "<stdin>\n")
        self.assertEqual(self.out("x", "-H", stdin=b"x\n"), "<stdin>:x\n")
        self.assertEqual(self.out("x", "-", "a", "-j1", "--sort", "path", stdin=b"x\n"),
                         "<stdin>:x\na/B:x\na/z:x\n")
        # Listing never reads standard input.
        self.assertEqual(self.out("--files", "a", stdin=b"x\n").count("\n"), 2)

    def test_sorting(self):
        cases = [
            (["--sort", "path"], "Zed\na/B\na/z\na.txt\nb/A\nb/c\n"),
            (["--sortr", "path"], "b/c\nb/A\na.txt\na/z\na/B\nZed\n"),
            (["--sort", "path", "b", "a"], "b/A\nb/c\na/B\na/z\n"),
            (["--sortr", "path", "b", "a"], "b/c\nb/A\na/z\na/B\n"),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(self.out("--files", *args), want)
                self.assertEqual(self.out("x", "-l", *args), want)

    def test_output_file_inside_the_tree(self):
        out = self.tree.path("out.txt")
        for threads in ("-j1", "-j2"):
            with open(out, "wb") as f:
                subprocess.run([os.environ.get("VLK_BIN", "vlk"), "x", threads, "--sort", "path"]
                               if threads == "-j1" else
                               [os.environ.get("VLK_BIN", "vlk"), "x", threads],
                               cwd=self.tree.root, stdout=f, env=dict(os.environ, **self.env))
            with open(out) as f:
                self.assertNotIn("out.txt", f.read())
        with open(out, "wb") as f:
            subprocess.run([os.environ.get("VLK_BIN", "vlk"), "--files"], cwd=self.tree.root,
                           stdout=f, env=dict(os.environ, **self.env))
        with open(out) as f:
            self.assertIn("out.txt\n", f.read())
        # Named on the command line, the output file is searched all the same.
        with open(out, "wb") as f:
            f.write(b"x\n")
        with open(out, "ab") as f:
            subprocess.run([os.environ.get("VLK_BIN", "vlk"), "x", "out.txt", "a/z"],
                           cwd=self.tree.root, stdout=f, env=dict(os.environ, **self.env))
        with open(out) as f:
            self.assertIn("out.txt:x\n", f.read())


class RuleErrorTest(IsolatedTest):
    git = True
    files = {".gitignore": "a\n\n[z-a]\nb\n\n\nc{\n", "f": "x\n", "a": "x\n", "b": "x\n",
             "d/g": "x\n", "d/.ignore": "[unclosed\n"}

    def test_bad_rules_give_one_notice_and_keep_the_good_ones(self):
        notice = ("vlk: ./.gitignore: line 3: error parsing glob '[z-a]': invalid range; "
                  "'z' > 'a'\n./.gitignore: line 7: error parsing glob 'c{': unclosed alternate "
                  "group; missing '}' (maybe escape '{' with '[{]'?)\n")
        for args in (["--files", "-j1"], ["--files", "-j2"], ["x", "-j1"], ["x", "-j2"]):
            with self.subTest(args=args):
                r = self.vlk(*args)
                self.assertEqual((r.status, r.err), (0, notice))
                self.assertEqual(sorted(lines(r.out)),
                                 ["d/g", "f"] if args[0] == "--files" else ["d/g:x", "f:x"])
        for quiet in (["--no-ignore-messages"], ["--no-messages"]):
            r = self.vlk("--files", *quiet)
            self.assertEqual((r.status, r.err), (0, ""))

    def test_unreadable_or_invalid_ignore_files_are_silent(self):
        os.remove(self.tree.path(".gitignore"))
        os.mkdir(self.tree.path(".gitignore"))
        self.tree.write("d/.ignore", b"g\n\xff\nf\n")
        self.tree.write("d/f", "x\n")
        r = self.vlk("--files", "--sort", "path")
        self.assertEqual((r.status, r.out, r.err), (0, "a\nb\nd/f\nf\n", ""))
        # Alone an I/O error is silent; beside a bad rule it is reported too.
        self.tree.write("d/.ignore", b"[z-a]\n\xff\n")
        r = self.vlk("--files", "--sort", "path")
        self.assertEqual((r.status, r.out, r.err),
                         (0, "a\nb\nd/f\nd/g\nf\n",
                          "vlk: ./d/.ignore: line 1: error parsing glob '[z-a]': invalid range; "
                          "'z' > 'a'\n./d/.ignore: line 2: stream did not contain valid UTF-8\n"))
        # Byte-order marks and CRLF line endings.
        self.tree.write("d/.ignore", b"\xef\xbb\xbf\xef\xbb\xbfg\r\nf\r\n")
        r = self.vlk("--files", "--sort", "path")
        self.assertEqual((r.status, r.out, r.err), (0, "a\nb\nf\n", ""))


class UnreadableTest(IsolatedTest):
    """Permission errors; as root the tool runs as nobody, so that permissions count."""

    git = True
    files = {"ok/f": "x\n", "ok/.gitignore": "f\n", "locked/g": "x\n", "unread": "x\n"}

    def setUp(self):
        super().setUp()
        self.prefix = []
        if os.geteuid() == 0:
            self.need(shutil.which("setpriv"), "setpriv (to run as an unprivileged user)")
            self.prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            for d, _, _ in os.walk(self.tree.root):
                os.chmod(d, 0o755)
            os.chmod(self.home, 0o755)
        for rel in ("unread", "ok/.gitignore", "locked"):
            os.chmod(self.tree.path(rel), 0)

    def run_as(self, *args):
        env = dict(os.environ, **self.env)
        env.pop("VELKIN_CONFIG_PATH", None)
        proc = subprocess.run(self.prefix + [os.environ.get("VLK_BIN", "vlk")] + list(args),
                              cwd=self.tree.root, capture_output=True, env=env,
                              stdin=subprocess.DEVNULL, timeout=60)
        self.need(proc.returncode in (0, 1, 2), "a way to run as an unprivileged user")
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def test_errors_of_both_walkers(self):
        seq = "vlk: ./locked: IO error for operation on ./locked: Permission denied (os error 13)\n"
        par = "vlk: ./locked: Permission denied (os error 13)\n"
        unread = "vlk: unread: Permission denied (os error 13)\n"
        # The unreadable .gitignore costs only its rules: ok/f stays.
        self.assertEqual(self.run_as("--files", "-j1", "--sort", "path"),
                         (2, "ok/f\nunread\n", seq))
        status, out, err = self.run_as("--files", "-j2")
        self.assertEqual((status, sorted(lines(out)), err), (2, ["ok/f", "unread"], par))
        status, out, err = self.run_as("x", "-j1")
        self.assertEqual((status, out, sorted(err.splitlines(True))), (2, "ok/f:x\n",
                                                                       sorted([seq, unread])))
        status, out, err = self.run_as("x", "-j2")
        self.assertEqual((status, out, sorted(err.splitlines(True))), (2, "ok/f:x\n",
                                                                       sorted([par, unread])))
        self.assertEqual(self.run_as("x", "-j1", "--no-messages"), (2, "ok/f:x\n", ""))
        self.assertEqual(self.run_as("x", "-q")[:2], (0, ""))
        # At the depth limit the sequential walk never opens the directory; the parallel
        # walk still lists it and so reports the failure.
        self.assertEqual(self.run_as("--files", "-d", "1", "-j1"), (0, "unread\n", ""))
        self.assertEqual(self.run_as("--files", "-d", "1", "-j2"), (2, "unread\n", par))


class BinaryTest(IsolatedTest):
    files = {"bin.dat": b"x\nmatch\0y\nmatch\n", "t.txt": "match\n"}

    def test_walked_and_named_binary_files(self):
        notice = 'bin.dat: binary file matches (found "\\0" byte around offset 7)\n'
        cases = [
            ([], "t.txt:match\n", 0),
            (["--binary"], notice + "t.txt:match\n", 0),
            (["-uuu"], notice + "t.txt:match\n", 0),
            (["-uuu", "--no-binary"], "t.txt:match\n", 0),
            (["bin.dat"], 'binary file matches (found "\\0" byte around offset 7)\n', 0),
        ]
        for args, want, status in cases:
            with self.subTest(args=args):
                r = self.vlk("match", "--sort", "path", *args)
                self.assertEqual((r.status, r.out, r.err), (status, want, ""))


class GitDifferentialTest(IsolatedTest):
    """Random repositories with nested rules: the listing agrees with git's, from the top
    and from a directory inside, sequentially and with several threads."""

    names = ["a", "b", "foo", "x.log", "y.txt", "Foo", "dir", "sub", ".h", "a.c", "b b", "[ab]",
             "#c", "!n"]
    rules = ["*.log", "!x.log", "foo", "foo/", "/foo", "a/**", "**/b", "dir/*", "!dir/a", "sub/",
             "*.txt", "!*.txt", "a/**/b", "**/sub/**", "/dir/sub", "?.c", "[ab]", "\\[ab]",
             "\\#c", "\\!n", "*", "!*/", "b*", "foo/**/", "b b", "**", "*/a", "!/dir", "d?r/",
             "F*", "x.*", "*.[lt]*", "**/", "/*", "!foo/a", "b/", "dir/**/foo"]

    def grow(self, rng, rel, depth):
        for _ in range(rng.randint(1, 4)):
            path = os.path.join(rel, rng.choice(self.names))
            if os.path.lexists(self.tree.path(path)):
                continue
            if depth < 3 and rng.random() < 0.4:
                self.tree.mkdir(path)
                self.grow(rng, path, depth + 1)
            else:
                self.tree.write(path, "x\n")
        if rng.random() < 0.5:
            self.tree.write(os.path.join(rel, ".gitignore"),
                            "\n".join(rng.sample(self.rules, rng.randint(1, 4))) + "\n")

    def git_ignores(self, rel):
        return subprocess.run(["git", "check-ignore", "-q", rel + "/"],
                              cwd=self.tree.root).returncode == 0

    def test_against_git(self):
        self.need(shutil.which("git"), "git")
        for seed in range(40):
            rng = random.Random(seed)
            self.tree.cleanup()
            self.tree = Tree()
            subprocess.run(["git", "init", "-q", self.tree.root], check=True)
            self.grow(rng, "", 0)
            dirs = sorted(os.path.relpath(d, self.tree.root)
                          for d, _, _ in os.walk(self.tree.root) if "/.git" not in d)
            cwd = rng.choice(dirs)
            parts = [] if cwd == "." else cwd.split("/")
            if any(self.git_ignores("/".join(parts[:i])) for i in range(1, len(parts) + 1)):
                cwd = "."
            git = subprocess.run(["git", "ls-files", "-z", "-o", "--exclude-standard"],
                                 cwd=self.tree.path(cwd), capture_output=True, check=True).stdout
            want = sorted(f for f in git.decode().split("\0") if f)
            for threads in ("-j1", "-j3"):
                with self.subTest(seed=seed, cwd=cwd, threads=threads):
                    self.assertEqual(self.listing("--hidden", "-g", "!.git", threads, cwd=cwd),
                                     want)


if __name__ == "__main__":
    main()
