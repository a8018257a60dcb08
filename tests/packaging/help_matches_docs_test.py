#!/usr/bin/env python3
"""Every command and option that --help lists is documented in the manual page (its COMMANDS and
OPTIONS tags) and named in the README, and pixmora-cli's bash and zsh completions offer the commands
the manual page documents, the options of --help, the depths of convert --to and folders after
--into; bash's completes names with spaces and other odd bytes as one word, as typed into an
interactive bash. Checks every manual page for man's warnings. Exits 77 (skipped) where man is
missing; the zsh completion is checked where zsh is installed.

Usage: help_matches_docs_test.py PIXMORA PIXMORA_CLI SOURCE_DIR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

VIEWER, CLI, SOURCE = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
MAN = os.path.join(SOURCE, "docs", "man")
COMPLETION = os.path.join(SOURCE, "completion")
DEPTHS = {"1", "4", "8", "16", "24", "32"}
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
        # Switches: words of the synopsis column starting with "-" or "/" (the print switches).
        synopsis = re.split(r"\s{2,}", line.strip())[0]
        options.update(word for word in synopsis.replace(",", " ").split()
                       if re.match(r"^(--$|--[a-z]|-[a-z]$|/[a-z])", word))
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
            # "-h, --help": each name of the tag.
            current.update(part.split()[0] for part in line.strip().split(", ") if part)
    return sections, run.stderr.strip()


BASH_SCRIPT = os.path.join(COMPLETION, "pixmora-cli.bash")


def bash_words(*words):
    """What the bash completion offers for the last of words, in the current folder."""
    line = " ".join(f'"{w}"' for w in ("pixmora-cli",) + words)
    probe = (f'source "{BASH_SCRIPT}"; COMP_WORDS=({line}); COMP_CWORD={len(words)}; _pixmora_cli; '
             'printf "%s\\n" "${COMPREPLY[@]}"')
    out = subprocess.run(["bash", "-c", probe], capture_output=True, text=True, timeout=30).stdout
    return {w for w in out.split("\n") if w}


PROMPT = "READY:"


class Terminal:
    """An interactive shell on a terminal of its own, in the folder work."""

    def __init__(self, work, argv, env):
        self.work = work
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            os.execvpe(argv[0], argv, dict(os.environ, TERM="dumb", HOME=work, **env))

    def _say(self, text):
        """Sends text and waits until the shell has run it (it prints a mark that its echo does not
        hold) and shows its prompt again: a line typed before its line editor is back goes to the
        terminal's own line editing, where Tab is a character and Ctrl+U drops the line."""
        os.write(self.fd, (f"PS1={PROMPT}; {text}; echo MA''RK\n").encode())
        out, end = b"", time.monotonic() + 30
        while time.monotonic() < end:
            shown = out.replace(b"MA''RK", b"")
            if b"MARK" in shown and PROMPT.encode() in shown[shown.index(b"MARK"):]:
                break
            if select.select([self.fd], [], [], 1)[0]:
                try:
                    out += os.read(self.fd, 4096)
                except OSError:
                    break

    def close(self):
        os.write(self.fd, b"exit\n")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class BashTyping(Terminal):
    """An interactive bash with the completion, where pixmora-cli is a function that writes the
    arguments it is given to a file: what a command line typed with Tab runs with."""

    def __init__(self, work):
        super().__init__(work, ["bash", "--norc", "--noprofile", "-i"], {"INPUTRC": "/dev/null"})
        self.log = os.path.join(work, "arguments")
        self._say(f'source "{BASH_SCRIPT}"; pixmora-cli() {{ printf "%s\\0" "$@" > "{self.log}"; }}')

    def run(self, typed):
        if os.path.exists(self.log):
            os.remove(self.log)
        os.write(self.fd, b"pixmora-cli " + typed + b"\n")
        self._say("true")
        with open(self.log, "rb") if os.path.exists(self.log) else open(os.devnull, "rb") as given:
            return given.read().split(b"\0")[:-1]


