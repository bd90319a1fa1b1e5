#!/usr/bin/python3
# Writes qvio/xcolours.cpp, the X11 colour names the X pixmap reader knows,
# from the X server's colour database (/etc/X11/rgb.txt, Debian package
# x11-common). Run once from the source tree's top folder:
#
#     /usr/bin/python3 qvio/make_xcolours.py
#
# Names are kept normalised (blanks removed, letters lowered) and sorted, so
# the reader finds one by binary search; a name listed twice keeps its first
# colour.
import sys

source = sys.argv[1] if len(sys.argv) > 1 else "/etc/X11/rgb.txt"
names = {}
with open(source) as f:
    for line in f:
        parts = line.split(None, 3)
        if len(parts) < 4 or line.startswith("!"):
            continue
        r, g, b, name = parts
        key = "".join(name.split()).lower()
        names.setdefault(key, (int(r), int(g), int(b)))

with open("qvio/xcolours.cpp", "w") as out:
    out.write("// Made by qvio/make_xcolours.py from the X11 colour database; do not edit.\n")
    out.write('#include "qvio/xcolours.h"\n\n')
    out.write("namespace qvio::xpm {\n\n")
    out.write("const NamedColour kNamedColours[] = {\n")
    for key in sorted(names):
        r, g, b = names[key]
        out.write('    {"%s", %d, %d, %d},\n' % (key, r, g, b))
    out.write("};\n")
    out.write("const size_t kNamedColourCount = sizeof kNamedColours / sizeof kNamedColours[0];\n\n")
    out.write("}  // namespace qvio::xpm\n")
