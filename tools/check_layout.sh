#!/bin/sh
# After a fixed-layout link: the image's own sections must end below the game's
# static-data area, and both game memory sections must be where the tables say.
bin="$1"
readelf -SW "$bin" | awk -v bin="$bin" '
  function hex(s,   i, c, v) { v = 0; s = tolower(s)
    for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; v = v * 16 + c }
    return v }
  /^ *\[ *[0-9]+\]/ {
    sub(/^ *\[ *[0-9]+\] */, "")
    name = $1; addr = hex($3); size = hex($5); flags = $7
    if (flags !~ /A/ || addr == 0) next
    if (name == "zp2_static") { static = addr; next }
    if (name == "zp2_zero") { zero = addr; next }
    if (addr + size > maxend) { maxend = addr + size; last = name }
  }
  END {
    if (!static || !zero) { print "check_layout: " bin ": game memory sections missing" > "/dev/stderr"; exit 1 }
    if (maxend > static) {
      printf "check_layout: %s: section %s ends at 0x%x, inside the game static data at 0x%x\n", bin, last, maxend, static > "/dev/stderr"
      exit 1
    }
  }'