class ZshCompletion(Terminal):
    """An interactive zsh with the completion in its fpath, whose compadd also writes each word it
    offers to a file: what Tab offers after a command line."""

    def __init__(self, work):
        super().__init__(work, ["zsh", "-f", "-i"], {"ZDOTDIR": work})
        self.log = os.path.join(work, "offered")
        self._say(f"fpath=({COMPLETION} $fpath); autoload -Uz compinit; compinit -u -D; "
                  f'compadd() {{ local -a hits; builtin compadd -O hits "$@"; print -rl -- $hits >> {self.log}; '
                  'builtin compadd "$@" }')

    def words(self, *words):
        # A loaded machine can have zsh take the typed line before its line editor is back: nothing
        # is offered then, and the line is typed once more. What offers nothing twice is wrong.
        for _ in range(2):
            if os.path.exists(self.log):
                os.remove(self.log)
            # Tab is handled before the rest is read; Ctrl+U then drops the line.
            os.write(self.fd, (" ".join(("pixmora-cli",) + words) + "\t\x15").encode())
            self._say("true")
            with open(self.log) if os.path.exists(self.log) else open(os.devnull) as offered:
                hits = {w for w in offered.read().split("\n") if w}
            if hits:
                return hits
        return hits


def check_completion(shell, words, commands, options):
    """words(*args) is what the shell offers for the last of args, in a folder holding picture.bmp
    and the folder "my dir"."""
    offered = words("")
    check(offered == commands | {"-h", "--help", "--version"},
          f"the {shell} completion offers {sorted(offered)}: the documented commands and -h, --help, --version")
    check(words("convert", "") == {"--to"}, f"the {shell} completion offers --to after convert")
    check(words("convert", "--to", "") == DEPTHS, f"the {shell} completion offers the depths after --to")
    check("picture.bmp" in words("convert", "--to", "8", ""), f"the {shell} completion offers files after the depth")
    offered = words("convert", "--to", "8", "-") | words("-")
    check(options <= offered, f"the {shell} completion offers the options of --help {sorted(options)}: {sorted(offered)}")
    # zsh's _files hands compadd the names quoted.
    offered = {re.sub(r"\\(.)", r"\1", w).rstrip("/") for w in words("normalize", "--into", "")}
    check(offered == {"my dir"}, f"the {shell} completion offers folders alone after --into: {sorted(offered)}")


# Files whose names bash must quote, each reached by a prefix typed before Tab.
ODD_NAMES = {b"sp": b"sp ace.bmp", b"ta": b"tab\tx.bmp", b"qu": b"quo'te.bmp", b"dq": b'dq"x.bmp',
             b"st": b"st*r.bmp", b"do": b"dol$ar.bmp", b"ba": b"back\\slash.bmp", b"e": b"e\xe9t.bmp"}


def check_bash_typing(work):
    for name in ODD_NAMES.values():
        open(os.path.join(work.encode(), name), "w").close()
    bash = BashTyping(work)
    try:
        for prefix, name in ODD_NAMES.items():
            given = bash.run(b"info " + prefix + b"\t")
            check(given == [b"info", name], f"bash completes {name!r} from {prefix!r} as one word: {given!r}")
        given = bash.run(b"normalize --into my\t")
        check(given == [b"normalize", b"--into", b"my dir/"], f"bash completes the folder after --into: {given!r}")
    finally:
        bash.close()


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
            readme = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
            unnamed = sorted(o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", readme))
            check(not unnamed, f"README.md names the options of --help: {unnamed} missing")
            completed = options - {"--version"}
            with tempfile.TemporaryDirectory() as work:
                open(os.path.join(work, "picture.bmp"), "w").close()
                os.mkdir(os.path.join(work, "my dir"))
                os.chdir(work)
                check_completion("bash", bash_words, documented_commands, completed)
                check_bash_typing(work)
                if shutil.which("zsh") is None:
                    print("zsh is missing: its completion is not checked")
                else:
                    zsh = ZshCompletion(work)
                    try:
                        check_completion("zsh", zsh.words, documented_commands, completed)
                    finally:
                        zsh.close()
                os.chdir(SOURCE)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
