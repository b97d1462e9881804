#!/usr/bin/python3
"""End-to-end scenarios of the Linux build on X screens without a 24-bit visual: 15- and 16-bit
screens (5 bits a channel, 6 for green on the 16-bit one) and a 30-bit one (10 bits a channel).
The timer shows its face, with its client edge, in the right colours as far as the depth can hold
them; Space starts the countdown, which moves on; overtime flashes red; Escape ends it with exit
code 0. Built from the shared driver (tests/e2e/e2e.py); each depth has an Xvfb and jwm of its
own. Screenshots come from ImageMagick's import, which reads any depth.

    tests/e2e/colour_depths.py --launch build/linux-debug/ovenbell
"""

import io
import math
import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import BAR_GREY, BLACK, PALE_RING, RED, STOPPED_TEXT, WHITE, check  # noqa: E402

from PIL import Image  # noqa: E402

EDGE = 2  # the sunken client edge inside the window, at 96 dpi
# The edge's rings from the outside in: (shadow above and left, highlight below and right).
EDGE_GREYS = ((160, 255), (105, 227))
# The screens, with the fewest bits any of their channels has.
DEPTHS = {15: 5, 16: 5, 30: 10}


class DeepDesktop(e2e.Desktop):
    def grab(self):
        shot = subprocess.run(["import", "-window", "root", "-depth", "8", "png24:-"],
                              capture_output=True, timeout=30, env=self.env())
        check(shot.returncode == 0, f"import failed: {shot.stderr.decode().strip()}")
        return Image.open(io.BytesIO(shot.stdout)).convert("RGB")


class Colours:
    """Colour comparison with the slack of a channel of `bits` bits: a step of the channel and
    one for the rounding on the way back to 8 bits."""

    def __init__(self, bits):
        self.slack = math.ceil(255 / (2**bits - 1)) + 1

    def near(self, pixel, colour):
        return all(abs(a - b) <= self.slack for a, b in zip(pixel, colour))

    def count(self, pixels, colour):
        return sum(1 for p in pixels if self.near(p, colour))

    def share(self, pixels, colour):
        return self.count(pixels, colour) / max(1, len(pixels))

    def grey(self, pixel):
        return max(pixel) - min(pixel) <= self.slack


class DeepProgram(e2e.Program):
    """The program, its client area found inside its window's drawn edge."""

    def __init__(self, scenario, argument, colours):
        self.colours = colours
        super().__init__(scenario, argument)

    def find_client(self):
        image, (x, y) = self.window_image()
        w, h = image.size
        if w < 60 or h < 30:
            return None
        face = e2e.Face(image.crop((EDGE, EDGE, w - EDGE, h - EDGE)))
        if not self.is_stopped_face(face):
            return None
        return (x + EDGE, y + EDGE, x + w - EDGE, y + h - EDGE)

    def is_stopped_face(self, face):
        """Grey text on white, nothing else: no colour a wrong channel layout would give."""
        c = self.colours
        pixels = face.region(0, 0, face.width, face.height)
        time = face.time_region()
        return (all(c.grey(p) for p in pixels) and c.near(face.pixel(face.width - 1, 0), WHITE)
                and c.count(time, STOPPED_TEXT) >= 20 and c.count(time, BLACK) == 0
                and c.share(face.dial_region(), WHITE) == 1)

    def is_running_face(self, face):
        return self.colours.count(face.time_region(), BLACK) >= 20

    def edge_faults(self):
        """Where the drawn edge's rings are not their greys."""
        image, _ = self.window_image()
        w, h = image.size
        faults = []
        for ring, (shadow, light) in enumerate(EDGE_GREYS):
            far = (w - 1 - ring, h - 1 - ring)
            for name, point, grey in (("top-left", (ring, ring), shadow),
                                      ("top", (w // 2, ring), shadow),
                                      ("left", (ring, h // 2), shadow),
                                      ("bottom-right", far, light),
                                      ("bottom", (w // 2, far[1]), light),
                                      ("right", (far[0], h // 2), light)):
                pixel = image.getpixel(point)
                if not self.colours.near(pixel, (grey,) * 3):
                    faults.append(f"ring {ring} {name} {pixel}, expected {grey}")
        return faults


def scenario_at(depth, bits):
    colours = Colours(bits)

    def play(s):
        program = DeepProgram(s, "600", colours)
        s.programs.append(program)
        face = program.face()
        program.save("stopped", face)
        check((face.width, face.height) == (220, 51),
              f"the client area is {face.width}x{face.height}")
        faults = program.edge_faults()
        check(not faults, "the client edge is wrong: " + "; ".join(faults))

        program.keys("space")
        running = program.wait_face(program.is_running_face, "Space did not start the countdown")
        program.save("started", running)
        ring = running.ring_samples()
        check(all(colours.near(p, BAR_GREY) or colours.near(p, PALE_RING) for p in ring),
              f"the seconds ring is not drawn all round: {sorted(set(ring))}")
        check(colours.share(running.bar_row(), BAR_GREY) > 0.9, "the bar does not span the window")
        later = program.wait_face(
            lambda f: program.is_running_face(f) and f.time_region() != running.time_region(),
            "a second later the shown time had not moved on", seconds=4)
        program.save("counting", later)
        program.keys("Escape")
        program.expect_exit("Escape")

        # Red where red is meant: the channels are not mixed up.
        program = DeepProgram(s, "1", colours)
        s.programs.append(program)
        program.keys("space")
        flash = program.wait_face(
            lambda f: colours.share(f.region(0, 0, f.width, f.height), RED) > 0.6,
            "no red flash after expiry", seconds=8)
        program.save("flash", flash)
        program.keys("Escape")
        program.expect_exit("Escape")

    return play


def main():
    options, names = e2e.scenario_options(__doc__, "e2e-depths",
                                          [f"depth_{depth}" for depth in DEPTHS])
    passed = failed = 0
    for depth, bits in DEPTHS.items():
        name = f"depth_{depth}"
        if name not in names:
            continue
        desktop = DeepDesktop(None, depth=depth)
        try:
            ok, broken = e2e.run_scenarios(
                [name], desktop, lambda name: (e2e.Scenario(name, options, desktop),
                                               scenario_at(depth, bits)),
                failure_screens=options.out)
        finally:
            desktop.close()
        passed += ok
        failed += broken
    print(f"screenshots in {options.out}")
    print(f"colour depths: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
