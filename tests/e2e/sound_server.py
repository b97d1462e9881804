#!/usr/bin/python3
"""End-to-end scenarios of the timer's tones through real sound servers: PipeWire (with its
PulseAudio service, pipewire-pulse, and its session manager, WirePlumber), as Debian's GNOME and
KDE desktops run it, and PulseAudio's own daemon, as its other desktops do. A server runs with a
private home, runtime folder and session bus, its one output a null sink whose sound is recorded; the timer finds it where a session's programs do, by the
runtime folder. What the recording holds must be the expiry's tones, each in full and in order.

    tests/e2e/sound_server.py --launch build/linux-debug/ovenbell

Needs what tests/e2e/e2e.py needs, and pipewire, pipewire-pulse, wireplumber, pw-cli, pw-record,
pulseaudio, pactl, parecord and dbus-daemon.
"""

import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import check, wait_for  # noqa: E402

SINK = "ovenbell-test-sink"
RATE = 48000
# The expiry's tones, in order: the alert's three (the middle one above hearing) and the
# message beep after them, in Hz and ms.
EXPIRY_TONES = [(220, 40), (20000, 20), (260, 40), (880, 120)]


class SoundServer:
    """A sound server on a session bus of its own, with a private home and runtime folder, its
    one output a null sink; `start_server` starts it there."""

    # The name a client of the server gives the recorder.
    RECORDER = None

    def __init__(self, out):
        self.folder = tempfile.TemporaryDirectory(prefix="ovenbell-sound-")
        home = pathlib.Path(self.folder.name)
        self.runtime = home / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.env = {"HOME": str(home / "home"), "XDG_CONFIG_HOME": str(home / "config"),
                    "XDG_STATE_HOME": str(home / "state"), "XDG_DATA_HOME": str(home / "data"),
                    "XDG_CACHE_HOME": str(home / "cache"), "XDG_RUNTIME_DIR": str(self.runtime),
                    "PATH": "/usr/bin:/bin"}
        self.processes = []
        self.log = open(out / f"{type(self).__name__}.log", "w")
        try:
            bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--print-address=1"], stdout=subprocess.PIPE)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
            self.start_server()
        except BaseException:
            self.close()
            raise

    def start(self, command, stdout=None):
        check(shutil.which(command[0]), f"{command[0]} is not installed")
        process = subprocess.Popen(command, env=self.env, stdout=stdout or self.log,
                                   stderr=self.log)
        self.processes.append(process)
        return process

    def tool(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def clients(self):
        """The names of the programs connected to the server."""
        return [line.split('"')[1] for line in self.tool(self.CLIENTS).splitlines()
                if "application.name" in line]

    def record(self, path):
        """Records what the sink plays, until `stop_recording`."""
        self.recorder = self.start(self.recorder_command(path))
        wait_for(lambda: self.RECORDER in self.clients(), 10, "the recording did not start")

    def stop_recording(self):
        self.recorder.send_signal(signal.SIGINT)
        self.recorder.wait(10)

    def close(self):
        e2e.end_processes(self.processes)
        self.log.close()
        self.folder.cleanup()


class PipeWire(SoundServer):
    """PipeWire with its PulseAudio service and its session manager, as Debian's GNOME and KDE
    desktops run it."""

    CLIENTS = ["pw-cli", "ls", "Client"]
    # pw-record is pw-cat by another name.
    RECORDER = "pw-cat"

    def start_server(self):
        self.start(["pipewire"])
        wait_for((self.runtime / "pipewire-0").exists, 10, "pipewire did not start")
        self.start(["wireplumber"])
        self.start(["pipewire-pulse"])
        wait_for((self.runtime / "pulse/native").exists, 10, "pipewire-pulse did not start")
        self.tool(["pw-cli", "create-node", "adapter",
                   "{ factory.name=support.null-audio-sink node.name=" + SINK
                   + " media.class=Audio/Sink object.linger=true audio.position=[MONO]"
                   f" audio.rate={RATE} }}"])
        wait_for(lambda: SINK in self.tool(["pw-cli", "ls", "Node"]), 10,
                 "the null sink did not appear")

    def recorder_command(self, path):
        return ["pw-record", "-P", "{ stream.capture.sink=true }", "--target", SINK, "--rate",
                str(RATE), "--channels", "1", "--format", "s16", str(path)]


class PulseAudio(SoundServer):
    """PulseAudio's own daemon, as Debian's other desktops (Xfce, MATE) run it."""

    CLIENTS = ["pactl", "list", "clients"]
    RECORDER = "parecord"

    def start_server(self):
        self.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--log-target=stderr", "-L",
                    f"module-null-sink sink_name={SINK} rate={RATE} channels=1", "-L",
                    "module-native-protocol-unix"])
        wait_for((self.runtime / "pulse/native").exists, 10, "pulseaudio did not start")
        wait_for(lambda: SINK in self.tool(["pactl", "list", "short", "sinks"]), 10,
                 "the null sink did not appear")

    def recorder_command(self, path):
        # Small fragments: what it holds back is lost when it is stopped.
        return ["parecord", "-d", f"{SINK}.monitor", f"--rate={RATE}", "--channels=1",
                "--latency-msec=20", "--format=s16le", "--file-format=wav", str(path)]


