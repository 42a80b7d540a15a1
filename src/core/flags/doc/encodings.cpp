// The encoding labels offered by the completion scripts.
#include "core/flags/doc/completions.h"

namespace vlk::flags {

// The brace patterns reach the shell unexpanded: big5{,-hkscs} stands for big5 and big5-hkscs
// because the empty alternative adds nothing, and the nested cp{819,866,125{0,1}} form yields
// cp819, cp866, cp1250 and cp1251. The heading lines that start with # are part of the returned
// text too.
std::string_view encodings_text() {
  // The text starts right after the opening parenthesis, so there is no leading blank line, and it
  // ends with a line end. The literal closes only at the parenthesis followed by TXT and a quote.
  // The view points at static storage and stays valid for the whole run.
  return R"TXT(# This is impossible to read, but these encodings are the labels of the
# WHATWG Encoding Standard (https://encoding.spec.whatwg.org/#names-and-labels),
# which is the list that --encoding accepts, plus auto and none.
# The labels are written compactly with brace patterns, which expand alike in
# fish and zsh; each group of a line expands to the labels of one or more
# encodings.

{{,us-}ascii,arabic,chinese,cyrillic,greek{,8},hebrew,korean}
logical visual mac {,cs}macintosh x-mac-{cyrillic,roman,ukrainian}
866 ibm{819,866} csibm866
big5{,-hkscs} {cn-,cs}big5 x-x-big5
cp{819,866,125{0,1,2,3,4,5,6,7,8}} x-cp125{0,1,2,3,4,5,6,7,8}
windows-{31j,874,949,125{0,1,2,3,4,5,6,7,8}}
csiso2022{jp,kr} csiso8859{6,8}{e,i}
csisolatin{1,2,3,4,5,6,9} csisolatin{arabic,cyrillic,greek,hebrew}
ecma-{114,118} asmo-708 elot_928 sun_eu_greek
euc-{jp,kr} x-euc-jp cseuckr cseucpkdfmtjapanese
{,x-}gbk csiso58gb231280 gb18030 {,cs}gb2312 gb_2312{,-80} hz-gb-2312
iso-2022-{cn,cn-ext,jp,kr}
iso8859{,-}{1,2,3,4,5,6,7,8,9,10,11,13,14,15}
iso-8859-{1,2,3,4,5,6,7,8,9,10,11,13,14,15,16} iso-8859-{6,8}-{e,i}
iso_8859-{1,2,3,4,5,6,7,8,9,15} iso_8859-{1,2,6,7}:1987
iso_8859-{3,4,5,8}:1988 iso_8859-9:1989
iso-ir-{58,100,101,109,110,126,127,138,144,148,149,157}
iso-10646-ucs-2 ansi_x3.4-1968
koi{,8,8-r,8-ru,8-u,8_r} cskoi8r
ks_c_5601-{1987,1989} ksc{,_}5601 csksc56011987
l{1,2,3,4,5,6,9} latin{1,2,3,4,5,6}
ms{932,_kanji} {csshift,shift-,shift_,s,x-s}jis
tis-620 dos-874
unicode{,-1-1-utf-8,11utf8,20utf8,feff,fffe} x-unicode20utf8 csunicode
utf{,-}8 utf-16{,be,le} ucs-2
replacement x-user-defined
auto none
)TXT";
}

}  // namespace vlk::flags
