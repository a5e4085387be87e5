#!/usr/bin/env python3
"""write_zip.py ZIP EPOCH FOLDER FILE...: writes ZIP from the FILEs (paths relative
to FOLDER, stored under those names, in sorted order), every entry with the time
EPOCH (seconds since 1970, UTC) and mode 644, and no owner or other extra fields, so
that the same files give the same bytes on any machine and for any user."""
import sys
import time
import zipfile


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__ + "\n")
        return 2
    target, epoch, folder, names = argv[0], int(argv[1]), argv[2], sorted(argv[3:])
    # A ZIP time is a calendar time of 1980 or later, to the even second.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(target, "w") as archive:
        for name in names:
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 3  # Unix, so that the mode below is read
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(f"{folder}/{name}", "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
