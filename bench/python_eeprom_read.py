#!/usr/bin/env python3
"""The Python module's overhead: a whole 24C256 read through merivax.Eeprom against the same read by
merivax-cli, in the same run, both on the simulated adapter with 1 ms USB frames.

    PYTHONPATH=build/python python3 bench/python_eeprom_read.py build/cli/merivax-cli [speed_khz ...]

Simulated time is what the read takes with a real adapter's USB frames (the simulator accounts its frame
waits instead of sleeping them); merivax-cli reports its own on that clock, and the module's is taken with
merivax.Simulator.now() around the call. Wall time for the command line includes its start and end; for
the module, the bus's open is timed apart."""
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

import merivax

PART, SIZE, REPEATS = "24C256", 32768, 5


def module_read(image, speed):
    opened = time.perf_counter()
    with merivax.SMBus(sim=[f"{PART}@0x50={image}"], speed_khz=speed) as bus:
        ready = time.perf_counter()
        sim_start, wall_start = merivax.Simulator.now(), time.perf_counter()
        data = merivax.Eeprom(bus, PART).read()
        sim_s, wall_s = merivax.Simulator.now() - sim_start, time.perf_counter() - wall_start
    assert data == image.read_bytes()
    return sim_s, wall_s, ready - opened


def cli_read(cli, image, out, speed):
    started = time.perf_counter()
    run = subprocess.run([cli, "--sim", "--sim-device", f"{PART}@0x50={image}", "--speed", str(speed),
                          "eeprom", "read", "--type", PART, "-o", str(out)], capture_output=True, text=True, check=True)
    wall_s = time.perf_counter() - started
    sim_s = float(re.search(r" in ([0-9.]+) s", run.stderr).group(1))
    assert out.read_bytes() == image.read_bytes()
    return sim_s, wall_s


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/cli/merivax-cli"
    speeds = [int(s) for s in sys.argv[2:]] or [100, 400]
    with tempfile.TemporaryDirectory() as folder:
        image = pathlib.Path(folder) / "part.bin"
        image.write_bytes(bytes((7 + 37 * i) & 0xFF for i in range(SIZE)))
        out = pathlib.Path(folder) / "out.bin"
        print(f"{PART} read of {SIZE} bytes, median of {REPEATS} runs each, interleaved")
        print(f"{'kHz':>4} {'module sim s':>13} {'cli sim s':>10} {'overhead':>9} {'module wall s':>14} "
              f"{'cli wall s':>11} {'module open s':>14}")
        for speed in speeds:
            ours, theirs = [], []
            for _ in range(REPEATS):
                ours.append(module_read(image, speed))
                theirs.append(cli_read(cli, image, out, speed))
            m_sim = statistics.median(r[0] for r in ours)
            c_sim = statistics.median(r[0] for r in theirs)
            print(f"{speed:>4} {m_sim:>13.3f} {c_sim:>10.3f} {100 * (m_sim - c_sim) / c_sim:>8.1f}% "
                  f"{statistics.median(r[1] for r in ours):>14.3f} {statistics.median(r[1] for r in theirs):>11.3f} "
                  f"{statistics.median(r[2] for r in ours):>14.4f}")


if __name__ == "__main__":
    main()
