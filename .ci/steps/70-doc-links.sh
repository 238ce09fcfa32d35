#!/usr/bin/env bash
# The README and the doc/ pages hold together: every page in doc/ is linked
# from the README, every link between them reaches a file and, with a #part,
# one of its headings, and every repository path they name in `code` exists.
# Files move (the layout changed once already); the pages must follow them.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh python3

python3 - README.md doc/*.md <<'EOF'
import os
import re
import subprocess
import sys

pages = sys.argv[1:]
tracked_top = {path.split("/")[0] for path in subprocess.run(
    ["git", "ls-files"], capture_output=True, text=True, check=True).stdout.split()}
faults = []


def prose(text):
    """The page without its fenced code blocks, where links and paths are examples."""
    return re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)


def anchors(path):
    """The #parts a renderer gives the page's headings: lower case, punctuation
    dropped, spaces as hyphens."""
    found = set()
    for line in prose(open(path, encoding="utf-8").read()).splitlines():
        heading = re.match(r"#+ +(.*)", line)
        if heading:
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(slug.replace(" ", "-"))
    return found


linked_from_readme = set()
for page in pages:
    text = prose(open(page, encoding="utf-8").read())
    base = os.path.dirname(page)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        file, _, part = target.partition("#")
        resolved = os.path.normpath(os.path.join(base, file)) if file else page
        if page == "README.md":
            linked_from_readme.add(resolved)
        if not os.path.exists(resolved):
            faults.append(f"{page}: link to {target}: no file {resolved}")
        elif part and part not in anchors(resolved):
            faults.append(f"{page}: link to {target}: no heading #{part} in {resolved}")
    for span in re.findall(r"`([^`\s]+)`", text):
        if "/" in span and span.split("/")[0] in tracked_top and not os.path.exists(span):
            faults.append(f"{page}: names `{span}`, which is not in the repository")

for page in pages:
    if page.startswith("doc/") and page not in linked_from_readme:
        faults.append(f"README.md: no link to {page}")

for fault in faults:
    print("doc links:", fault, file=sys.stderr)
if faults:
    sys.exit(1)
print(f"doc links: {len(pages)} pages, every link and named path found")
EOF
