#!/bin/sh
# Makes fixture.png with ImageMagick: 80 x 60 pixels, four 40 x 30
# quadrants of one colour each (top: red, green; bottom: blue, light grey),
# 8-bit RGB without alpha.
set -e
cd "$(dirname "$0")"
convert -size 40x30 xc:'rgb(200,40,40)' xc:'rgb(40,160,60)' +append \
        \( -size 40x30 xc:'rgb(30,60,200)' xc:'rgb(230,230,230)' +append \) -append \
        +repage -depth 8 -type TrueColor -strip PNG24:fixture.png
