// Text encoding for the library: see Conversions.h.
#include "Conversions.h"

namespace tarvo_hwdb_python {

namespace {

// Writes c in the UTF-8 bit layout, one to four bytes by size, without turning surrogates away:
// U+D800 takes the three-byte branch and becomes ED A0 80, which a strict encoder refuses.
void appendUtf8(std::string& out, Py_UCS4 c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The slow path, for texts that hold lone surrogates.
std::string encodeWithSurrogates(PyObject* text) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (Py_ssize_t i = 0; i < length; ++i) {
        Py_UCS4 c = PyUnicode_READ_CHAR(text, i);
        // Code points U+DC80 to U+DCFF each stand for one raw byte, so U+DCE9 goes out as the
        // single byte E9. Testing this range first keeps them from the three-byte form.
        if (c >= 0xDC80 && c <= 0xDCFF)
            out.push_back(static_cast<char>(c - 0xDC00));  // an escaped byte
        else
            appendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string encodeText(PyObject* text) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size))
        return std::string(utf8, static_cast<std::size_t>(size));
    // Only an encoding failure leads to the slow path. Any other error, such as memory running
    // out, goes on to the caller.
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw pybind11::error_already_set();
    PyErr_Clear();
    return encodeWithSurrogates(text);
}

}  // namespace tarvo_hwdb_python
