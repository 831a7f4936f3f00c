#!/usr/bin/python3
# Makes src/theme/fonts/inter-symbols-wght-normal.woff2: the few characters our texts use
# that no shipped Inter subset holds (the "≈" of approximate sums, the "→" of messages,
# and the rouble sign, otherwise only in the Latin-extended subset, fetched lazily). Without
# them the first screen asks the system's fonts for a fallback, which costs the window's
# first frame tens of milliseconds at every start.
#
# Made once and kept in the tree; to make it again, on Debian 12:
#   apt-get install python3-fonttools python3-brotli
#   (cd /tmp && npm pack inter-ui@4.1.1 && tar xzf inter-ui-4.1.1.tgz)
#   /usr/bin/python3 ui/tools/symbols-face.py /tmp/package/variable/InterVariable.woff2
# inter-ui 4.1.1 is Inter 4.001, the version of the @fontsource-variable/inter subsets;
# like them, the face keeps the weight axis only (optical size at its default).
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

# Keep in step with the unicode-range of the face in theme.css.
CODE_POINTS = [0x2192, 0x2248, 0x20BD]


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit("usage: symbols-face.py InterVariable.woff2")
    font = TTFont(sys.argv[1])
    font = instancer.instantiateVariableFont(font, {"opsz": 14})
    options = subset.Options()
    options.flavor = "woff2"
    options.hinting = False
    options.desubroutinize = True
    options.layout_features = ["kern"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CODE_POINTS)
    subsetter.subset(font)
    out = Path(__file__).resolve().parent.parent / "src/theme/fonts/inter-symbols-wght-normal.woff2"
    out.parent.mkdir(parents=True, exist_ok=True)
    font.flavor = "woff2"
    font.save(out)
    print(f"{out}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
