"""The package's surface: every public name documented and named in the type stubs."""

import ast
import inspect
import pathlib

import pytest

import tarvo_hwdb as hw

STUBS = pathlib.Path(hw.__file__).with_name("__init__.pyi")


def stub_declarations():
    """{top-level name: set of public member names, or None for a function}."""
    declared = {}
    for node in ast.parse(STUBS.read_text()).body:
        if isinstance(node, ast.FunctionDef):
            declared[node.name] = None
        elif isinstance(node, ast.ClassDef):
            members = set()
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    members.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    members.add(item.target.id)
                elif isinstance(item, ast.Assign):
                    members.update(t.id for t in item.targets)
            declared[node.name] = {m for m in members if not m.startswith("_")}
    return declared


def runtime_object(cls):
    """The class, or for the exception an instance, whose public names the stubs declare."""
    return hw.LoadError(1, "x") if cls is hw.LoadError else cls


def test_stubs_declare_exactly_what_the_package_exports():
    declared = stub_declarations()
    assert set(declared) == set(hw.__all__)
    for name, members in declared.items():
        if members is None:
            continue
        obj = runtime_object(getattr(hw, name))
        defined = {n for n in vars(obj) if not n.startswith("_")}
        assert defined <= members and all(hasattr(obj, m) for m in members), name


def has_text_beyond_signatures(doc):
    return any(line.strip() and " -> " not in line and line.strip() != "Overloaded function."
               for line in (doc or "").splitlines())


def documented_callables():
    for name in hw.__all__:
        obj = getattr(hw, name)
        yield name, obj
        if inspect.isclass(obj) and obj.__module__ == "tarvo_hwdb" and name not in (
                "RangeType", "Access", "Perm", "LoadCode", "Fpga"):
            for member, value in vars(obj).items():
                if not member.startswith("_") or member in ("__init__", "__repr__", "__eq__"):
                    if callable(value) or isinstance(value, property) or hasattr(value, "__func__"):
                        yield f"{name}.{member}", value


CALLABLES = list(documented_callables())


@pytest.mark.parametrize("name, obj", CALLABLES, ids=[name for name, _ in CALLABLES])
def test_every_public_function_and_class_has_a_docstring(name, obj):
    doc = obj.__func__.__doc__ if hasattr(obj, "__func__") else obj.__doc__
    assert has_text_beyond_signatures(doc), name