def tones_heard(path):
    """The tones in a recording, in order: (Hz, ms) each, from the sound between silences split
    where its pitch changes."""
    with wave.open(str(path)) as recording:
        check(recording.getframerate() == RATE and recording.getsampwidth() == 2,
              "the recording is not 16-bit at the sink's rate")
        frames = recording.readframes(recording.getnframes())
    samples = [int.from_bytes(frames[i:i + 2], "little", signed=True)
               for i in range(0, len(frames), 2)]
    ms = RATE // 1000

    def crossings(part):
        return sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))

    # Each millisecond: silent, or the kind of pitch it holds, by the sign changes in the four
    # milliseconds around it (a 20 kHz tone makes 160, an 880 Hz one 7, the low tones 2).
    kinds = []
    for start in range(0, len(samples) - ms, ms):
        if max(abs(v) for v in samples[start:start + ms]) < 500:
            kinds.append(None)
            continue
        changes = crossings(samples[max(0, start - 2 * ms):start + 2 * ms])
        kinds.append("high" if changes > 60 else "middle" if changes >= 4 else "low")
    # Runs of one kind; a run of under 3 ms between sounds is where a window straddles two
    # tones, and goes to the run before it. A silence, however short, splits a tone.
    runs = []
    for i, kind in enumerate(kinds):
        if runs and kind == runs[-1][0]:
            runs[-1][2] = i + 1
        elif (runs and kind is not None and runs[-1][0] is not None
              and runs[-1][2] - runs[-1][1] < 3 and len(runs) > 1 and runs[-2][0] is not None):
            straddling = runs.pop()
            runs[-1][2] = straddling[2]
            if kind == runs[-1][0]:
                runs[-1][2] = i + 1
            else:
                runs.append([kind, i, i + 1])
        else:
            runs.append([kind, i, i + 1])
    tones = []
    for kind, start, end in runs:
        if kind is not None:
            # The pitch from the sign changes away from the run's ends, between the first and
            # the last of them: half a period each.
            part = samples[(start + 2) * ms:(end - 2) * ms]
            changes = [i for i, (a, b) in enumerate(zip(part, part[1:])) if (a < 0) != (b < 0)]
            hz = (len(changes) - 1) / 2 / ((changes[-1] - changes[0]) / RATE) if len(
                changes) > 2 else 0
            tones.append((round(hz), end - start))
    return tones


def check_tones(heard, wanted):
    check(len(heard) == len(wanted), f"heard {len(heard)} tones, not {len(wanted)}: {heard}")
    for (hz, ms), (want_hz, want_ms) in zip(heard, wanted):
        # A pitch split where it changes may lose or gain a few milliseconds at each end.
        check(abs(hz - want_hz) <= want_hz * 0.02 and abs(ms - want_ms) <= 4,
              f"heard {heard}, not {wanted} (Hz, ms)")


class SoundDesktop(e2e.Desktop):
    """The display, whose programs find the sound server by the session's runtime folder, and
    share its home, where a client of the server keeps the key it shares with the server."""

    server = None

    def env(self):
        env = super().env()
        if not self.server:
            return env
        return dict(env, **{name: self.server.env[name] for name in (
            "XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME")})


def players(program):
    """The tone players the program has running."""
    found = subprocess.run(["pgrep", "-P", str(program.process.pid), "ovenbell-tones"],
                           capture_output=True, text=True).stdout
    return found.split()


def expiry_tones(kind):
    """At expiry the alert's three tones and the message beep reach the sound server `kind`,
    each in full and in order, one after another; then the player ends and leaves the server."""
    def scenario(s):
        server = s.desktop.server = kind(s.options.out)
        try:
            recording = s.options.out / f"{s.name}.wav"
            server.record(recording)
            program = s.launch("1")
            program.keys("space")
            # The screen is read over and over while the tones play, which keeps the X server
            # and the processor busy, as a desktop at work does: a player that keeps too little
            # ahead of the sound server then loses pieces of its tones.
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                program.face()
            server.stop_recording()
            check(e2e.is_flash_face(program.face()) or e2e.is_red_text_face(program.face()),
                  "the countdown did not reach its end")
            wait_for(lambda: not players(program), s.seconds(5), "the tone player did not end")
            check("ovenbell-tones" not in server.clients(), "the ended player stays on the server")
            check_tones(tones_heard(recording), EXPIRY_TONES)
            program.keys("Escape")
            program.expect_exit("Escape")
        finally:
            s.cleanup()
            s.desktop.server = None
            server.close()
    return scenario


SCENARIOS = {"pipewire_expiry_tones": expiry_tones(PipeWire),
             "pulseaudio_expiry_tones": expiry_tones(PulseAudio)}


if __name__ == "__main__":
    sys.exit(e2e.main_on_one_desktop(__doc__, "e2e-sound-server", SCENARIOS, "sound server",
                                     SoundDesktop))
