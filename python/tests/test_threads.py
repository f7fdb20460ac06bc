"""Loading and querying from many threads at once: the GIL is released and nothing is shared
but the immutable database."""

from concurrent.futures import ThreadPoolExecutor

import tarvo_hwdb as hw
from conftest import DUAL_CORE


def answers(db):
    return (db.processors(), [db.peripherals(cpu) for cpu in db.processors()],
            [db.address_ranges(cpu) for cpu in db.processors()], db.debug_components(),
            db.parameter("uart0", "C_BAUDRATE"))


def test_threads_loading_and_querying_get_the_same_answers():
    expected = answers(hw.open(DUAL_CORE))
    with ThreadPoolExecutor(max_workers=8) as pool:
        loaded = list(pool.map(lambda _: answers(hw.open(DUAL_CORE)), range(32)))
    assert loaded == [expected] * 32


def test_threads_sharing_one_database_get_the_same_answers(dual_core):
    expected = answers(dual_core)
    with ThreadPoolExecutor(max_workers=8) as pool:
        shared = list(pool.map(lambda _: answers(dual_core), range(64)))
    assert shared == [expected] * 64
