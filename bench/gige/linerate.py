#!/usr/bin/env python3
# The GigE Vision benchmark's driver, row by row beside the fake GigE Vision camera: 512 x 512 Mono8
# at 1400 and 9000-byte packets and at the SDK's own size, at several frame rates, 3 s each. Each
# row is received three ways one after the other, so that all three meet the machine in the same
# state:
#   native         here, without Wine: what the fake sends, the line rate;
#   Winsock alone  by a Windows program that only counts datagrams (--winsock COMMAND, the
#                  gige_winsockrate.exe under Wine): it prints the port it listens on, then one
#                  line per burst of datagrams;
#   SDK            by the camera SDK's GVSP receiver (--sdk COMMAND, gige_bench.exe under Wine,
#                  given PACKET RATE SECONDS and printing one line of figures).
# For each: frames a second of which every packet arrived, the share of frames with packets
# missing, datagrams a second (where counted) and the SDK's processor time per frame. The camera's
# registers are found in its own description. Traffic goes to 127.0.0.1 only.
# Packet size 0 is the SDK's own choice (the largest that arrives whole): the SDK then goes first,
# and the other two receive at the size it left in the camera, which the output names.
# --rows PACKET:RATE,... measures those rows only.
# usage: linerate.py [--winsock COMMAND] [--sdk COMMAND] [--rows PACKET:RATE,...]
import io
import socket
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

HOST = "127.0.0.1"
FIRST_URL, HEARTBEAT_TIMEOUT, CCP = 0x0200, 0x0938, 0x0A00
SCP0, SCPS0, SCDA0 = 0x0D00, 0x0D04, 0x0D18


class Gvcp:
    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.settimeout(0.5)
        self.port = port
        self.id = 0

    def transact(self, command, payload, answer):
        self.id = self.id % 65535 + 1
        datagram = struct.pack(">BBHHH", 0x42, 1, command, len(payload), self.id) + payload
        for _ in range(6):  # patient: the fake answers late on a loaded machine
            self.sock.sendto(datagram, (HOST, self.port))
            try:
                while True:
                    reply = self.sock.recv(2048)
                    status, ack, length, ack_id = struct.unpack(">HHHH", reply[:8])
                    if ack_id == self.id and ack == answer:
                        if status:
                            raise RuntimeError("GVCP status 0x%04x" % status)
                        return reply[8:8 + length]
            except socket.timeout:
                pass
        raise RuntimeError("the camera does not answer on %s:%d" % (HOST, self.port))

    def read(self, address):
        return struct.unpack(">I", self.transact(0x80, struct.pack(">I", address), 0x81))[0]

    def write(self, address, value):
        self.transact(0x82, struct.pack(">II", address, value), 0x83)

    def memory(self, address, length):
        data = b""
        while len(data) < length:
            count = min(512, length - len(data))
            data += self.transact(0x84, struct.pack(">IHH", address + len(data), 0, count), 0x85)[4:]
        return data


def description(gvcp):
    url = gvcp.memory(FIRST_URL, 512).split(b"\0")[0].decode()
    if not url.lower().startswith("local:"):
        raise RuntimeError("the camera's description is not in its memory: " + url)
    name, address, length = url[6:].split(";")[:3]
    data = gvcp.memory(int(address, 16), int(length, 16))
    if name.lower().endswith(".zip"):
        archive = zipfile.ZipFile(io.BytesIO(data))
        data = archive.read(archive.namelist()[0])
    root = ET.fromstring(data)
    return {node.get("Name"): node for node in root.iter() if node.get("Name")}


def register_of(nodes, name):
    """The address of the register a feature ends in, following pValue."""
    node = nodes[name]
    while node.find("{*}Address") is None:
        node = nodes[node.find("{*}pValue").text.strip()]
    return int(node.find("{*}Address").text, 0)


def start(gvcp, nodes, port, packet_size, rate):
    """Starts the camera streaming to 127.0.0.1:port; gives the payload packets of a frame."""
    gvcp.write(register_of(nodes, "AcquisitionFramePeriod"), int(1e6 / rate))
    gvcp.write(SCPS0, packet_size)
    payload = (gvcp.read(SCPS0) & 0xFFFF) - 20 - 8 - 8
    width, height = (gvcp.read(register_of(nodes, n)) for n in ("Width", "Height"))
    gvcp.write(SCDA0, struct.unpack(">I", socket.inet_aton(HOST))[0])
    gvcp.write(SCP0, port)
    gvcp.write(register_of(nodes, "AcquisitionCommandRegister"), 1)
    return -(-width * height // payload)


def stop(gvcp, nodes):
    gvcp.write(register_of(nodes, "AcquisitionCommandRegister"), 0)
    gvcp.write(SCP0, 0)


def measure(gvcp, nodes, packet_size, rate, seconds):
    """Receives here; gives whole frames a second, incomplete frames, whole frames, datagrams a second."""
    stream = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    stream.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32 << 20)
    stream.bind((HOST, 0))
    stream.settimeout(0.05)
    packets = start(gvcp, nodes, stream.getsockname()[1], packet_size, rate)

    buffer = bytearray(65536)
    blocks = {}  # block id: payload packets received since its leader
    whole = incomplete = datagrams = 0
    begin = None
    heartbeat = time.monotonic()
    while begin is None or time.monotonic() - begin < seconds:
        try:
            size = stream.recv_into(buffer)
        except socket.timeout:
            size = 0
        now = time.monotonic()
        if now - heartbeat > 0.5:
            gvcp.read(CCP)
            heartbeat = now
        if size < 8:
            continue
        block, kind = struct.unpack(">HB", buffer[2:5])
        kind &= 0x0F
        if kind == 1:  # leader
            if begin is None:
                begin = now  # the first frame starts the clock, as in gige_bench
            blocks[block] = 0
        if begin is None or block not in blocks:
            continue
        datagrams += 1
        if kind == 3:
            blocks[block] += 1
        elif kind == 2:
            if blocks.pop(block) == packets:
                whole += 1
            else:
                incomplete += 1
    elapsed = time.monotonic() - begin
    incomplete += max(0, len(blocks) - 1)  # trailers lost; the last block may still be on its way
    stop(gvcp, nodes)
    stream.close()
    return whole / elapsed, incomplete, whole, datagrams / elapsed


