"""merivax.SMBus against the real smbus2.SMBus: every method a script calls has smbus2's parameters, in
smbus2's order with smbus2's defaults; the constructor adds only keyword-only parameters."""
import inspect

import pytest

import merivax

smbus2 = pytest.importorskip("smbus2", reason="python3-smbus2 is not installed (scripts/setup installs it)")

METHODS = ["open", "close", "__enter__", "__exit__", "enable_pec", "write_quick", "read_byte", "write_byte",
           "read_byte_data", "write_byte_data", "read_word_data", "write_word_data", "process_call",
           "read_block_data", "write_block_data", "block_process_call", "read_i2c_block_data",
           "write_i2c_block_data", "i2c_rdwr"]


def parameters(function):
    """(name, kind, default) of each parameter, as inspect sees them."""
    return [(p.name, p.kind, p.default) for p in inspect.signature(function).parameters.values()]


@pytest.mark.parametrize("name", METHODS)
def test_method_has_smbus2s_parameters(name):
    assert parameters(getattr(merivax.SMBus, name)) == parameters(getattr(smbus2.SMBus, name))


@pytest.mark.parametrize("name", METHODS)
def test_bound_method_has_smbus2s_parameters(open_sim, name):
    ours = open_sim([])
    theirs = smbus2.SMBus()  # opens nothing
    try:
        assert parameters(getattr(ours, name)) == parameters(getattr(theirs, name))
    finally:
        theirs.close()


def test_constructor_takes_smbus2s_parameters_first_and_adds_keyword_only_ones():
    ours = parameters(merivax.SMBus.__init__)
    theirs = parameters(smbus2.SMBus.__init__)
    assert ours[:len(theirs)] == theirs
    extra = ours[len(theirs):]
    assert all(kind == inspect.Parameter.KEYWORD_ONLY for _, kind, _ in extra)
    assert [(n, d) for n, _, d in extra] == [("serial", None), ("sim", None), ("speed_khz", 100), ("timing", "fast"),
                                              ("trace", None)]


def test_i2c_msg_factories_have_smbus2s_parameters():
    for factory in ("read", "write"):
        assert parameters(getattr(merivax.i2c_msg, factory)) == parameters(getattr(smbus2.i2c_msg, factory))
    assert merivax.I2C_M_RD == smbus2.smbus2.I2C_M_RD
