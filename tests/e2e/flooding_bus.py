#!/usr/bin/python3
"""A hostile session bus for the end-to-end scenarios: it listens at a socket, greets each client
as a bus does (the authentication lines, then the answer to Hello), and from then on sends it
signals without end, as fast as the client reads them. A real bus daemon meters what one peer
sends another; this one does not, so a client that reads until its socket is empty never stops.

    tests/e2e/flooding_bus.py SOCKET_PATH

Prints "ready" once it listens and "greeted" for each client it floods; ends when its standard
input closes, or after 300 s.
"""

import os
import select
import socket
import struct
import sys
import threading
import time

GUID = "0123456789abcdef0123456789abcdef"


def pad(data, alignment):
    return data + b"\0" * (-len(data) % alignment)


def field(data, code, signature, value):
    """One header field, a struct (yv) aligned to 8, appended to `data`."""
    data = pad(data, 8) + bytes([code]) + bytes([len(signature)]) + signature.encode() + b"\0"
    if signature in ("s", "o"):
        encoded = value.encode()
        data = pad(data, 4) + struct.pack("<I", len(encoded)) + encoded + b"\0"
    elif signature == "g":
        data += bytes([len(value)]) + value.encode() + b"\0"
    elif signature == "u":
        data = pad(data, 4) + struct.pack("<I", value)
    return data


def message(kind, serial, fields, body=b""):
    """A little-endian D-Bus message of `kind` (2: method return, 4: signal)."""
    header_fields = b""
    for code, signature, value in fields:
        header_fields = field(header_fields, code, signature, value)
    start = struct.pack("<cBBBIII", b"l", kind, 1, 1, len(body), serial, len(header_fields))
    return pad(start + header_fields, 8) + body


def string_body(text):
    encoded = text.encode()
    return struct.pack("<I", len(encoded)) + encoded + b"\0"


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the client went away")
        data += chunk
    return data


def greet(connection):
    """The authentication lines, up to BEGIN; then the client's Hello, answered."""
    pending = b""
    while True:
        while b"\r\n" not in pending:
            chunk = connection.recv(4096)
            if not chunk:
                raise ConnectionError("the client went away")
            pending += chunk
        line, pending = pending.split(b"\r\n", 1)
        line = line.lstrip(b"\0")
        if line.startswith(b"AUTH") or line.startswith(b"DATA"):
            connection.sendall(f"OK {GUID}\r\n".encode())
        elif line.startswith(b"NEGOTIATE_UNIX_FD"):
            connection.sendall(b"AGREE_UNIX_FD\r\n")
        elif line.startswith(b"BEGIN"):
            break
        else:
            connection.sendall(b"ERROR\r\n")
    # The first message is Hello; its serial is what the answer refers to.
    while len(pending) < 16:
        pending += read_exactly(connection, 16 - len(pending))
    _, _, _, _, body_length, serial, fields_length = struct.unpack("<cBBBIII", pending[:16])
    total = 16 + fields_length + (-fields_length % 8) + body_length
    if len(pending) < total:
        pending += read_exactly(connection, total - len(pending))
    connection.sendall(message(2, 1, [(5, "u", serial), (6, "s", ":1.1"),
                                      (7, "s", "org.freedesktop.DBus"), (8, "g", "s")],
                               string_body(":1.1")))


def flood(connection):
    signal_ = message(4, 2, [(1, "o", "/flood"), (2, "s", "test.Flood"), (3, "s", "Flood"),
                             (7, "s", ":1.0")])
    block = signal_ * (65536 // len(signal_))
    try:
        greet(connection)
        print("greeted", flush=True)
        # Whatever the client sends from here on is read and dropped.
        connection.setblocking(True)
        while True:
            readable, writable, _ = select.select([connection], [connection], [], 1)
            if readable and not connection.recv(65536):
                return
            if writable:
                connection.send(block)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    path = sys.argv[1]
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    print("ready", flush=True)
    ends = time.monotonic() + 300

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=flood, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    while time.monotonic() < ends:
        readable, _, _ = select.select([sys.stdin], [], [], 1)
        if readable and not os.read(sys.stdin.fileno(), 1):
            break
    listener.close()
    os.unlink(path)


if __name__ == "__main__":
    main()
