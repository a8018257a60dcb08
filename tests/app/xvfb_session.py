"""What the viewer's tests under Xvfb share: a virtual display with openbox, the viewer started as a
new user (its own home and configuration folders), screenshots, windows found by their titles, and
the pixels of an uncompressed .BMP to compare a screenshot with."""
import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, _TOOLS)
import xwd_to_png  # noqa: E402

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwd", "xprop", "xwininfo")
WAIT_FOR_WINDOW_MANAGER = os.path.join(_TOOLS, "wait-for-window-manager")


class Checks:
    """Prints each check as it runs and keeps the failed ones."""

    def __init__(self):
        self.failures = []

    def __call__(self, ok, what):
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        if not ok:
            self.failures.append(what)
        return ok


def read_bmp(path):
    """The picture of an uncompressed .BMP as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    off_bits = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    colors = []
    if bits <= 8:
        table = 14 + header_size
        used = struct.unpack_from("<I", data, 46)[0] or (1 << bits)
        for i in range(used):
            b, g, r, _ = data[table + 4 * i: table + 4 * i + 4]
            colors.append((r, g, b))
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(abs(height)):
        line = data[off_bits + y * stride: off_bits + (y + 1) * stride]
        row = []
        for x in range(width):
            if bits <= 8:
                bit = x * bits
                index = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                row.append(colors[index])
            elif bits == 16:
                w = struct.unpack_from("<H", line, 2 * x)[0]
                r, g, b = (w >> 10) & 31, (w >> 5) & 31, w & 31
                # The display shows each 5-bit channel spread evenly over 0 to 255.
                row.append(tuple((c * 255 + 15) // 31 for c in (r, g, b)))
            else:
                step = bits // 8
                b, g, r = line[step * x: step * x + 3]
                row.append((r, g, b))
        rows.append(row)
    if height > 0:
        rows.reverse()
    return rows


def write_bmp24(path, width, height, color_of):
    """A bottom-up 24-bit .BMP whose pixel (x, y), top row 0, has the colour color_of(x, y)."""
    stride = (width * 3 + 3) // 4 * 4
    body = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            r, g, b = color_of(x, y)
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + body)


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


def _xcb():
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    calls = {
        "xcb_connect": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_void_p]),
        "xcb_get_setup": (ctypes.c_void_p, [ctypes.c_void_p]),
        "xcb_setup_roots_iterator": (_ScreenIterator, [ctypes.c_void_p]),
        "xcb_get_image": (_Cookie, [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16, ctypes.c_int16,
                                    ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]),
        "xcb_get_image_reply": (ctypes.c_void_p, [ctypes.c_void_p, _Cookie, ctypes.c_void_p]),
        "xcb_get_image_data": (ctypes.c_void_p, [ctypes.c_void_p]),
        "xcb_get_image_data_length": (ctypes.c_int, [ctypes.c_void_p]),
        "xcb_disconnect": (None, [ctypes.c_void_p]),
    }
    for name, (result, args) in calls.items():
        getattr(xcb, name).restype = result
        getattr(xcb, name).argtypes = args
    return xcb


def _root_image():
    """(width, height, pixels) of the root window as the X server holds it, 4 bytes a pixel (blue,
    green, red, unused). `xwd -root` is not used: it reads windows that have colormaps of their own
    one by one, and where two windows of one program overlap (a message box over the main window)
    it shows the upper one's inside black, while the screen shows it right."""
    xcb = _xcb()
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(None, None)
    try:
        setup = xcb.xcb_get_setup(connection)
        screen = xcb.xcb_setup_roots_iterator(setup).data
        if not screen:
            raise RuntimeError("the X display could not be reached")
        # xcb_screen_t: root at 0, width and height at 20 and 22, root_depth at 38; the setup's
        # image_byte_order at 30 (0: least significant byte first).
        root = ctypes.c_uint32.from_address(screen).value
        width = ctypes.c_uint16.from_address(screen + 20).value
        height = ctypes.c_uint16.from_address(screen + 22).value
        depth = ctypes.c_uint8.from_address(screen + 38).value
        lsb_first = ctypes.c_uint8.from_address(setup + 30).value == 0
        z_pixmap = 2
        reply = xcb.xcb_get_image_reply(
            connection, xcb.xcb_get_image(connection, z_pixmap, root, 0, 0, width, height, 0xFFFFFFFF), None)
        if not reply:
            raise RuntimeError("the screen could not be read")
        try:
            data = ctypes.string_at(xcb.xcb_get_image_data(reply), xcb.xcb_get_image_data_length(reply))
        finally:
            libc.free(reply)
    finally:
        xcb.xcb_disconnect(connection)
    if depth != 24 or not lsb_first or len(data) != 4 * width * height:
        raise RuntimeError("only a 24-bit screen of 32-bit pixels, least significant byte first, is read")
    return width, height, data


