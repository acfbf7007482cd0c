"""What the smbus2 calls put on the wires of the simulated bus, judged by sigrok-cli's I2C decoder from the
bus's trace: start, address and direction, each byte, repeated start, stop."""
import shutil
import subprocess

import pytest

import merivax

SIGROK = shutil.which("sigrok-cli")
pytestmark = pytest.mark.skipif(SIGROK is None, reason="sigrok-cli is not installed (scripts/setup installs it)")

WORDS = {"Start": "S", "Start repeat": "Sr", "Stop": "P"}


def decoded(trace):
    """The decoder's annotations in short: S, Sr, P, W48 / R48 for an address, and the data bytes."""
    run = subprocess.run([SIGROK, "-I", "vcd", "-i", str(trace), "-P", "i2c:scl=SCL:sda=SDA", "-A",
                          "i2c=start:repeat-start:stop:address-read:address-write:data-read:data-write"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0 and not run.stderr.strip(), run.stderr
    words = []
    for line in run.stdout.splitlines():
        text = line.split(": ", 1)[1]
        if text in WORDS:
            words.append(WORDS[text])
        elif text.startswith("Address write: "):
            words.append("W" + text.split(": ")[1])
        elif text.startswith("Address read: "):
            words.append("R" + text.split(": ")[1])
        elif ": " in text:  # "Data write: 10", "Data read: 85"
            words.append(text.split(": ")[1])
    return " ".join(words)


@pytest.mark.parametrize("call, expected", [
    (lambda b: b.write_byte_data(0x48, 0x10, 0xAB), "S W48 10 AB P"),
    (lambda b: b.write_word_data(0x48, 0x21, 0xBEEF), "S W48 21 EF BE P"),
    (lambda b: b.read_byte_data(0x48, 0x05), "S W48 05 Sr R48 85 P"),
    (lambda b: b.read_word_data(0x48, 0x05), "S W48 05 Sr R48 85 86 P"),
    (lambda b: b.read_byte(0x48), "S R48 80 P"),
    (lambda b: b.write_i2c_block_data(0x48, 0x30, [1, 2, 3]), "S W48 30 01 02 03 P"),
    (lambda b: b.i2c_rdwr(merivax.i2c_msg.write(0x48, [0x7E]), merivax.i2c_msg.read(0x48, 3)),
     "S W48 7E Sr R48 FE FF 00 P"),
], ids=["write_byte_data", "write_word_data", "read_byte_data", "read_word_data", "read_byte",
        "write_i2c_block_data", "i2c_rdwr"])
def test_the_wires_carry_the_calls_bytes(open_sim, tmp_path, call, expected):
    trace = tmp_path / "bus.vcd"
    bus = open_sim(["REG@0x48"], trace=trace, speed_khz=400)
    bus.simulator.fill(0x48, bytes((r + 0x80) & 0xFF for r in range(256)))
    call(bus)
    bus.close()  # ends the trace
    assert decoded(trace) == expected
