"""__version__ is the project's version, written once in CMakeLists.txt."""

import pathlib
import re

import tarvo_hwdb as hw

CMAKE_LISTS = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"


def test_version_is_the_projects():
    project = re.search(r"project\(TarvoHwDb VERSION ([0-9.]+)", CMAKE_LISTS.read_text()).group(1)
    assert hw.__version__ == project
