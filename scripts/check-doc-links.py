#!/usr/bin/env python3
"""Fails when a relative link in the docs leads nowhere.

    python3 scripts/check-doc-links.py

Reads README.md, CHANGELOG.md and docs/*.md. A relative link must name a
file or folder of the tree; a link with #anchor must name a heading of that
file, spelled as the forges spell anchors. Every page of docs/ must be
reached from README.md, so that none is lost.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def anchor(heading: str) -> str:
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose(path: Path) -> list[tuple[int, str]]:
    """The lines outside fenced code blocks, numbered from 1."""
    lines, fenced = [], False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            lines.append((number, line))
    return lines


def anchors(path: Path) -> set[str]:
    return {anchor(line.lstrip("#")) for _, line in prose(path) if line.startswith("#")}


def main() -> int:
    pages = [ROOT / "README.md", ROOT / "CHANGELOG.md", *sorted((ROOT / "docs").glob("*.md"))]
    faults, reached = [], set()
    for page in pages:
        for number, line in prose(page):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                name, _, fragment = target.partition("#")
                linked = (page.parent / name).resolve() if name else page
                where = f"{page.relative_to(ROOT)}:{number}: {target}"
                if not linked.exists():
                    faults.append(f"{where}: no such file")
                    continue
                reached.add((page, linked))
                if fragment and linked.suffix == ".md" and fragment not in anchors(linked):
                    faults.append(f"{where}: no heading #{fragment} in {linked.relative_to(ROOT)}")
    seen, todo = set(), [ROOT / "README.md"]
    while todo:
        page = todo.pop()
        if page not in seen:
            seen.add(page)
            todo += [linked for source, linked in reached if source == page]
    for page in sorted((ROOT / "docs").glob("*.md")):
        if page not in seen:
            faults.append(f"{page.relative_to(ROOT)}: no link from README.md leads to it")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
