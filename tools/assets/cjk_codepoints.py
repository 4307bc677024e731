#!/usr/bin/env python3
"""Prints the code points kept in the Chinese font: Latin, punctuation, GB2312."""
cps = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
cps |= set(range(0x2010, 0x2070))  # general punctuation: dashes, quotes, ellipsis
cps |= set(range(0x3000, 0x3040))  # CJK symbols and punctuation
cps |= set(range(0xFF00, 0xFFF0))  # full-width forms
for hi in range(0xA1, 0xF8):
    for lo in range(0xA1, 0xFF):
        try:
            cps.add(ord(bytes([hi, lo]).decode("gb2312")))
        except UnicodeDecodeError:
            pass
print(",".join(f"U+{c:04X}" for c in sorted(cps)))
