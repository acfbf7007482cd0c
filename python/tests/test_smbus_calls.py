"""smbus2's calls against the simulated register device and EEPROM: what each one put on the bus, what it
returned, and what the slave holds afterwards."""
import pytest

import merivax
from conftest import EEPROM, REG

# The register device starts with register r holding (r + 0x80) & 0xFF.
def reg_value(r):
    return (r + 0x80) & 0xFF


# (call, arguments, what the bus saw as (address, bytes written, bytes read), result, (slave, offset, bytes held))
CALLS = [
    ("read_byte", (REG,), [(REG, b"", 1)], reg_value(0), None),
    ("write_byte", (REG, 0x10), [(REG, b"\x10", 0)], None, None),
    ("read_byte_data", (REG, 0x21), [(REG, b"\x21", 1)], reg_value(0x21), None),
    ("write_byte_data", (REG, 0x21, 0x5A), [(REG, b"\x21\x5a", 0)], None, (REG, 0x21, b"\x5a")),
    ("read_word_data", (REG, 0x30), [(REG, b"\x30", 2)], reg_value(0x30) | reg_value(0x31) << 8, None),
    ("write_word_data", (REG, 0x30, 0xBEEF), [(REG, b"\x30\xef\xbe", 0)], None, (REG, 0x30, b"\xef\xbe")),
    ("read_i2c_block_data", (REG, 0xFE, 4), [(REG, b"\xfe", 4)],
     [reg_value(0xFE), reg_value(0xFF), reg_value(0), reg_value(1)], None),
    ("write_i2c_block_data", (REG, 0x40, [1, 2, 3]), [(REG, b"\x40\x01\x02\x03", 0)], None, (REG, 0x40, b"\x01\x02\x03")),
    ("write_block_data", (REG, 0x50, b"\xaa\xbb"), [(REG, b"\x50\x02\xaa\xbb", 0)], None, (REG, 0x50, b"\x02\xaa\xbb")),
    ("process_call", (REG, 0x60, 0x1234), [(REG, b"\x60\x34\x12", 2)], reg_value(0x62) | reg_value(0x63) << 8,
     (REG, 0x60, b"\x34\x12")),
    ("write_quick", (REG,), [(REG, b"", 1)], None, None),
    ("write_i2c_block_data", (EEPROM, 0x08, list(range(8))), [(EEPROM, b"\x08" + bytes(range(8)), 0)], None,
     (EEPROM, 0x08, bytes(range(8)))),
    ("read_i2c_block_data", (EEPROM, 0x00, 32), [(EEPROM, b"\x00", 32)], [0xFF] * 32, None),
    ("write_byte_data", (EEPROM, 0xFF, 0x42), [(EEPROM, b"\xff\x42", 0)], None, (EEPROM, 0xFF, b"\x42")),
]


@pytest.mark.parametrize("call, args, on_bus, result, held", CALLS,
                         ids=[f"{c[0]}@{c[1][0]:#x}" for c in CALLS])
def test_call_puts_its_bytes_on_the_bus(bus, call, args, on_bus, result, held):
    returned = getattr(bus, call)(*args)
    assert [(a, w, n) for a, w, n, _ in bus.simulator.bus_log()] == on_bus
    assert returned == result
    if held:
        slave, offset, data = held
        assert bus.simulator.memory(slave)[offset:offset + len(data)] == data


def test_block_reads_take_the_count_byte_from_the_slave(bus):
    bus.simulator.fill(REG, bytes([3, 7, 8, 9, 0xEE]), offset=0x70)
    assert bus.read_block_data(REG, 0x70) == [7, 8, 9]
    bus.simulator.fill(REG, bytes([2, 0xA1, 0xA2]), offset=0x93)
    assert bus.block_process_call(REG, 0x90, [0x11, 0x22]) == [0xA1, 0xA2]
    # Each is one request: the register (and the block sent), then the count byte and up to 32 bytes.
    assert [(w, n) for _, w, n, _ in bus.simulator.bus_log()] == [(b"\x70", 33), (b"\x90\x02\x11\x22", 33)]


def test_a_block_count_beyond_32_is_a_protocol_error(bus):
    bus.simulator.fill(REG, bytes([40]), offset=0x70)
    with pytest.raises(OSError) as raised:
        bus.read_block_data(REG, 0x70)
    assert raised.value.errno == 71  # EPROTO
    assert raised.value.kind == "bad_block_length"


@pytest.mark.parametrize("timing", ["fast", "original"])
def test_both_timings_give_the_same_bytes(open_sim, timing):
    b = open_sim([f"REG@{REG:#x}"], timing=timing)
    b.write_i2c_block_data(REG, 0x00, [9, 8, 7])
    assert b.read_i2c_block_data(REG, 0x00, 3) == [9, 8, 7]
    assert b.timing == timing


@pytest.mark.parametrize("messages, on_bus, read_back", [
    (lambda m: [m.write(REG, [0x21, 0x99])], [(REG, b"\x21\x99", 0)], None),
    (lambda m: [m.read(REG, 3)], [(REG, b"", 3)], [reg_value(0), reg_value(1), reg_value(2)]),
    (lambda m: [m.write(REG, [0x10]), m.read(REG, 2)], [(REG, b"\x10", 2)], [reg_value(0x10), reg_value(0x11)]),
    (lambda m: [m.write(EEPROM, bytes(range(0x20, 0x30)))], [(EEPROM, bytes(range(0x20, 0x30)), 0)], None),
    (lambda m: [m.write(REG, [0x00]), m.read(REG, 512)], [(REG, b"\x00", 512)],
     [reg_value(i % 256) for i in range(512)]),
], ids=["write", "read", "write-then-read", "eeprom-write", "read-512"])
@pytest.mark.parametrize("library", ["merivax", "smbus2"])
def test_i2c_rdwr_takes_merivax_and_smbus2_messages(bus, library, messages, on_bus, read_back):
    if library == "smbus2":
        smbus2 = pytest.importorskip("smbus2", reason="python3-smbus2 is not installed (scripts/setup installs it)")
        msgs = messages(smbus2.i2c_msg)
    else:
        msgs = messages(merivax.i2c_msg)
    bus.i2c_rdwr(*msgs)
    assert [(a, w, n) for a, w, n, _ in bus.simulator.bus_log()] == on_bus
    if read_back is not None:
        assert list(msgs[-1]) == read_back
        assert bytes(msgs[-1]) == bytes(read_back)


@pytest.mark.parametrize("messages, complaint", [
    (lambda m: [m.read(REG, 1), m.write(REG, [1])], "cannot be done"),
    (lambda m: [m.write(REG, [1]), m.read(EEPROM, 1)], "cannot be done"),
    (lambda m: [m.write(REG, list(range(17))), m.read(REG, 1)], "cannot be done"),
    (lambda m: [m.write(REG, list(range(62)))], "cannot be done"),
    (lambda m: [m.read(REG, 513)], "cannot be done"),
    (lambda m: [m.write(REG, [])], "cannot be done"),
    (lambda m: [m.write(REG, [1]), m.write(REG, [2])], "cannot be done"),
    (lambda m: [], "cannot be done"),
], ids=["read-then-write", "two-addresses", "17-byte-target", "62-byte-write", "513-byte-read", "empty-write",
        "two-writes", "nothing"])
def test_i2c_rdwr_refuses_what_the_bridge_cannot_do_in_one_request(bus, messages, complaint):
    with pytest.raises(ValueError, match=complaint):
        bus.i2c_rdwr(*messages(merivax.i2c_msg))
    assert bus.simulator.bus_log() == []
