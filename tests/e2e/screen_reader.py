#!/usr/bin/python3
"""End-to-end scenarios of what a real screen reader says of the Linux build: Orca, Debian's
screen reader, runs on at-spi2-core's accessibility bus in a virtual X display and speaks through
speech-dispatcher, and what it says is read from its debug log: the window's name and the
timer's words when the window gets the focus, a start and a stop, the expiry once, and the About
box as a dialog with its text and its OK button.

    dbus-run-session -- tests/e2e/screen_reader.py --launch build/linux-debug/ovenbell

Needs what tests/e2e/accessibility.py needs, and orca, speech-dispatcher and zenity. Orca and
speech-dispatcher get a home, settings and runtime folder of their own, removed afterwards;
Orca's log and speech-dispatcher's go to --out.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import e2e  # noqa: E402
from accessibility import AccessibilityBus, end_times  # noqa: E402
from e2e import check, run, wait_for  # noqa: E402

# Orca's log: entries that each begin with the time; what it speaks, the voice beside it.
ENTRY = re.compile(r"^(?=\d\d:\d\d:\d\d\.\d+ - )", re.M)
SPEECH = re.compile(r"\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\{.*\})?\s*",
                    re.S)


def stop(process, seconds=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def environment(folder):
    """The environment of Orca, speech-dispatcher and the other window, with a home, settings
    and runtime folder of their own under `folder`, and speech-dispatcher's socket there."""
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
        path = folder / sub
        path.mkdir(mode=0o700, exist_ok=True)
        env[name] = str(path)
    # GSettings in memory: nothing reaches a dconf database.
    env["GSETTINGS_BACKEND"] = "memory"
    env["SPEECHD_ADDRESS"] = f"unix_socket:{Voice.socket(folder)}"
    return env


class Voice:
    """speech-dispatcher, started by us on a socket of its own with a configuration of its own:
    no other server is autospawned, and its one module writes each message it is given to a
    file, its audio opened on ALSA's null device, since no test machine has one."""

    @staticmethod
    def socket(folder):
        return folder / "runtime" / "speech-dispatcher" / "speechd.sock"

    def __init__(self, folder, out):
        config = folder / "config" / "speech-dispatcher"
        (config / "modules").mkdir(parents=True)
        self.spoken = folder / "spoken.txt"
        self.spoken.touch()
        log = out / "speech-dispatcher"
        log.mkdir(exist_ok=True)
        (config / "speechd.conf").write_text(
            f'LogLevel 3\nLogDir "{log}"\nDisableAutoSpawn\n'
            'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
            'AddModule "recorder" "sd_generic" "recorder.conf"\nDefaultModule recorder\n'
            'DefaultLanguage "en"\n')
        (config / "modules" / "recorder.conf").write_text(
            f'GenericExecuteSynth "printf \'%s\\\\n\' \\\'$DATA\\\' >> {self.spoken}"\n'
            'AddVoice "en" "MALE1" "recorder"\nGenericLanguage "en" "en" "utf-8"\n')
        with open(log / "output.txt", "wb") as output:
            self.process = subprocess.Popen(
                ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                 str(config), "--socket-path", str(Voice.socket(folder)), "--pid-file",
                 str(folder / "speech-dispatcher.pid")],
                env=environment(folder), stdin=subprocess.DEVNULL, stdout=output,
                stderr=subprocess.STDOUT)
        wait_for(lambda: Voice.socket(folder).exists() or self.process.poll() is not None, 20,
                 "speech-dispatcher did not start")
        check(self.process.poll() is None,
              f"speech-dispatcher ended with code {self.process.returncode}")

    def close(self):
        stop(self.process)


