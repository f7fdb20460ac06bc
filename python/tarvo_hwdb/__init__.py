"""Read an FPGA embedded system's hardware description.

    import tarvo_hwdb as hw
    db = hw.open("design.xml")
    for cpu in db.processors():
        for r in db.address_ranges(cpu, type=hw.RangeType.MEMORY):
            print(cpu, r.periph, hex(r.base), hex(r.high))

A loaded Database never changes. Queries never fail: nothing found is "", [] or False.
Texts are str (UTF-8); paths are str, bytes or os.PathLike.
"""

import errno as _errno
import os as _os
import stat as _stat

from ._tarvo_hwdb import (
    Access,
    AddrPair,
    AddrRange,
    BusIf,
    Database,
    Fpga,
    LoadCode,
    Perm,
    RangeType,
    __version__,
    _classify_memory,
    _load,
    _load_code_reason,
    is_valid,
)

__all__ = [
    "Access",
    "AddrPair",
    "AddrRange",
    "BusIf",
    "Database",
    "Fpga",
    "LoadCode",
    "LoadError",
    "MissingFileError",
    "Perm",
    "RangeType",
    "classify_memory",
    "is_valid",
    "open",
]

class LoadError(OSError):
    """A description that does not load.

    ``code`` is the library's LoadCode (NOT_WELL_FORMED, DESIGN_HAS_ERRORS or
    UNSUPPORTED_VERSION), ``filename`` the path as given. When the file cannot be read at
    all, ``errno`` and ``strerror`` say why, as for any OSError; otherwise they are None.
    When the file is not well-formed XML, ``line`` and ``column`` (from 1, as editors count)
    say where the parser stopped; otherwise they are None.
    """

    def __init__(self, code, filename, reason=None, errno=None, line=None, column=None):
        """Makes the error for load code `code` of `filename`; `reason` defaults to the
        code's usual text, or to os.strerror(errno) when errno is given."""
        if reason is None:
            reason = _os.strerror(errno) if errno else _load_code_reason(int(code))
        super().__init__(reason)
        self.code = LoadCode(code) if code in LoadCode._value2member_map_ else code
        self.filename = filename
        self.errno = errno
        self.strerror = reason if errno else None
        self.line = line
        self.column = column

    def __str__(self):
        """cannot load 'path': [line L, column C: ]reason (load code N)"""
        where = "" if self.line is None else "line %d, column %d: " % (self.line, self.column)
        return "cannot load %r: %s%s (load code %d)" % (
            self.filename, where, self.args[0], self.code)

    def __reduce__(self):
        """Pickles with the code, path, reason, errno and position."""
        return (type(self),
                (self.code, self.filename, self.args[0], self.errno, self.line, self.column))


class MissingFileError(LoadError, FileNotFoundError):
    """A description file that does not exist: both a LoadError and a FileNotFoundError, so
    ``except FileNotFoundError`` catches it as it catches open()'s."""


def _unreadable(path):
    """The errno that says why path cannot be read at all, or None when it is a file."""
    try:
        mode = _os.stat(path).st_mode
    except (OSError, ValueError) as e:
        return getattr(e, "errno", None)
    if _stat.S_ISDIR(mode):
        return _errno.EISDIR
    return None if _os.access(path, _os.R_OK) else _errno.EACCES


def open(path):
    """Loads the hardware description at `path` (str, bytes or os.PathLike).

    Returns the Database. Raises LoadError, with the load code in ``.code``, when the file
    cannot be read, is not a well-formed description (``.line`` and ``.column`` say where),
    is marked as having errors, or has an unsupported format version; MissingFileError, a
    LoadError that is also a FileNotFoundError, when there is no such file. The GIL is
    released while the file loads.
    """
    path = _os.fspath(path)
    db, code, where = _load(path)
    if db is None:
        err = _unreadable(path) if code == LoadCode.NOT_WELL_FORMED else None
        if err == _errno.ENOENT:
            raise MissingFileError(code, path, errno=err)
        if where is not None:
            line, column, message = where
            raise LoadError(code, path, message, line=line, column=column)
        raise LoadError(code, path, errno=err)
    return db


def classify_memory(type):
    """The memory class of a memory-controller module type: "BRAM", "EXT_DRAM",
    "EXT_SRAM_FLASH" or "OTHER". The same answer as Database.classify_memory gives."""
    return _classify_memory(type)
