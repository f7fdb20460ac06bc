// How the library's texts, file paths and 32-bit values cross into Python and back.
//
// Texts are UTF-8 both ways. Bytes that are not UTF-8 come out as lone surrogates
// (surrogateescape) and go back in as the same bytes, so every text the library gives can be
// handed back to it unchanged. Other lone surrogates encode as their three UTF-8-style bytes,
// which name nothing in a description. A text holding a NUL character is refused with
// ValueError, as Python's own C-level APIs do: no description holds one, and the library
// would read the text only up to it.
#ifndef TARVOHWDB_PYTHON_CONVERSIONS_H
#define TARVOHWDB_PYTHON_CONVERSIONS_H

#include <TarvoHwDb/StringBase.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

namespace tarvo_hwdb_python {

// A file-system path: the bytes os.fsencode gives for a str, bytes or os.PathLike object.
struct FsPath {
    TarvoHwDb::StringBase bytes;
};

// An unsigned 32-bit argument (an address, a size or a filter); any int-like object in
// 0..0xFFFFFFFF, enum.IntFlag values included.
struct U32 {
    unsigned value = 0;
};

// UTF-8 for text, with the escapes of lone surrogates described at the top of this file.
std::string encodeText(PyObject* text);

}  // namespace tarvo_hwdb_python

namespace pybind11 {
namespace detail {

template <>
struct type_caster<TarvoHwDb::StringBase> {
    PYBIND11_TYPE_CASTER(TarvoHwDb::StringBase, const_name("str"));

    bool load(handle src, bool) {
        if (!PyUnicode_Check(src.ptr())) return false;
        std::string bytes = tarvo_hwdb_python::encodeText(src.ptr());
        if (std::memchr(bytes.data(), '\0', bytes.size()))
            throw value_error("embedded null character");
        value = TarvoHwDb::StringBase(bytes.data(), bytes.size());
        return true;
    }

    static handle cast(const TarvoHwDb::StringBase& text, return_value_policy, handle) {
        PyObject* result = PyUnicode_DecodeUTF8(
            text.c_str(), static_cast<Py_ssize_t>(text.length()), "surrogateescape");
        if (!result) throw error_already_set();
        return result;
    }
};

template <>
struct type_caster<tarvo_hwdb_python::FsPath> {
    PYBIND11_TYPE_CASTER(tarvo_hwdb_python::FsPath, const_name("str | bytes | os.PathLike"));

    // Raises what Python's own file functions raise: TypeError for other objects, ValueError
    // for an embedded null byte.
    bool load(handle src, bool) {
        PyObject* encoded = nullptr;
        if (!PyUnicode_FSConverter(src.ptr(), &encoded)) throw error_already_set();
        object bytes = reinterpret_steal<object>(encoded);
        value.bytes = TarvoHwDb::StringBase(PyBytes_AS_STRING(encoded),
                                            static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
        return true;
    }

    static handle cast(const tarvo_hwdb_python::FsPath& path, return_value_policy, handle) {
        PyObject* result = PyUnicode_DecodeFSDefaultAndSize(
            path.bytes.c_str(), static_cast<Py_ssize_t>(path.bytes.length()));
        if (!result) throw error_already_set();
        return result;
    }
};

template <>
struct type_caster<tarvo_hwdb_python::U32> {
    PYBIND11_TYPE_CASTER(tarvo_hwdb_python::U32, const_name("int"));

    bool load(handle src, bool) {
        object index = reinterpret_steal<object>(PyNumber_Index(src.ptr()));
        if (!index) throw error_already_set();
        int overflow = 0;
        long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (number == -1 && PyErr_Occurred()) throw error_already_set();
        if (overflow != 0 || number < 0 || number > 0xFFFFFFFFLL) {
            PyErr_Format(PyExc_OverflowError, "%R is out of range for 32 bits (0..0xFFFFFFFF)",
                         src.ptr());
            throw error_already_set();
        }
        value.value = static_cast<unsigned>(number);
        return true;
    }

    static handle cast(const tarvo_hwdb_python::U32& number, return_value_policy, handle) {
        return PyLong_FromUnsignedLong(number.value);
    }
};

}  // namespace detail
}  // namespace pybind11

#endif
