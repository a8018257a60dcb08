#!/usr/bin/env python3
"""Every command and option that --help lists is documented in the manual page (its COMMANDS and
OPTIONS tags), and pixmora-cli's bash completion offers the commands the manual page documents.
Checks every manual page for man's warnings. Exits 77 (skipped) where man is missing.

Usage: help_matches_docs_test.py PIXMORA PIXMORA_CLI SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys

VIEWER, CLI, SOURCE = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
MAN = os.path.join(SOURCE, "docs", "man")
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)


def help_items(program):
    """(commands, options) of --help: the first word of each indented line, and every switch named
    on those lines."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    text = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=30).stdout
    commands, options = set(), set()
    for line in text.splitlines():
        if not re.match(r"^  \S", line):
            continue
        first = line.split()[0]
        if re.match(r"^[a-z][a-z-]*$", first):
            commands.add(first)
        # Switches: words of the synopsis column starting with "--" or "/" (the print switches).
        synopsis = re.split(r"\s{2,}", line.strip())[0]
        options.update(word for word in synopsis.split() if re.match(r"^(--$|--[a-z]|/[a-z])", word))
    for line in text.splitlines():
        if line.lower().startswith("usage:") or line.startswith("       "):
            options.update(w for w in line.split()[2:] if re.match(r"^/[a-z]+$", w))
    return commands, options


def man_tags(page):
    """The first word of each tag in each section of the rendered manual page, and man's warnings."""
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8")
    run = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=env, timeout=30)
    sections, current = {}, None
    for line in run.stdout.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            current = sections.setdefault(line.strip(), set())
        elif current is not None and re.match(r"^ {7}\S", line):
            current.add(line.split()[0])
    return sections, run.stderr.strip()


def completion_words():
    script = os.path.join(SOURCE, "completion", "pixmora-cli.bash")
    probe = f'source "{script}"; COMP_WORDS=(pixmora-cli ""); COMP_CWORD=1; _pixmora_cli; echo "${{COMPREPLY[*]}}"'
    return set(subprocess.run(["bash", "-c", probe], capture_output=True, text=True, timeout=30).stdout.split())


def main():
    if shutil.which("man") is None:
        print("man is missing: skipped")
        return 77
    for program, page in ((VIEWER, "pixmora.1"), (CLI, "pixmora-cli.1")):
        commands, options = help_items(program)
        sections, warnings = man_tags(os.path.join(MAN, page))
        check(not warnings, page + " renders without warnings" + (": " + warnings if warnings else ""))
        documented_commands = sections.get("COMMANDS", set())
        documented_options = sections.get("OPTIONS", set())
        check(commands <= documented_commands,
              f"{page}: the commands of --help {sorted(commands)} are documented {sorted(documented_commands)}")
        check(options <= documented_options,
              f"{page}: the options of --help {sorted(options)} are documented {sorted(documented_options)}")
        check("EXIT STATUS" in sections and "EXAMPLES" in sections, page + " has EXIT STATUS and EXAMPLES")
        if program == CLI:
            offered = completion_words()
            check(offered == documented_commands | {"--help", "--version"},
                  f"the completion offers {sorted(offered)}: the documented commands and --help, --version")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
