"""Bus work gives up the interpreter's lock: a script's other threads run during a long EEPROM read. Ctrl-C
(SIGINT) cancels the bus work at its next request and raises KeyboardInterrupt; the bus goes on."""
import os
import signal
import threading
import time

import pytest

import merivax


def test_a_thread_runs_beside_a_long_eeprom_read(open_sim):
    bus = open_sim(["24C256@0x50"])
    bus.simulator.fill(0x50, bytes(range(256)) * 128)
    ticks = 0
    stop = threading.Event()

    def count():
        nonlocal ticks
        while not stop.is_set():
            ticks += 1
            time.sleep(0.001)

    seen = []  # the thread's count at each progress report of the read
    worker = threading.Thread(target=count)
    worker.start()
    try:
        data = merivax.Eeprom(bus, "24C256").read(progress=lambda done, total: seen.append(ticks))
    finally:
        stop.set()
        worker.join()
    assert data == bytes(range(256)) * 128
    # 64 requests of 512 bytes: holding the lock through them, the read would let the thread run only
    # while its progress callback runs, a few times at most per report.
    assert len(seen) == 65
    assert seen[-1] - seen[0] > 4 * len(seen), seen


def test_two_threads_on_one_bus_take_turns(open_sim):
    bus = open_sim(["REG@0x48", "24C02@0x50"])
    failures = []

    def hammer(register):
        try:
            for value in range(40):
                bus.write_byte_data(0x48, register, value)
                assert bus.read_byte_data(0x48, register) == value
        except Exception as error:  # reported by the main thread
            failures.append(error)

    threads = [threading.Thread(target=hammer, args=(r,)) for r in (0x10, 0x20, 0x30)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="Python delivers SIGINT to the main thread only, and the tests do not run on it")
def test_ctrl_c_cancels_a_long_read_at_its_next_request(open_sim):
    if signal.getsignal(signal.SIGINT) is not signal.default_int_handler:
        pytest.skip("SIGINT is not Python's KeyboardInterrupt here (the test runner replaced its handler)")
    bus = open_sim(["24C256@0x50"])
    interrupted = []

    def press_ctrl_c(done, total):
        if done >= 4096 and not interrupted:
            interrupted.append(done)
            os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        merivax.Eeprom(bus, "24C256").read(progress=press_ctrl_c)
    requests = len(bus.simulator.bus_log())
    assert 8 <= requests < 64  # stopped soon after the 8th of 64 requests
    # The bus is usable again at once.
    assert merivax.Eeprom(bus, "24C256").read(0, 16) == b"\xff" * 16
