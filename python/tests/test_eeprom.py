"""merivax.Eeprom on the simulated parts: whole-part and partial reads and writes, block-select bits,
verify, progress, and image files that keep a part's content from one run to the next."""
import pytest

import merivax


def pattern(count, seed=7):
    return bytes((seed + 37 * i) & 0xFF for i in range(count))


@pytest.mark.parametrize("part, size, page, start, count", [
    ("24C02", 256, 8, 0, 256), ("24C16", 2048, 16, 0, 2048),
    ("24C256", 32768, 32, 0x7F00, 256), ("24C1024", 131072, 32, 0xFF00, 512),  # the end; across 64 KiB
])
def test_write_then_read_back(open_sim, part, size, page, start, count):
    bus = open_sim([f"{part}@0x50"], speed_khz=400)
    e = merivax.Eeprom(bus, part.lower())
    assert (e.type, e.size, len(e), e.page_size, e.address) == (part, size, size, page, 0x50)
    data = pattern(count)
    e.write(start, data)
    assert bus.simulator.memory(0x50)[start:start + count] == data
    assert e.read(start, count) == data
    if count == size:
        assert e.read() == data


def test_block_select_bits_go_into_the_slave_address(open_sim):
    """A 24C04 keeps its second 256 bytes at 0x51: a write across the boundary goes to both addresses."""
    bus = open_sim(["24C04@0x50"])
    e = merivax.Eeprom(bus, "24C04")
    e.write(0xF8, pattern(20), verify=False)
    writes = [(a, w[0], len(w) - 1) for a, w, n, _ in bus.simulator.bus_log() if n == 0]
    assert writes == [(0x50, 0xF8, 8), (0x51, 0x00, 12)]
    assert e.read(0xF8, 20) == pattern(20)


def test_a_partial_read_takes_its_range(open_sim):
    bus = open_sim(["24C256@0x50"])
    bus.simulator.fill(0x50, pattern(32768))
    e = merivax.Eeprom(bus, "24C256")
    assert e.read(0x7FF0) == pattern(32768)[0x7FF0:]
    assert e.read(1000, 1300) == pattern(32768)[1000:2300]
    # Requests of 512 bytes at most.
    assert [n for _, _, n, _ in bus.simulator.bus_log()][-3:] == [512, 512, 276]


def test_verify_names_the_first_difference(open_sim):
    bus = open_sim(["24C16@0x50"])
    e = merivax.Eeprom(bus, "24C16")
    e.write(0x100, pattern(64))
    wrong = bytearray(pattern(64))
    wrong[10] ^= 0xFF
    wrong[20] ^= 0x01
    with pytest.raises(merivax.VerifyError) as raised:
        e.verify(0x100, wrong)
    error = raised.value
    assert isinstance(error, OSError) and error.kind == "verify_mismatch"
    assert (error.address, error.differing_bytes, error.expected, error.read) == (0x10A, 2, wrong[10], pattern(64)[10])
    assert error.slave == 0x51  # the block the address is in


def test_progress_counts_the_write_then_the_read_back(open_sim):
    bus = open_sim(["24C02@0x50"])
    seen = []
    merivax.Eeprom(bus, "24C02").write(0, pattern(64), progress=lambda done, total: seen.append((done, total)))
    assert seen[0] == (0, 128) and seen[-1] == (128, 128)
    assert [d for d, _ in seen] == sorted(d for d, _ in seen)
    assert (64, 128) in seen


def test_an_exception_in_the_progress_callback_ends_the_command(open_sim):
    bus = open_sim(["24C256@0x50"])

    def give_up(done, total):
        if done >= 2048:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        merivax.Eeprom(bus, "24C256").read(progress=give_up)
    # The callback raised after the fourth request; the fifth was not made.
    assert len(bus.simulator.bus_log()) == 4
    assert merivax.Eeprom(bus, "24C256").read(0, 4) == b"\xff" * 4


@pytest.mark.parametrize("call, error, words", [
    (lambda e: e.read(0, 0), ValueError, "at least 1"),
    (lambda e: e.read(250, 10), ValueError, "run past the end of the 24C02"),
    (lambda e: e.read(256), ValueError, "start 256"),
    (lambda e: e.write(0, b""), ValueError, "at least 1"),
    (lambda e: e.write(200, bytes(57)), ValueError, "run past the end"),
    (lambda e: e.write(0, "text"), TypeError, "not str"),
])
def test_bad_ranges_raise_before_the_bus(open_sim, call, error, words):
    bus = open_sim(["24C02@0x50"])
    with pytest.raises(error, match=words):
        call(merivax.Eeprom(bus, "24C02"))
    assert bus.simulator.bus_log() == []


@pytest.mark.parametrize("part, address, error", [("24C99", 0x50, ValueError), (256, 0x50, TypeError),
                                                  ("24C02", 0xA0, ValueError)])
def test_bad_parts_are_refused(open_sim, part, address, error):
    with pytest.raises(error):
        merivax.Eeprom(open_sim(["24C02@0x50"]), part, address)


def test_an_absent_part_fails_with_its_address(open_sim):
    bus = open_sim(["24C02@0x50"])
    with pytest.raises(OSError) as raised:
        merivax.Eeprom(bus, "24C02", address=0x57).read(0x40, 16)
    assert (raised.value.kind, raised.value.slave, raised.value.address) == ("not_acknowledged", 0x57, 0x40)


def test_the_image_file_keeps_the_part_from_one_bus_to_the_next(open_sim, tmp_path):
    image = tmp_path / "part.bin"
    bus = open_sim([f"24C32@0x50={image}"])
    merivax.Eeprom(bus, "24C32").write(0x0FF0, pattern(16))
    bus.close()
    assert image.read_bytes()[0x0FF0:0x1000] == pattern(16)
    again = open_sim([f"24C32@0x50={image}"])
    assert merivax.Eeprom(again, "24C32").read(0x0FF0, 16) == pattern(16)