def measure_beside(receiver, gvcp, nodes, packet_size, rate, seconds):
    """Streams to the Windows receiver for the time and reads back what it counted."""
    start(gvcp, nodes, receiver.port, packet_size, rate)
    begin = time.monotonic()
    while time.monotonic() - begin < seconds:
        time.sleep(0.5)
        gvcp.read(CCP)
    stop(gvcp, nodes)
    whole, incomplete, datagrams, elapsed = receiver.stdout.readline().split()
    elapsed = max(float(elapsed), 1e-3)
    return int(whole) / elapsed, int(incomplete), int(whole), int(datagrams) / elapsed


def take_control(gvcp):
    try:
        gvcp.write(CCP, 2)
    except RuntimeError:
        sys.exit("linerate.py: the camera does not give control: another program holds it (another fake "
                 "camera on 127.0.0.1?)")


def measure_sdk(command, packet_size, rate, seconds):
    """Runs the SDK's benchmark for one row: whole frames a second, incomplete share, CPU ms a frame."""
    run = subprocess.run(command.split() + [str(packet_size), str(rate), str(seconds)], stdout=subprocess.PIPE,
                         text=True)
    if run.returncode != 0:  # it said why on its error stream
        sys.exit("linerate.py: the SDK's row %d:%g did not run" % (packet_size, rate))
    return [float(word) for word in run.stdout.split("\n")[-2].split()]


def row(packet_size, rate, receiver, fps, incomplete, whole, per_second):
    frames = whole + incomplete
    print("%8d %8d  %-14s %10.1f %11.1f%% %12.0f" % (packet_size, rate, receiver, fps,
                                                    100.0 * incomplete / frames if frames else 0.0, per_second))


def main():
    options = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    winsock = None
    if "--winsock" in options:
        winsock = subprocess.Popen(options["--winsock"].split(), stdout=subprocess.PIPE, text=True)
        winsock.port = int(winsock.stdout.readline().split()[1])
    seconds = 3.0
    print("GVSP from the fake camera on 127.0.0.1, 512 x 512 Mono8, %g s a row" % seconds)
    print("%8s %8s  %-14s %10s %12s %12s %13s" % ("packet", "asked", "received by", "whole fps", "incomplete",
                                                  "datagrams/s", "CPU ms/frame"))
    gvcp = Gvcp(3956)
    nodes = description(gvcp)
    rows = [(packet_size, rate) for packet_size in (1400, 9000, 0) for rate in (50, 100, 200, 400)]
    if "--rows" in options:
        rows = [tuple(int(n) for n in r.split(":")) for r in options["--rows"].split(",")]
    if any(packet_size == 0 for packet_size, _ in rows) and "--sdk" not in options:
        sys.exit("linerate.py: packet size 0 is the SDK's choice and needs --sdk")
    try:
        for asked_size, rate in rows:
            sdk = None
            packet_size = asked_size
            if asked_size == 0:
                sdk = measure_sdk(options["--sdk"], 0, rate, seconds)
                packet_size = gvcp.read(SCPS0) & 0xFFFF
                print("%8d %8d  the SDK chose packets of %d bytes" % (0, rate, packet_size))
            take_control(gvcp)  # given back before the SDK takes it
            row(packet_size, rate, "native", *measure(gvcp, nodes, packet_size, rate, seconds))
            if winsock:
                row(packet_size, rate, "Winsock alone",
                    *measure_beside(winsock, gvcp, nodes, packet_size, rate, seconds))
            gvcp.write(CCP, 0)
            if "--sdk" in options:
                fps, incomplete, cpu = sdk or measure_sdk(options["--sdk"], packet_size, rate, seconds)
                print("%8d %8d  %-14s %10.1f %11.1f%% %12s %13.3f" % (packet_size, rate,
                                                                      "SDK, its size" if asked_size == 0 else "SDK",
                                                                      fps, incomplete, "", cpu))
    finally:
        if winsock:
            winsock.terminate()
            winsock.wait()


if __name__ == "__main__":
    main()
