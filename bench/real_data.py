"""Real data for the benchmarks: the files of this machine (headers, documentation,
libraries, shared data), one file of each place in turn and in a fixed order, so that text
and binary data mix the way an installer's payload does.

  from real_data import machine_bytes
  for chunk in machine_bytes(24 << 20): ...   # exactly that many bytes, in chunks
"""
import os

SOURCES = ["/usr/include", "/usr/share/doc", "/usr/lib/x86_64-linux-gnu", "/usr/share"]


def _files(root, seen):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            st = os.stat(path)
            if st.st_ino in seen:
                continue
            seen.add(st.st_ino)
            yield path


def machine_bytes(size):
    """Yields chunks of the machine's files, `size` bytes in all (fewer only if the
    machine holds fewer)."""
    left = size
    seen = set()
    walks = [_files(root, seen) for root in SOURCES]
    while walks and left > 0:
        for walk in list(walks):
            path = next(walk, None)
            if path is None:
                walks.remove(walk)
                continue
            try:
                with open(path, "rb") as f:
                    data = f.read(min(left, 4 << 20))
            except OSError:
                continue
            left -= len(data)
            yield data
            if left <= 0:
                return
