"""Legacy encodings end to end: -E decodes each one as the Encoding Standard's decoders do,
from standard input and from files read or mapped, also where a character or an escape
sequence is cut by the edge of the transcoding buffer."""

from harness import TreeTest, main

R = "\ufffd"


class LegacyEncodings(TreeTest):
    def search(self, label, data, args):
        """The outcome of one search of `data`, the same from standard input and from a file
        read or mapped."""
        outcomes = [self.vlk("-E", label, *args, stdin=data)]
        self.tree.write("in.txt", data)
        for mmap in ("--mmap", "--no-mmap"):
            outcomes.append(self.vlk(mmap, "-E", label, *args, "in.txt"))
        got = [(r.status, r.out, r.err) for r in outcomes]
        self.assertEqual(got[1:], got[:1] * 2, label)
        return got[0]

    def test_bytes_that_older_tables_map_differently(self):
        cases = [
            # label, input, arguments, output
            ("euc-jp", b"\xa1\xc1\n", ["\uff5e"], "\uff5e\n"),
            ("euc-jp", b"\xad\xa1\n", ["-n", ""], "1:\u2460\n"),
            ("iso-2022-jp", b"a\x1bb\x0ec\n", [""], f"a{R}b{R}c\n"),
            ("big5", b"\xa1\xc2\n\xa3\xe1\n\xa2\xcc\n\x80\n", ["-n", ""],
             f"1:\u00af\n2:\u20ac\n3:\u5341\n4:{R}\n"),
            ("macintosh", b"\xf0\n", [""], "\uf8ff\n"),
            ("koi8-u", b"\x93\n", [""], "\u2320\n"),
            ("big5", b"\xa1\x45\n", [""], "\u2027\n"),
            ("shift_jis", b"\x85\x80\n", ["-c", R], "1\n"),
            ("shift_jis", b"\x85\x80\n", [""], f"{R}\n"),
            ("gbk", b"\x80\x81\x30\x81\x30\n", [""], "\u20ac\u0080\n"),
            ("euc-kr", b"\xb0\xa1\x81\x40\n", [""], f"\uac00{R}@\n"),
        ]
        for label, data, args, out in cases:
            with self.subTest(label=label, data=data):
                self.assertEqual(self.search(label, data, args), (0, out, ""))

    def test_sequences_cut_by_the_transcoding_buffer(self):
        # Padding of every length around 8 KiB puts each cut inside the sequence.
        cases = [
            ("euc-jp", b"\xa4\xa2", "\u3042"),
            ("euc-jp", b"\x8f\xa2\xaf", "\u02d8"),
            ("shift_jis", b"\x82\xa0", "\u3042"),
            ("big5", b"\x88\x62", "\u00ca\u0304"),
            ("euc-kr", b"\xb0\xa1", "\uac00"),
            ("gb18030", b"\x90\x30\x81\x30", "\U00010000"),
            ("gb18030", b"\x81\x30\x81 ", f"{R}0{R} "),
            ("iso-2022-jp", b"\x1b$B$\"\x1b(B", "\u3042"),
            ("iso-2022-jp", b"\x1b(X", f"{R}(X"),
        ]
        for label, seq, text in cases:
            for pad in range(8186, 8197):
                with self.subTest(label=label, seq=seq, pad=pad):
                    data = b"x" * pad + seq + b"\n"
                    self.assertEqual(self.search(label, data, [""]), (0, "x" * pad + text + "\n", ""))


if __name__ == "__main__":
    main()
