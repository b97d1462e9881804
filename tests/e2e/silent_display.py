#!/usr/bin/python3
"""An X display that accepts connections and never answers them, as a hung server or a stale
forwarded display does. Listens on the loopback TCP port of a free display number, prints that
number, and holds every connection open until it is ended."""

import socket
import sys

listener = None
for number in range(4000, 4100):
    candidate = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        candidate.bind(("127.0.0.1", 6000 + number))
    except OSError:
        candidate.close()
        continue
    listener = candidate
    break
if listener is None:
    sys.exit("no free display number")
listener.listen(8)
print(number, flush=True)
held = []
while True:
    connection, _ = listener.accept()
    held.append(connection)
