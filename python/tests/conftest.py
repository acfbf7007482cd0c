"""Fixtures of the merivax module's tests: buses on the simulated adapter, closed after each test."""
import pytest

import merivax

REG = 0x48      # the register device of the tests' bus
EEPROM = 0x50   # a 24C02: one address byte, like a register device with 256 cells


@pytest.fixture
def open_sim():
    """open_sim(devices, **options) opens SMBus(sim=devices, ...); every bus it opened is closed after the test."""
    buses = []

    def open_bus(devices, **options):
        bus = merivax.SMBus(sim=list(devices), **options)
        buses.append(bus)
        return bus

    yield open_bus
    for bus in buses:
        bus.close()


@pytest.fixture
def bus(open_sim):
    """A bus with a register device at 0x48 and a 24C02 at 0x50, the bus log empty."""
    b = open_sim([f"REG@{REG:#x}", f"24C02@{EEPROM:#x}"])
    b.simulator.fill(REG, bytes(range(0x80, 0x80 + 256 - 0x80)) + bytes(range(0x80)))
    b.simulator.clear_bus_log()
    return b
