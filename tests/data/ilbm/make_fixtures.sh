#!/usr/bin/env bash
# Makes the ILBM fixtures of the picture reader's tests with netpbm's
# ppmtoilbm, and the damaged ones from them by changing a few bytes.
#   four_colours_17x3.iff   17 x 3, four colours, ByteRun1 (ppmtoilbm's default)
#   plain_16x2.iff          16 x 2, two colours, uncompressed
#   bad_truncated.iff       four_colours cut in the middle of its BODY
#   bad_nine_planes.iff     four_colours with 9 planes in its BMHD
#   bad_body_first.iff      the BODY chunk moved before the BMHD
#   bad_run_past_row.iff    a ByteRun1 run longer than a plane row
set -euo pipefail
cd "$(dirname "$0")"
# P3 pictures: red, green, blue, white in a pattern.
{
  echo "P3 17 3 255"
  for y in 0 1 2; do
    for x in $(seq 0 16); do
      case $(( (x / 4 + y) % 4 )) in
        0) echo "255 0 0" ;; 1) echo "0 255 0" ;; 2) echo "0 0 255" ;; 3) echo "255 255 255" ;;
      esac
    done
  done
} > /tmp/four.ppm
ppmtoilbm -compress /tmp/four.ppm > four_colours_17x3.iff 2>/dev/null
{
  echo "P3 16 2 255"
  for y in 0 1; do for x in $(seq 0 15); do
    if [ $(( (x + y) % 3 )) -eq 0 ]; then echo "0 0 0"; else echo "255 255 255"; fi
  done; done
} > /tmp/two.ppm
ppmtoilbm -nocompress /tmp/two.ppm > plain_16x2.iff 2>/dev/null
rm -f /tmp/four.ppm /tmp/two.ppm
python3 - <<'PY'
import struct
data = open('four_colours_17x3.iff', 'rb').read()
def chunks(d):
    at = 12
    while at + 8 <= len(d):
        cid, size = d[at:at+4], struct.unpack('>I', d[at+4:at+8])[0]
        yield cid, at, size
        at += 8 + size + (size & 1)
found = {cid: (at, size) for cid, at, size in chunks(data)}
body_at, body_size = found[b'BODY']
open('bad_truncated.iff', 'wb').write(data[:body_at + 8 + body_size // 2])
bmhd_at, _ = found[b'BMHD']
nine = bytearray(data); nine[bmhd_at + 8 + 8] = 9
open('bad_nine_planes.iff', 'wb').write(bytes(nine))
body = data[body_at:body_at + 8 + body_size + (body_size & 1)]
rest = data[12:body_at] + data[body_at + len(body):]
moved = b'ILBM' + body + rest
open('bad_body_first.iff', 'wb').write(b'FORM' + struct.pack('>I', len(moved)) + moved)
# The first control byte of the BODY becomes a run of 128 bytes: more than
# the 4 bytes of a 17-pixel plane row.
run = bytearray(data); run[body_at + 8] = 0x81
open('bad_run_past_row.iff', 'wb').write(bytes(run))
PY
