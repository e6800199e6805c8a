#!/usr/bin/env python3
"""What the page's WebAssembly module is made of: code bytes per function and per kind of code,
and the size of its data, read from a module linked with names (--profiling-funcs).

  scripts/wasm_sizes.py MODULE.wasm [TOP]

Link the page once more with names, from its build folder:
  cd build/web/apps/phalanx && eval "$(sed 's|-o ../../site/phalanx.js|--profiling-funcs -o /tmp/named/phalanx.js|' \\
      CMakeFiles/phalanx.dir/link.txt)"
The sizes are of the module as built (before compression); names are demangled with c++filt."""
import collections
import re
import subprocess
import sys


def leb(b, i):
    result = shift = 0
    while True:
        byte = b[i]
        i += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return result, i


def skip_limits(b, j):
    flags, j = leb(b, j)
    _, j = leb(b, j)
    if flags & 1:
        _, j = leb(b, j)
    return j


def read_module(path):
    b = open(path, "rb").read()
    i, imported, bodies, names, data, sections = 8, 0, [], {}, 0, []
    while i < len(b):
        kind = b[i]
        size, i = leb(b, i + 1)
        end = i + size
        if kind == 0:  # custom: the name section's function names
            n, j = leb(b, i)
            if b[j:j + n] == b"name":
                j += n
                while j < end:
                    sub = b[j]
                    sub_size, j = leb(b, j + 1)
                    sub_end = j + sub_size
                    if sub == 1:
                        count, j = leb(b, j)
                        for _ in range(count):
                            index, j = leb(b, j)
                            length, j = leb(b, j)
                            names[index] = b[j:j + length].decode("utf8", "replace")
                            j += length
                    j = sub_end
        elif kind == 2:  # imports: imported functions come first in the index space
            count, j = leb(b, i)
            for _ in range(count):
                for _ in range(2):
                    length, j = leb(b, j)
                    j += length
                what = b[j]
                j += 1
                if what == 0:
                    _, j = leb(b, j)
                    imported += 1
                elif what == 1:
                    j = skip_limits(b, j + 1)
                elif what == 2:
                    j = skip_limits(b, j)
                elif what == 3:
                    j += 2
                else:
                    _, j = leb(b, j + 1)
        elif kind == 10:  # code
            count, j = leb(b, i)
            for k in range(count):
                body, j = leb(b, j)
                bodies.append((imported + k, body))
                j += body
        elif kind == 11:
            data = size
        sections.append((kind, size))
        i = end
    return sections, bodies, names, data


KINDS = [
    (r"std::__2::__function::", "std::function wrappers"),
    (r"nlohmann::", "JSON library"),
    (r"TypeBuilder|RecordBuilder|FieldAccess|ValueTraits", "type registry templates"),
    (r"basic_[io]stream|basic_ios|locale|num_put|num_get|ctype|codecvt|streambuf|money|time_get|time_put", "streams and locales"),
    (r"^std::", "other standard library"),
]


def main():
    sections, bodies, names, data = read_module(sys.argv[1])
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    raw = [names.get(index, f"function {index}") for index, _ in bodies]
    demangled = subprocess.run(["c++filt"], input="\n".join(raw), capture_output=True, text=True).stdout.split("\n")
    rows = sorted(((size, demangled[k]) for k, (_, size) in enumerate(bodies)), reverse=True)
    print(f"code {sum(s for s, _ in rows)} bytes in {len(rows)} functions; data {data} bytes")
    kinds = collections.Counter()
    for size, name in rows:
        kinds[next((k for pattern, k in KINDS if re.search(pattern, name)), "the game and its runtime")] += size
    for kind, size in kinds.most_common():
        print(f"{size:9d}  {kind}")
    for size, name in rows[:top]:
        print(f"{size:9d}  {name[:160]}")


if __name__ == "__main__":
    main()
