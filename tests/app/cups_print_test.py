#!/usr/bin/env python3
"""The real viewer printing through a real CUPS queue. A private cupsd (its own configuration,
spool and log folders, listening only on a socket of its own, and its own /etc/cups in a mount
namespace of its own for the cups-pdf backend) gets a cups-pdf queue from lpadmin. Then /pt to the
queue and /p with it as the default give PDFs whose page shows the picture where the page-fitting
arithmetic puts it (pdftoppm); the Print dialog offers the queue and prints there; a paused queue takes
the job and holds it, which the viewer tells once (a line on standard error, a box on the screen); a
queue that rejects jobs, a queue that was removed, /p with several queues and none the default, and a
print server that is gone each give a message and a failure's status, never a hang and nothing
printed. The machine's own CUPS is not touched.
Exits 77 (skipped) where CUPS, cups-pdf, poppler or the X tools are missing, or without root (the
cups-pdf backend runs as root, and the mount namespace needs it).

Usage: cups_print_test.py PIXMORA
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from xvfb_session import Checks, Session, exit_status, keys, missing_tools, stop, wait_for, windows, write_bmp24

VIEWER = sys.argv[1]
QUEUE = "PixmoraTestPDF"
OTHER_QUEUES = ("PixmoraTestOther1", "PixmoraTestOther2")
BACKEND = "/usr/lib/cups/backend/cups-pdf"
TOOLS = ("cupsd", "lpadmin", "lpstat", "cupsdisable", "cupsenable", "cupsreject", "cupsaccept", "unshare", "mount",
         "pdftoppm")
RED, BLUE, WHITE = (255, 0, 0), (0, 0, 255), (255, 255, 255)
check = Checks()


def cups_pdf_ppd():
    found = glob.glob("/usr/share/ppd/cups-pdf/CUPS-PDF*.ppd")
    return sorted(found)[-1] if found else None


class PrivateCups:
    """cupsd with everything of its own under one folder, reached through CUPS_SERVER."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="pixmora-cups-")
        # Filters run as the lp user: they must reach the spool and the temporary folder.
        os.chmod(self.root, 0o755)
        for name in ("etc", "spool", "cache", "state", "log", "out", "pdf-spool"):
            os.makedirs(os.path.join(self.root, name))
        os.makedirs(os.path.join(self.root, "tmp"), mode=0o1777)
        os.chmod(os.path.join(self.root, "tmp"), 0o1777)
        self.socket = os.path.join(self.root, "cups.sock")
        self.out = os.path.join(self.root, "out")
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        self.proc = None

    def _write(self, name, text):
        with open(os.path.join(self.root, "etc", name), "w") as conf:
            conf.write(text)

    def start(self):
        r = self.root
        self._write("cupsd.conf", f"""Listen {self.socket}
LogLevel warn
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        # ServerRoot is /etc/cups as the namespace sees it: the folder etc/ mounted there.
        self._write("cups-files.conf", f"""ServerRoot /etc/cups
RequestRoot {r}/spool
CacheDir {r}/cache
StateDir {r}/state
TempDir {r}/tmp
AccessLog {r}/log/access_log
ErrorLog {r}/log/error_log
PageLog {r}/log/page_log
SystemGroup root
Sandboxing Relaxed
""")
        # The cups-pdf backend reads its settings only from /etc/cups.
        self._write("cups-pdf.conf", f"""Out {self.out}
AnonDirName {self.out}
Spool {r}/pdf-spool
Log {r}/log
Grp root
""")
        etc = os.path.join(r, "etc")
        script = 'mount --bind "$1" /etc/cups && exec cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"'
        self.proc = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", etc],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_for(lambda: self.proc.poll() is None and
                        self.run("lpstat", "-r").stdout.strip() == "scheduler is running", 15)

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)

    def idle(self):
        """Waits until the queue has no job left to do."""
        return wait_for(lambda: self.run("lpstat", "-o", QUEUE).stdout.strip() == "", 30)

    def pdfs(self):
        return set(glob.glob(os.path.join(self.out, "*.pdf")))

    def stop(self):
        if self.proc is not None:
            stop(self.proc)
            self.proc = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


def page_pixels(pdf, work):
    """The first page at 36 dpi as (width, height, rows of (r, g, b))."""
    base = os.path.join(work, "page")
    subprocess.run(["pdftoppm", "-r", "36", "-singlefile", pdf, base], check=True)
    data = open(base + ".ppm", "rb").read()
    parts = data.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    px = parts[3]
    rows = [[tuple(px[3 * (y * width + x): 3 * (y * width + x) + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def picture_box(rows):
    """(left, top, right, bottom) of what is not white, right and bottom exclusive."""
    ys = [y for y, row in enumerate(rows) if any(p != WHITE for p in row)]
    xs = [x for x in range(len(rows[0])) if any(row[x] != WHITE for row in rows)]
    return (xs[0], ys[0], xs[-1] + 1, ys[-1] + 1) if xs and ys else None


def check_page(pdf, work, wide, what):
    """The picture fills the printable width (a wide picture) or height (a tall one) in its own
    proportions, from the printable area's corner; its first half red, its second blue."""
    width, height, rows = page_pixels(pdf, work)
    box = picture_box(rows)
    if not check(box is not None, what + ": the page shows a picture"):
        return
    left, top, right, bottom = box
    w, h = right - left, bottom - top
    # The printable area has the same margin on every side; the picture starts at its corner.
    if wide:
        placed = abs(left - top) <= 1 and abs((width - right) - left) <= 1 and abs(h - w / 2) <= 1.5
        first, second = rows[top + h // 2][left + w // 4], rows[top + h // 2][left + 3 * w // 4]
    else:
        placed = abs(left - top) <= 1 and abs((height - bottom) - top) <= 1 and abs(w - h / 2) <= 1.5
        first, second = rows[top + h // 4][left + w // 2], rows[top + 3 * h // 4][left + w // 2]
    check(placed, f"{what}: the picture {box} fills the printable {'width' if wide else 'height'} "
                  f"of the {width} x {height} page in its proportions")
    check(first == RED and second == BLUE, f"{what}: the page shows the picture's colours ({first}, {second})")


def complete(path):
    try:
        with open(path, "rb") as pdf:
            return pdf.read().rstrip().endswith(b"%%EOF")
    except OSError:
        return False


def new_pdf(cups, before):
    """The PDF the backend wrote since before, once written whole (the job may not have reached the
    queue yet when this is asked)."""
    made = wait_for(lambda: [path for path in cups.pdfs() - before if complete(path)], 30)
    cups.idle()
    return sorted(made)[0] if made else None


def refused(session, what, *args):
    """The viewer shows a message box, and ends with status 1 once it is answered."""
    proc = session.start(*args)
    box = wait_for(lambda: windows("^Pixmora$"), 20)
    check(box is not None, what + " shows a message")
    if box:
        keys(box[0], "Return")
    check(exit_status(proc, 20) == 1, what + " ends with a failure's status")


def main():
    missing = missing_tools() + [t for t in TOOLS if shutil.which(t) is None]
    if not os.path.exists(BACKEND) or cups_pdf_ppd() is None:
        missing.append("printer-driver-cups-pdf")
    if missing:
        print(", ".join(missing) + " missing: skipped")
        return 77
    if os.geteuid() != 0:
        print("not root (the cups-pdf backend and the private /etc/cups need it): skipped")
        return 77
    cups = PrivateCups()
    try:
        if not cups.start():
            print("the private cupsd did not start: skipped")
            return 77
        added = cups.run("lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-P", cups_pdf_ppd())
        if not check(added.returncode == 0, "lpadmin adds a cups-pdf queue" +
                     ("" if added.returncode == 0 else ": " + added.stderr.strip())):
            return 1
        cups.run("lpadmin", "-d", QUEUE)
        with Session(VIEWER) as session:
            session.env["CUPS_SERVER"] = cups.socket
            wide = os.path.join(session.work, "wide.bmp")
            tall = os.path.join(session.work, "tall.bmp")
            write_bmp24(wide, 40, 20, lambda x, y: RED if x < 20 else BLUE)
            write_bmp24(tall, 20, 40, lambda x, y: RED if y < 20 else BLUE)

            before = cups.pdfs()
            result = session.run("/pt", wide, QUEUE, "cups-pdf", "ignored", timeout=60)
            check(result.returncode == 0, "/pt to the queue succeeds")
            pdf = new_pdf(cups, before)
            if check(pdf is not None, "/pt: the cups-pdf backend writes a PDF"):
                check_page(pdf, session.work, True, "/pt")

            before = cups.pdfs()
            result = session.run("/p", tall, timeout=60)
            check(result.returncode == 0, "/p to the default queue succeeds")
            pdf = new_pdf(cups, before)
            if check(pdf is not None, "/p: the cups-pdf backend writes a PDF"):
                check_page(pdf, session.work, False, "/p")

            # The Print dialog offers the default queue; printing from it reaches the backend.
            before = cups.pdfs()
            proc = session.start(wide)
            main_window = wait_for(lambda: windows("^Pixmora - wide"))
            if main_window:
                keys(main_window[0], "ctrl+p")
                dialog = wait_for(lambda: windows("^Print"))
                check(dialog is not None, "File Print shows the print dialog")
                if dialog:
                    keys(dialog[0], "Return")
                pdf = new_pdf(cups, before)
                if check(pdf is not None, "the print dialog prints on the queue"):
                    check_page(pdf, session.work, True, "the print dialog")
            else:
                check(False, "the viewer shows its window for the print dialog")
            stop(proc)

            # A paused queue takes the job and holds it, as lp does; the program says so once.
            cups.run("cupsdisable", QUEUE)
            before = cups.pdfs()
            result = session.run("/pt", wide, QUEUE, "cups-pdf", "ignored", timeout=60)
            told = [line for line in result.stderr.decode().splitlines() if "paused" in line]
            check(result.returncode == 0, "/pt to a paused queue succeeds")
            check(len(told) == 1, f"/pt to a paused queue says once that the job waits: {told}")
            held = cups.run("lpstat", "-o", QUEUE).stdout.strip()
            check(held != "" and cups.pdfs() == before, "the paused queue holds the job")
            proc = session.start(wide)
            main_window = wait_for(lambda: windows("^Pixmora - wide"))
            if check(main_window is not None, "the viewer shows its window to print on the paused queue"):
                keys(main_window[0], "ctrl+p")
                dialog = wait_for(lambda: windows("^Print"))
                if dialog:
                    keys(dialog[0], "Return")
                box = wait_for(lambda: windows("^Pixmora$"), 30)
                check(box is not None, "printing from the viewer on a paused queue says so in a box")
                if box:
                    keys(box[0], "Return")
            stop(proc)
            cups.run("cupsenable", QUEUE)
            check(wait_for(lambda: len(cups.pdfs() - before) == 2, 60) is not None,
                  "the held jobs print once the queue is resumed")
            cups.idle()

            cups.run("cupsreject", QUEUE)
            before = cups.pdfs()
            refused(session, "/pt to a queue that rejects jobs", "/pt", wide, QUEUE, "cups-pdf", "ignored")
            refused(session, "/p to a default queue that rejects jobs", "/p", wide)
            check(cups.pdfs() == before, "a queue that rejects jobs prints nothing")
            cups.run("cupsaccept", QUEUE)

            # Two other queues stay when the default one goes: /p chooses none of them.
            for other in OTHER_QUEUES:
                cups.run("lpadmin", "-p", other, "-E", "-v", "cups-pdf:/", "-P", cups_pdf_ppd())
            cups.run("lpadmin", "-x", QUEUE)
            refused(session, "/pt to a queue that was removed", "/pt", wide, QUEUE, "cups-pdf", "ignored")
            refused(session, "/p with several queues and no default", "/p", wide)
            headless = dict(session.env, QT_QPA_PLATFORM="")
            headless.pop("DISPLAY")
            result = subprocess.run([VIEWER, "/p", wide], env=headless, capture_output=True, text=True, timeout=60)
            told = [line for line in result.stderr.splitlines() if "default printer" in line]
            check(result.returncode == 1 and len(told) == 1,
                  f"/p without a display and no default says so in one line: {result.returncode} {told}")
            for other in OTHER_QUEUES:
                cups.run("lpadmin", "-x", other)
            refused(session, "/p once every queue was removed", "/p", wide)

            cups.stop()
            refused(session, "/p with the print server gone", "/p", wide)
    finally:
        cups.remove()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
