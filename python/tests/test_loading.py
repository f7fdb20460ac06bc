"""open(), is_valid() and LoadError: what loads, what does not, and how paths are taken."""

import errno
import os
import pathlib
import pickle

import pytest

import tarvo_hwdb as hw
from conftest import DUAL_CORE, description

NOT_LOADING = [
    # (name, file content or None for no file, load code)
    ("missing file", None, hw.LoadCode.NOT_WELL_FORMED),
    ("not XML", b"this is not XML", hw.LoadCode.NOT_WELL_FORMED),
    ("truncated", description()[:40].encode(), hw.LoadCode.NOT_WELL_FORMED),
    ("no SYSTEMINFO", b'<SYSTEM QLNVERSION="1.2"><MODULES/></SYSTEM>', hw.LoadCode.NOT_WELL_FORMED),
    ("has errors", description(system_info='<SYSTEMINFO HAS_ERRORS="TRUE"/>').encode(),
     hw.LoadCode.DESIGN_HAS_ERRORS),
    ("version 2.0", description(version="2.0").encode(), hw.LoadCode.UNSUPPORTED_VERSION),
]


@pytest.mark.parametrize("name, content, code", NOT_LOADING, ids=[c[0] for c in NOT_LOADING])
def test_a_description_that_does_not_load_raises_load_error_with_its_code(
        tmp_path, name, content, code):
    path = tmp_path / "d.xml"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(hw.LoadError) as caught:
        hw.open(path)
    error = caught.value
    assert error.code == code and isinstance(error.code, hw.LoadCode)
    assert error.filename == str(path)
    assert str(path) in str(error) and f"load code {int(code)}" in str(error)
    assert hw.is_valid(path) == code


def test_load_error_is_an_os_error_and_says_why_a_file_cannot_be_read(tmp_path):
    with pytest.raises(OSError) as missing:
        hw.open(tmp_path / "nothing.xml")
    assert isinstance(missing.value, hw.LoadError)
    assert missing.value.errno == errno.ENOENT
    assert os.strerror(errno.ENOENT) in str(missing.value)
    with pytest.raises(hw.LoadError) as folder:
        hw.open(tmp_path)
    assert folder.value.errno == errno.EISDIR


def test_a_missing_file_raises_a_load_error_that_is_also_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        hw.open(tmp_path / "nothing.xml")
    assert isinstance(caught.value, hw.LoadError) and isinstance(caught.value, hw.MissingFileError)
    assert caught.value.code == hw.LoadCode.NOT_WELL_FORMED
    with pytest.raises(hw.LoadError) as folder:
        hw.open(tmp_path)
    assert not isinstance(folder.value, FileNotFoundError)


WHERE_IT_BREAKS = [
    # (name, file content, line, column, parser's words)
    ("mismatched tag", b"<SYSTEM QLNVERSION='1.2'>\n  <SYSTEMINFO>\n  </SYSTEM>\n", 3, 5,
     "mismatched tag"),
    ("not XML", b"this is not XML", 1, 1, "syntax error"),
    ("empty", b"", 1, 1, "no element found"),
    ("truncated", b"<SYSTEM QLNVERSION='1.2'><SYSTEMINFO/>", 1, 39, "no element found"),
]


@pytest.mark.parametrize("name, content, line, column, words", WHERE_IT_BREAKS,
                         ids=[c[0] for c in WHERE_IT_BREAKS])
def test_load_error_of_a_file_that_does_not_parse_says_where(write, name, content, line, column,
                                                             words):
    path = write(content)
    with pytest.raises(hw.LoadError) as caught:
        hw.open(path)
    error = caught.value
    assert (error.line, error.column, error.errno) == (line, column, None)
    assert str(error) == (f"cannot load {str(path)!r}: line {line}, column {column}: {words} "
                          "(load code 1)")
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.line, copy.column, str(copy)) == (line, column, str(error))


def test_load_error_of_a_file_that_parses_has_no_position(write):
    for content in [description(version="2.0"), b'<SYSTEM QLNVERSION="1.2"><MODULES/></SYSTEM>']:
        with pytest.raises(hw.LoadError) as caught:
            hw.open(write(content))
        assert (caught.value.line, caught.value.column) == (None, None)


def test_load_error_of_a_readable_file_has_no_errno(write):
    with pytest.raises(hw.LoadError) as caught:
        hw.open(write(description(version="2.0")))
    assert caught.value.errno is None and "format version" in str(caught.value)


def test_load_error_made_by_hand_names_its_code():
    assert hw.LoadError(4, "x.xml").code is hw.LoadCode.UNSUPPORTED_VERSION
    assert str(hw.LoadError(4, "x.xml")) == (
        "cannot load 'x.xml': unsupported format version (QLNVERSION) (load code 4)")


def test_load_error_survives_pickling(tmp_path):
    with pytest.raises(hw.LoadError) as caught:
        hw.open(tmp_path / "nothing.xml")
    copy = pickle.loads(pickle.dumps(caught.value))
    assert (copy.code, copy.filename, copy.errno, str(copy)) == (
        caught.value.code, caught.value.filename, caught.value.errno, str(caught.value))


def test_is_valid_gives_none_for_a_description_that_loads():
    assert hw.is_valid(DUAL_CORE) == 0 and hw.is_valid(DUAL_CORE) is hw.LoadCode.NONE


class FsPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("as_path", [str, pathlib.Path, os.fsencode, lambda p: FsPath(str(p))],
                         ids=["str", "pathlib", "bytes", "PathLike"])
def test_paths_are_str_bytes_or_path_like(as_path):
    assert hw.open(as_path(DUAL_CORE)).processors() == ["kv_cpu0", "core_a9"]
    assert hw.is_valid(as_path(DUAL_CORE)) == 0


def test_a_file_name_that_is_not_utf8_loads(tmp_path):
    name = os.fsdecode(b"design-\xff.xml")  # surrogateescape on this file system encoding
    (tmp_path / name).write_bytes(DUAL_CORE.read_bytes())
    for path in (tmp_path / name, os.fsencode(tmp_path / name)):
        assert hw.open(path).version == "1.2"
    assert hw.open(tmp_path / name).path == str(tmp_path / name)


@pytest.mark.parametrize("path, error", [(42, TypeError), (None, TypeError),
                                         ("a\0b.xml", ValueError), (b"a\0b.xml", ValueError)])
def test_a_bad_path_object_raises_as_python_file_functions_do(path, error):
    with pytest.raises(error):
        hw.open(path)
    with pytest.raises(error):
        hw.is_valid(path)


@pytest.mark.parametrize("version, layout", [("1.1", "flat"), ("1.2", "grouped"),
                                             ("1.10", "grouped"), ("1.", "grouped")])
def test_version_and_layout(load, version, layout):
    db = load(version=version)
    assert (db.version, db.layout) == (version, layout)


def test_fpga_is_a_named_tuple_of_the_system_information(dual_core, load):
    assert dual_core.fpga == hw.Fpga("kestrel7", "kc7x325t", "ffg900", "-2")
    assert dual_core.fpga.speed_grade == "-2"
    assert load().fpga == hw.Fpga(architecture="a", device="d", package="", speed_grade="")


def test_a_database_cannot_be_made_without_open():
    with pytest.raises(TypeError):
        hw.Database()


def test_repr_names_the_path_and_version(dual_core):
    assert repr(dual_core) == f"<tarvo_hwdb.Database {str(DUAL_CORE)!r} version='1.2'>"
