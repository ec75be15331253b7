#!/usr/bin/env python3
"""The size measures the layout keeps: the longest functions (a function's body from its opening brace
at the start of a line to the closing brace there, the project's brace style), the classes with the
most public members (declarations at the class's member indentation in its public sections) and the
longest files.

    python3 scripts/measure-code.py [src] [--max-lines 60] [--max-public 30] [--max-file-lines 600]

The wizard's controller has tighter limits of its own (CONTROLLER_LIMITS): it routes, and the work is
its subsystems'. Fails (exit 1) when a function, a class or a file is over its limit."""
import argparse
import pathlib
import re
import sys


def functions(path):
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for i, line in enumerate(lines):
        if line != "{" or i == 0:
            continue
        # the signature: the lines above up to a blank line or the end of the previous block
        head = i - 1
        while head > 0 and lines[head - 1].strip() and not lines[head - 1].startswith(("}", "//", "#")) \
                and not lines[head - 1].rstrip().endswith((";", "{")):
            head -= 1
        signature = " ".join(l.strip() for l in lines[head:i])
        if "(" not in signature or re.match(r"(namespace|class|struct|enum|union)\b", signature):
            continue
        for j in range(i + 1, len(lines)):
            if lines[j].startswith("}"):
                yield signature, j - i + 1, i + 1
                break


def public_members(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for m in re.finditer(r"^(class|struct) (\w+)[^;{]*\{\n", text, re.M):
        kind, name = m.group(1), m.group(2)
        body_start = m.end()
        depth, k = 1, body_start
        while k < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[k], 0)
            k += 1
        public = kind == "struct"
        count = 0
        statement = ""
        for line in text[body_start:k - 1].splitlines():
            if re.match(r"^(public|protected|private):", line):
                public = line.startswith("public")
                continue
            if not public or not line.startswith("    ") or line.startswith("     "):
                continue
            s = line.strip()
            if not s or s.startswith(("//", "#", "}", "{")) or s in ("};",):
                continue
            if s.startswith("template") or (re.match(r"(using|friend|static_assert|enum|class|struct)\b", s) and "(" not in s):
                continue
            count += 1
        yield f"{path}:{name}", count


# The controller's class and file, with their own limits: public members, lines of the file.
CONTROLLER_LIMITS = {"app/wizard/TMainFrm.h:TMainFrm": 25, "app/wizard/TMainFrm.cpp": 600}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("src", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "src"))
    parser.add_argument("--max-lines", type=int, default=60)
    parser.add_argument("--max-public", type=int, default=30)
    parser.add_argument("--max-file-lines", type=int, default=600)
    parser.add_argument("--top", type=int, default=5)
    args = parser.parse_args()
    root = pathlib.Path(args.src)
    funcs = []
    classes = []
    files = []
    for path in sorted(root.rglob("*")):
        if path.suffix in (".h", ".cpp"):
            files.append((len(path.read_text(encoding="utf-8", errors="replace").splitlines()),
                          str(path.relative_to(root))))
        if path.suffix == ".cpp":
            funcs += [(n, f"{path.relative_to(root)}:{line}", sig) for sig, n, line in functions(path)]
        if path.suffix in (".h", ".cpp"):
            classes += [(n, name.replace(str(root) + "/", "")) for name, n in public_members(path)]
    funcs.sort(reverse=True)
    classes.sort(reverse=True)
    print("longest functions (lines):")
    for n, where, sig in funcs[:args.top]:
        print(f"  {n:4} {where}  {sig[:90]}")
    print("most public members:")
    for n, name in classes[:args.top]:
        print(f"  {n:4} {name}")
    files.sort(reverse=True)
    print("longest files (lines):")
    for n, name in files[:args.top]:
        print(f"  {n:4} {name}")
    bad = [f for f in funcs if f[0] > args.max_lines] + [c for c in classes if c[0] > args.max_public] \
        + [f for f in files if f[0] > args.max_file_lines]
    bad += [(n, name) for n, name in classes + files if name in CONTROLLER_LIMITS and n > CONTROLLER_LIMITS[name]]
    for n, name in bad:
        print(f"over its limit: {name} ({n})", file=sys.stderr)
    if bad:
        print(f"over the limits ({args.max_lines} lines a function, {args.max_public} public members, "
              f"{args.max_file_lines} lines a file; {CONTROLLER_LIMITS}): {len(bad)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
