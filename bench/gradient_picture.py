"""The picture that the command-line benchmarks convert: gradients with some noise and a pattern of
blocks, as a photograph's planes vary smoothly with a little grain, so that every depth and the
run-length encoders meet data like a user's. Imported by bench/cli_after_pause.sh and bench/peers.sh."""
import numpy as np


def gradient_picture(side, rng):
    """(x, y, noise, b, g, r): the pixel coordinates, the noise (drawn from the generator rng,
    which the caller may draw from further) and the blue, green and red planes, each side x side."""
    y, x = np.mgrid[0:side, 0:side].astype(np.int32)
    noise = rng.integers(-12, 13, size=(side, side), dtype=np.int32)
    b = np.clip(x * 255 // (side - 1) + noise, 0, 255).astype(np.uint8)
    g = np.clip(y * 255 // (side - 1) - noise, 0, 255).astype(np.uint8)
    r = (((x // 7) ^ (y // 5)) & 255).astype(np.uint8)
    return x, y, noise, b, g, r