class Orca:
    """Orca with settings of its own, in its first run. Its debug log, where it notes all it
    speaks, goes to a terminal of ours, so that Orca writes it line by line (into a file, it
    would come in blocks of some kilobytes); a thread keeps what comes, and at the end it is
    written to --out."""

    def __init__(self, folder, desktop, out):
        # Orca refuses to start beside another Orca of the same user.
        others = run(["pgrep", "-u", str(os.getuid()), "-x", "orca"]).stdout.split()
        check(not others, f"another Orca of this user runs (process {', '.join(others)})")
        self.lock = threading.Lock()
        self.log = b""
        self.read = 0
        self.keep = out / "orca-debug.out"
        master, terminal = os.openpty()
        tty.setraw(terminal)
        self.listener = threading.Thread(target=self.listen, args=(master,), daemon=True)
        self.listener.start()
        self.env = env = dict(environment(folder), DISPLAY=desktop.display)
        with open(out / "orca-output.txt", "wb") as output:
            self.process = subprocess.Popen(
                ["orca", "--user-prefs", str(folder / "orca"), "--debug-file",
                 f"/proc/self/fd/{terminal}"],
                env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                pass_fds=(terminal,))
        os.close(terminal)
        self.wait_for_speech(lambda said: "Screen reader on." in said, 60, "Orca did not start")

    def listen(self, master):
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's last writer has gone
                chunk = b""
            if not chunk:
                break
            with self.lock:
                self.log += chunk
        os.close(master)

    def text(self):
        with self.lock:
            return self.log.decode(errors="replace")

    def speech(self):
        """Everything Orca has said, one utterance an entry."""
        text = self.text()
        return [m.group(1) for m in map(SPEECH.fullmatch, ENTRY.split(text)) if m]

    def mark(self):
        self.read = len(self.speech())

    def since(self):
        return self.speech()[self.read:]

    def wait_for_speech(self, predicate, seconds, message):
        def probe():
            check(self.process.poll() is None, f"Orca ended with code {self.process.returncode}")
            said = self.since()
            return predicate(said) and said
        return wait_for(probe, seconds, message + f": {self.since()}", interval=0.2)

    def close(self):
        stop(self.process)
        self.listener.join(10)
        with self.lock:
            self.keep.write_bytes(self.log)


class Scenario(e2e.Scenario):
    def __init__(self, name, options, desktop, orca):
        super().__init__(name, options, desktop)
        self.orca = orca

    def launch(self, argument):
        self.orca.mark()
        return super().launch(argument)


def said(s, pattern, seconds, what):
    """Waits until Orca has said, since its mark, an utterance that matches `pattern` whole;
    returns that utterance."""
    def found(heard):
        return [u for u in heard if re.fullmatch(pattern, u)]
    return found(s.orca.wait_for_speech(found, s.seconds(seconds), f"Orca did not say {what}"))[0]


def end_of(utterance):
    """The end time an utterance says."""
    return re.search(r"ends? at (\d\d:\d\d)", utterance).group(1)


# What Orca says of the timer's window when it gets the focus: the frame's name and role, then
# the timer's words and its role.
FRAME = r"Ovenbell frame\.?"


def timer_words(words):
    return words + r" timer\.?"


