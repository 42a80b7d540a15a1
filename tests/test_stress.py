"""A tree searched while another thread appends to, truncates, renames and deletes its
files: vlk never crashes, and ends with status 0, 1 or 2."""

import os
import random
import threading
import unittest

from harness import TreeTest, main


class ChangingTree(TreeTest):
    FILES = 120

    def setUp(self):
        super().setUp()
        self.rng = random.Random(2024)
        for i in range(self.FILES):
            self.tree.write("d%d/f%03d.txt" % (i % 6, i), self.content(i))

    def content(self, i):
        # Mostly small files, some of several MiB, so that maps and the line buffer both see
        # their files change.
        lines = 50 if i % 10 else 150000
        return "".join("line %d of file %d%s\n" % (n, i, " needle" if n % 7 == 0 else "") for n in range(lines))

    def mutate(self, stop):
        rng = random.Random(99)
        while not stop.is_set():
            i = rng.randrange(self.FILES)
            path = self.tree.path("d%d/f%03d.txt" % (i % 6, i))
            op = rng.randrange(5)
            try:
                if op == 0:
                    with open(path, "ab") as f:
                        f.write(b"appended needle line\n" * rng.randrange(1, 500))
                elif op == 1:
                    size = os.path.getsize(path)
                    os.truncate(path, rng.randrange(size + 1) if size and rng.randrange(2) else 0)
                elif op == 2:
                    os.rename(path, path + ".moved")
                    os.rename(path + ".moved", path)
                elif op == 3:
                    os.unlink(path)
                else:
                    self.tree.write(os.path.relpath(path, self.tree.root), self.content(i))
            except OSError:
                pass  # the file was just renamed or deleted by an earlier step

    def test_search_while_the_tree_changes(self):
        stop = threading.Event()
        mutator = threading.Thread(target=self.mutate, args=(stop,))
        mutator.start()
        try:
            configs = [["-j1"], ["-j4"], ["-j1", "--mmap"], ["-j4", "--mmap"], ["-j3", "-c"],
                       ["-j1", "-n", "-C1"], ["-j2", "--json"], ["-j2", "-U", "needle\\nline"]]
            for round_ in range(4):
                for config in configs:
                    args = config + ([] if "-U" in config else ["needle"])
                    with self.subTest(round=round_, args=args):
                        r = self.vlk(*args, timeout=300)
                        self.assertIn(r.status, (0, 1, 2), r.err[-2000:])
                        for line in r.err.splitlines():
                            self.assertTrue(line.startswith("vlk: "), line)
                            self.assertNotIn("internal error", line)
        finally:
            stop.set()
            mutator.join()


if __name__ == "__main__":
    main()
