"""The bus settings as properties, and the GPIO pin and clock output, as the simulated chip receives them."""
import pytest

import merivax


def test_settings_reach_the_bridge(open_sim):
    bus = open_sim(["REG@0x48"], speed_khz=400)
    chip = bus.simulator
    assert chip.bridge_settings["bit_rate_hz"] == 400000
    bus.speed_khz = 50
    bus.read_timeout_ms = 30
    bus.write_timeout_ms = 40
    bus.retries = 3
    bus.scl_low_timeout = True
    assert chip.bridge_settings == {"bit_rate_hz": 50000, "read_timeout_ms": 30, "write_timeout_ms": 40, "retries": 3,
                                    "scl_low_timeout": True, "own_address": 0x02}
    assert (bus.speed_khz, bus.read_timeout_ms, bus.write_timeout_ms, bus.retries, bus.scl_low_timeout) == \
        (50, 30, 40, 3, True)
    # The bridge answers for its own address 0x02 (8-bit form) only, never for a target.
    bus.write_byte_data(0x48, 0, 1)


def test_settings_made_while_closed_are_given_at_the_next_open(open_sim):
    bus = open_sim(["REG@0x48"])
    bus.close()
    assert bus.closed and bus.simulator is None
    bus.speed_khz = 10
    bus.retries = 5
    bus.open(0)  # the simulated adapter again, as the constructor asked
    assert not bus.closed
    settings = bus.simulator.bridge_settings
    assert (settings["bit_rate_hz"], settings["retries"]) == (10000, 5)


@pytest.mark.parametrize("name, value, error", [("speed_khz", 0, ValueError), ("speed_khz", 401, ValueError),
                                                ("read_timeout_ms", 1001, ValueError), ("retries", -1, ValueError),
                                                ("write_timeout_ms", "10", TypeError), ("timing", "slow", ValueError)])
def test_bad_settings_leave_the_bridge_as_it_was(open_sim, name, value, error):
    bus = open_sim(["REG@0x48"])
    before = bus.simulator.bridge_settings
    with pytest.raises(error):
        setattr(bus, name, value)
    assert bus.simulator.bridge_settings == before


def test_gpio_pin_5_and_its_latch(open_sim):
    bus = open_sim(["REG@0x48"])
    chip = bus.simulator
    with pytest.raises(ValueError, match="input"):
        bus.gpio.high = True  # an input cannot be driven
    bus.gpio.output = True
    bus.gpio.high = True
    assert bus.gpio.output and bus.gpio.high
    assert chip.gpio_state["direction"] & 0x20 and chip.gpio_state["latch"] & 0x20
    assert chip.gpio_state["mode"] == 0xFF
    bus.gpio.high = False
    assert not bus.gpio.high and not chip.gpio_state["latch"] & 0x20


@pytest.mark.parametrize("divider, hz", [(0, 48_000_000), (1, 24_000_000), (4, 6_000_000), (255, 94_117)])
def test_clock_output(open_sim, divider, hz):
    bus = open_sim(["REG@0x48"])
    bus.clock.divider = divider
    bus.clock.enabled = True
    assert (bus.clock.enabled, bus.clock.divider, int(bus.clock.frequency_hz)) == (True, divider, hz)
    assert bus.simulator.gpio_state["clock_output_hz"] == hz
    bus.clock.enabled = False
    assert bus.simulator.gpio_state["clock_output_hz"] == 0


def test_one_simulated_adapter_at_a_time(open_sim):
    open_sim(["REG@0x48"])
    with pytest.raises(RuntimeError, match="one simulated adapter at a time"):
        merivax.SMBus(sim=["REG@0x48"])


def test_list_adapters_gives_the_real_adapters():
    adapters = merivax.list_adapters()
    assert isinstance(adapters, list)
    assert [a.index for a in adapters] == list(range(len(adapters)))
    assert all("vid_10c4&pid_ea90" in a.path for a in adapters)
