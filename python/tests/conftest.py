"""Shared fixtures: the bundled example design and small descriptions written on the fly."""

import pathlib

import pytest

import tarvo_hwdb as hw

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
DUAL_CORE = EXAMPLES / "designs" / "dual_core.xml"


def description(modules="", version="1.2", system_info='<SYSTEMINFO ARCH="a" DEVICE="d"/>'):
    """The text of a description with these MODULE elements."""
    return (
        f'<?xml version="1.0" encoding="UTF-8"?>\n<SYSTEM QLNVERSION="{version}">{system_info}'
        f"<MODULES>{modules}</MODULES></SYSTEM>\n"
    )


@pytest.fixture
def write(tmp_path):
    """write(text or bytes, name="d.xml") -> the path of a new file holding it."""

    def write_file(content, name="d.xml"):
        path = tmp_path / name
        path.write_bytes(content.encode() if isinstance(content, str) else content)
        return path

    return write_file


@pytest.fixture
def load(write):
    """load(modules, version=...) -> the Database of a description with these modules."""

    def load_description(modules="", **kwargs):
        return hw.open(write(description(modules, **kwargs)))

    return load_description


@pytest.fixture(scope="session")
def dual_core():
    return hw.open(DUAL_CORE)