def start_accessible_window(s):
    """A GTK program's window, given the focus, of which Orca speaks (a window that no reader
    reads takes the focus from no object of Orca's, which says nothing when it comes back);
    the caller stops it."""
    other = subprocess.Popen(["zenity", "--info", "--title", "Other window", "--text", "Other"],
                             env=s.orca.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for(lambda: s.desktop.find_window("Other window"), s.seconds(20),
                          "the other window did not appear")[0]
        s.desktop.activate(window)
        said(s, r"Other window.*", 10, "the other window")
    except BaseException:
        stop(other)
        raise
    return other


def scenario_focus_speaks_the_words(s):
    """Started with 90, the window has the focus: Orca says the frame "Ovenbell" and the
    timer's words; the focus given to another window and back, it says them again."""
    before = time.time()
    program = s.launch("90")
    after = time.time()
    said(s, FRAME, 10, "the frame's name at the start")
    words = said(s, timer_words(r"1:30 left, stopped, would end at \d\d:\d\d"), 10,
                 "the timer's words at the start")
    check(end_of(words) in end_times(90, before, after),
          f"the words at the start: {words!r}")

    other = start_accessible_window(s)
    try:
        s.orca.mark()
        program.focus()
        said(s, FRAME, 10, "the frame's name when the window got the focus back")
        said(s, timer_words(r"1:30 left, stopped, would end at \d\d:\d\d"), 10,
             "the timer's words when the window got the focus back")
    finally:
        stop(other)
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_start_and_stop_spoken(s):
    """Enter starts the countdown and Orca says so once, with the time left and the end; three
    seconds of countdown go by with nothing more said; Space stops it and Orca says so."""
    program = s.launch("90")
    said(s, timer_words(r".*"), 10, "the timer's words at the start")
    s.orca.mark()
    started = time.time()
    program.keys("Return")
    program.wait_face(e2e.is_running_face, "Enter did not start the countdown")
    start = said(s, r"Started, 1:30 left, ends at \d\d:\d\d\.?", 5, "the start")
    check(end_of(start) in end_times(90, started, time.time()), f"the start: {start!r}")
    time.sleep(s.seconds(3.5))
    heard = s.orca.since()
    check(heard == [start], f"with the countdown running, Orca said {heard}")

    s.orca.mark()
    program.keys("space")
    program.wait_face(e2e.is_stopped_face, "Space did not stop the countdown")
    said(s, r"Stopped, 1:2\d left\.?", 5, "the stop")
    time.sleep(s.seconds(1))
    heard = s.orca.since()
    check(len(heard) == 1, f"at the stop, Orca said {heard}")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_expiry_spoken_once(s):
    """A 2-second countdown runs out: Orca says that the time is up, once, and nothing more
    while the overtime counts on."""
    program = s.launch("2")
    said(s, timer_words(r".*"), 10, "the timer's words at the start")
    program.keys("Return")
    said(s, r"Time is up, 0:0\d overtime\.?", 10, "the expiry")
    time.sleep(s.seconds(4))
    heard = s.orca.since()
    expired = [u for u in heard if u.startswith("Time is up")]
    check(len(expired) == 1, f"the expiry was said {len(expired)} times: {heard}")
    after = heard[heard.index(expired[0]) + 1:]
    check(after == [], f"in the overtime, Orca said {after}")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_expiry_spoken_from_behind(s):
    """A 5-second countdown runs out while another program's window has the focus: Orca says
    that the time is up, once, and, as the timer comes to the front with the focus, its window
    and its words in the overtime."""
    program = s.launch("5")
    said(s, timer_words(r".*"), 10, "the timer's words at the start")
    program.keys("Return")
    said(s, r"Started, 0:05 left, ends at \d\d:\d\d\.?", 5, "the start")
    other = start_accessible_window(s)
    try:
        said(s, r"Time is up, 0:0\d overtime\.?", 10, "the expiry")
        said(s, FRAME, 10, "the frame's name when the timer came to the front")
        said(s, timer_words(r"0:0\d overtime, running, ended at \d\d:\d\d"), 10,
             "the timer's words in the overtime")
        time.sleep(s.seconds(3))
        expired = [u for u in s.orca.since() if u.startswith("Time is up")]
        check(len(expired) == 1, f"the expiry was said {len(expired)} times: {s.orca.since()}")
    finally:
        stop(other)
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_about_box_spoken(s):
    """F1: Orca says the About box as a dialog with its name and text, then its OK button;
    closed with Enter, the focus is back on the timer and Orca says its words."""
    program = s.launch("90")
    said(s, timer_words(r".*"), 10, "the timer's words at the start")
    s.orca.mark()
    program.keys("F1")
    said(s, r"Ovenbell - About dialog Ovenbell countdown timer, by the Ovenbell team, 2026\.?",
         10, "the About box as a dialog with its text")
    said(s, r"OK push button\.?", 10, "the About box's button")
    s.orca.mark()
    about = s.desktop.find_window("Ovenbell - About")
    check(len(about) == 1, f"{len(about)} About windows")
    s.desktop.xdotool("key", "Return")
    wait_for(lambda: not s.desktop.find_window("Ovenbell - About"), s.seconds(10),
             "Enter did not close the About box")
    said(s, timer_words(r"1:30 left, stopped, would end at \d\d:\d\d"), 10,
         "the timer's words once the box closed")
    program.keys("Escape")
    program.expect_exit("Escape")


SCENARIOS = {
    "focus_speaks_the_words": scenario_focus_speaks_the_words,
    "start_and_stop_spoken": scenario_start_and_stop_spoken,
    "expiry_spoken_once": scenario_expiry_spoken_once,
    "expiry_spoken_from_behind": scenario_expiry_spoken_from_behind,
    "about_box_spoken": scenario_about_box_spoken,
}


def main():
    options, names = e2e.scenario_options(__doc__, "e2e-screen-reader", SCENARIOS)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="ovenbell-screen-reader-"))
    bus = AccessibilityBus()
    desktop = voice = orca = None
    try:
        bus.set_enabled(True)
        desktop = e2e.Desktop(None)
        voice = Voice(folder, options.out)
        orca = Orca(folder, desktop, options.out)
        # Orca's first words reached speech-dispatcher's module: speech goes the whole way.
        wait_for(lambda: "Screen reader on." in voice.spoken.read_text(), 10,
                 "speech-dispatcher did not hear Orca")
        passed, failed = e2e.run_scenarios(
            names, desktop,
            lambda name: (Scenario(name, options, desktop, orca), SCENARIOS[name]),
            failure_screens=options.out)
    finally:
        for part in (orca, voice, desktop):
            if part is not None:
                part.close()
        bus.close()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"Orca's log in {options.out}")
    print(f"screen reader: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
