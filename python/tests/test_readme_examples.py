"""The README's Python examples, run as they stand on the simulated adapter: their SMBus(...) is a bus with a
register device at 0x48 and a 24C16 at 0x50, whatever adapter they name. The smbus2 example is also run
with smbus2's import, to show that the import is all that changes."""
import pathlib
import re

import pytest

import merivax

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def python_examples():
    if not README.exists():
        return []
    section = README.read_text().split("## Python", 1)[-1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


EXAMPLES = python_examples()


class OnTheSimulator(merivax.SMBus):
    def __init__(self, bus=None, force=False, **options):
        options.pop("sim", None)
        super().__init__(force=force, sim=["REG@0x48", "24C16@0x50"], **options)


@pytest.fixture
def simulated(monkeypatch, tmp_path):
    monkeypatch.setattr(merivax, "SMBus", OnTheSimulator)
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_the_readme_has_its_three_examples():
    if not README.exists():
        pytest.skip(f"{README} is not there (the tests run outside the source tree)")
    assert len(EXAMPLES) == 3


@pytest.mark.parametrize("index", range(len(EXAMPLES)))
def test_a_readme_example_runs(simulated, capsys, index):
    namespace = {}
    exec(EXAMPLES[index], namespace)
    assert namespace["bus"].closed
    if "Eeprom" in EXAMPLES[index]:
        assert (simulated / "part.bin").read_bytes() == b"\xff" * 2048
        assert capsys.readouterr().out.endswith("2048/2048")
    if "i2c_rdwr" in EXAMPLES[index]:
        assert capsys.readouterr().out == "[16, 32]\n"


def test_the_smbus2_example_differs_from_its_smbus2_form_only_in_its_import():
    example = next(e for e in EXAMPLES if "i2c_rdwr" in e) if EXAMPLES else None
    if example is None:
        pytest.skip(f"no smbus2 example in {README}")
    smbus2 = pytest.importorskip("smbus2", reason="python3-smbus2 is not installed (scripts/setup installs it)")
    original = example.replace("from merivax import", "from smbus2 import")
    assert original != example
    compile(original, "smbus2-example", "exec")
    for name in re.findall(r"from smbus2 import (.*)", original)[0].split(", "):
        assert hasattr(smbus2, name) and hasattr(merivax, name)