def window_content(window):
    """Where the window's inside stands on the screen, (x, y), and what the window itself holds, as
    rows of (r, g, b)."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if line.strip().startswith("Absolute"))
    where = (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]))
    dump = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True).stdout
    width, _, rows = xwd_to_png.read_xwd(dump)
    return where, [[tuple(row[3 * x: 3 * x + 3]) for x in range(width)] for row in rows]


def find_picture(screen, picture):
    """Where the picture stands one to one on the screen, or None."""
    first = picture[0]
    w = len(first)
    for y in range(len(screen) - len(picture) + 1):
        line = screen[y]
        for x in range(len(line) - w + 1):
            if line[x] == first[0] and line[x: x + w] == first:
                if all(screen[y + j][x: x + w] == picture[j] for j in range(len(picture))):
                    return x, y
    return None


def wait_for(predicate, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return found.stdout.split()


def geometry(window):
    """(x, y, width, height) of a window on the screen."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def keys(window, *names):
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--delay", "60", *names])


def exit_status(proc, seconds=10):
    """The viewer's exit status once it ends by itself, or None when it had to be stopped."""
    try:
        return proc.wait(seconds)
    except subprocess.TimeoutExpired:
        stop(proc)
        return None


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Session:
    """A virtual display with a window manager and a fresh user's folders, for one test script."""

    def __init__(self, viewer, size="1024x768x24", window_manager=True):
        self.viewer = viewer
        self.size = size
        self.window_manager = window_manager
        self.work = None
        self.env = None
        self._helpers = []

    def __enter__(self):
        self.work = tempfile.mkdtemp()
        # Xvfb picks a free display itself and names it, so that tests running at once never meet.
        read_end, write_end = os.pipe()
        self._helpers.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0", self.size],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,)))
        os.close(write_end)
        with os.fdopen(read_end) as named:
            display = named.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display
        wait_for(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0)
        if self.window_manager:
            self._helpers.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            # A window mapped before the window manager runs may never be shown.
            waited = subprocess.run(["sh", WAIT_FOR_WINDOW_MANAGER], capture_output=True, text=True)
            if waited.returncode != 0:
                raise RuntimeError(waited.stderr.strip())
        self.env = dict(os.environ, HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, ".config"),
                        XDG_RUNTIME_DIR=self.work, QT_QPA_PLATFORM="xcb")
        self.env.pop("PIXMORA_PALETTE_DISPLAY", None)
        return self

    def __exit__(self, *exc):
        for proc in reversed(self._helpers):
            stop(proc)
        shutil.rmtree(self.work, ignore_errors=True)
        return False

    def start(self, *args):
        return subprocess.Popen([self.viewer, *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def run(self, *args, timeout=30):
        return subprocess.run([self.viewer, *args], env=self.env, timeout=timeout, capture_output=True)

    def profile(self):
        """The text of the viewer's profile, or "" before it has one."""
        ini = os.path.join(self.work, ".config", "Pixmora", "Pixmora.ini")
        return open(ini).read() if os.path.exists(ini) else ""

    def screenshot(self):
        """The screen as rows of (r, g, b)."""
        width, height, data = _root_image()
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(4 * width * y, 4 * width * (y + 1), 4)]
                for y in range(height)]

    def raw_screen(self):
        """(width, height, pixels) of the screen, 4 bytes a pixel (blue, green, red, unused): quick to
        take, for telling when something changes."""
        return _root_image()


def missing_tools():
    return [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
