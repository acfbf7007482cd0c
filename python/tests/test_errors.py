"""Failures as smbus2 users catch them: OSError with the errno Linux's i2c-dev gives for the same failure,
the failure's kind and the bridge's status bytes as attributes; bad arguments raise ValueError or
TypeError before anything reaches the bus."""
import errno

import pytest

import merivax
from conftest import EEPROM, REG


def absent(bus):
    bus.read_byte(0x33)


def stops_acknowledging(bus):
    bus.simulator.set_acknowledging(REG, False)
    bus.write_byte_data(REG, 0x10, 1)


def stalls(bus):
    bus.simulator.stall_transfers()
    bus.read_byte_data(REG, 0x10)


def unplugged(bus):
    bus.simulator.unplug()
    bus.read_byte(REG)


def unplugged_during_the_transfer(bus):
    bus.simulator.unplug_during_next_transfer()
    bus.write_i2c_block_data(REG, 0, [1, 2, 3])


def bridge_error(status1):
    def fails(bus):
        bus.simulator.force_transfer_error(status1)
        bus.write_byte_data(REG, 0x10, 1)
    return fails


def closed(bus):
    bus.close()
    bus.read_byte(REG)


# (what fails, errno, kind, status0, status1, slave)
FAILURES = [
    (absent, errno.EREMOTEIO, "not_acknowledged", 1, 1, 0x33),
    (stops_acknowledging, errno.EREMOTEIO, "not_acknowledged", 1, 1, REG),
    # Given up by the engine, or by the library's one-second bound on data that does not come (the fast
    # timing asks for a read's data at once).
    (stalls, errno.ETIMEDOUT, ("timed_out", "library_refused"), None, None, REG),
    (unplugged, errno.ENODEV, "unplugged", None, None, REG),
    (unplugged_during_the_transfer, errno.ENODEV, "unplugged", None, None, REG),
    (bridge_error(0), errno.EREMOTEIO, "not_acknowledged", 3, 0, REG),
    (bridge_error(1), errno.EBUSY, "bus_not_free", 3, 1, REG),
    (bridge_error(2), errno.EAGAIN, "arbitration_lost", 3, 2, REG),
    (bridge_error(4), errno.EIO, "write_incomplete", 3, 4, REG),
    (closed, errno.EBADF, "not_open", None, None, None),
]


@pytest.mark.parametrize("fails, code, kind, status0, status1, slave", FAILURES, ids=[f[0].__name__ + (
    f"_{f[4]}" if f[0].__name__ == "fails" else "") for f in FAILURES])
@pytest.mark.parametrize("timing", ["fast", "original"])
def test_failure_raises_oserror_with_smbus2s_errno(open_sim, timing, fails, code, kind, status0, status1, slave):
    bus = open_sim([f"REG@{REG:#x}"], timing=timing)
    bus.read_timeout_ms = bus.write_timeout_ms = 20  # a stalled transfer is given up soon after
    with pytest.raises(OSError) as raised:
        fails(bus)
    error = raised.value
    assert isinstance(error, merivax.BusError)
    assert error.errno == code, str(error)
    assert error.kind in (kind if isinstance(kind, tuple) else (kind,)), str(error)
    if status0 is not None:
        assert (error.status0, error.status1) == (status0, status1)
    assert error.slave == slave
    assert error.strerror == str(error).split("] ", 1)[1]
    # Python's own subclass for the errno catches it too, as it catches smbus2's OSError.
    assert isinstance(error, TimeoutError) == (code == errno.ETIMEDOUT)
    assert isinstance(error, BlockingIOError) == (code == errno.EAGAIN)


def test_the_library_status_of_an_unplugged_adapter_is_kept(bus):
    bus.simulator.unplug()
    with pytest.raises(merivax.BusError) as raised:
        bus.read_byte_data(REG, 0x07)
    assert raised.value.library_status == 0x14  # device I/O failed
    assert raised.value.address == 0x07


def test_an_adapter_that_is_not_there_is_file_not_found_as_a_missing_bus_node_is():
    with pytest.raises(FileNotFoundError):
        merivax.SMBus(1, sim=[])
    with pytest.raises(FileNotFoundError):
        merivax.SMBus(serial="NO-SUCH-SERIAL", sim=[])


def test_the_bus_goes_on_after_a_failure(bus):
    with pytest.raises(OSError):
        bus.read_byte(0x33)
    bus.write_byte_data(REG, 0x01, 0x77)
    assert bus.read_byte_data(REG, 0x01) == 0x77


@pytest.mark.parametrize("call, args, error, words", [
    ("read_byte", (0xA0,), ValueError, "0x50 is the 7-bit form of 0xA0"),
    ("read_byte", (0x100,), ValueError, "out of range"),
    ("read_byte", (-1,), ValueError, "out of range"),
    ("read_byte", ("0x48",), TypeError, "i2c_addr must be an int"),
    ("read_byte", (True,), TypeError, "i2c_addr must be an int"),
    ("read_byte_data", (REG, 256), ValueError, "register 256"),
    ("read_byte_data", (REG, 1.0), TypeError, "register must be an int"),
    ("write_byte", (REG, 256), ValueError, "value 256"),
    ("write_word_data", (REG, 0, 0x10000), ValueError, "value 65536"),
    ("read_i2c_block_data", (REG, 0, 33), ValueError, "length 33"),
    ("write_i2c_block_data", (REG, 0, list(range(33))), ValueError, "more than 32 bytes"),
    ("write_i2c_block_data", (REG, 0, [1, 256]), ValueError, "data item 256"),
    ("write_i2c_block_data", (REG, 0, "ab"), TypeError, "not str"),
    ("write_i2c_block_data", (REG, 0, 5), TypeError, "not int"),
    ("block_process_call", (REG, 0, list(range(15))), ValueError, "more than 14 bytes"),
    ("i2c_rdwr", (object(),), TypeError, "i2c_msg objects"),
])
def test_bad_arguments_raise_before_the_bus(bus, call, args, error, words):
    with pytest.raises(error, match=words):
        getattr(bus, call)(*args)
    assert bus.simulator.bus_log() == []


@pytest.mark.parametrize("options, error, words", [
    ({"speed_khz": 0}, ValueError, "speed_khz 0"),
    ({"speed_khz": 401}, ValueError, "speed_khz 401"),
    ({"timing": "slow"}, ValueError, "'fast' or 'original'"),
    ({"sim": "24C02@0x50"}, TypeError, "list of device texts"),
    ({"sim": ["24C02@0xA0"]}, ValueError, "7-bit form is 0x50"),
    ({"sim": ["24C99@0x50"]}, ValueError, "unknown type"),
    ({"bus": 0, "trace": "bus.vcd"}, ValueError, "simulated bus"),
])
def test_bad_constructor_arguments_open_nothing(options, error, words):
    with pytest.raises(error, match=words):
        merivax.SMBus(**options)


def test_pec_is_refused_as_smbus2_refuses_what_a_bus_cannot_do(bus):
    bus.enable_pec(False)
    with pytest.raises(OSError) as raised:
        bus.enable_pec()
    assert raised.value.errno == errno.EOPNOTSUPP
