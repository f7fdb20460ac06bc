// StringBase: the narrow-character text of every argument and result of the library.
// Texts are byte strings; descriptions are decoded to UTF-8 before they reach one.
#ifndef TARVOHWDB_STRINGBASE_H
#define TARVOHWDB_STRINGBASE_H

#include <TarvoHwDb/Export.h>

#include <cstddef>
#include <string>

namespace TarvoHwDb {

class TARVOHWDB_API StringBase {
public:
    // Comparison kinds of Compare and GetIndexOfString.
    static const int COMPARE_EXACT = 0;        // byte for byte
    static const int COMPARE_IGNORE_CASE = 1;  // ASCII letters without regard to case

    StringBase();                                      // the empty text
    StringBase(const char* text);                      // a copy of text; null gives the empty text
    StringBase(const char* text, std::size_t length);  // a copy of length bytes (NULs included)
    StringBase(const StringBase& other);
    StringBase(StringBase&& other) noexcept;
    ~StringBase();

    StringBase& operator=(const StringBase& other);
    StringBase& operator=(StringBase&& other) noexcept;
    StringBase& operator=(const char* text);  // null gives the empty text

    const char* c_str() const;   // the bytes, NUL-terminated; never null
    std::size_t length() const;  // the number of bytes, the terminating NUL not counted
    bool empty() const;          // whether length() is 0

    // 0 when equal, below 0 when this text sorts first, above 0 otherwise. Kind
    // COMPARE_IGNORE_CASE folds A-Z onto a-z; any other kind compares bytes as unsigned values.
    int Compare(const char* text, int kind) const;
    int Compare(const StringBase& text, int kind) const;

    // Index of the first occurrence of text, or -1 when there is none. The empty text is found
    // at index 0. The ranged form finds only occurrences that lie wholly within the count bytes
    // starting at first.
    long GetIndexOfString(const char* text, int kind) const;
    long GetIndexOfString(const char* text, int kind, std::size_t first, std::size_t count) const;

    // The count bytes starting at first, cut short at the end of the text; empty past the end.
    StringBase Extract(std::size_t first, std::size_t count) const;

    // printf-like formatting: "%s" takes a NUL-terminated text (null prints nothing), "%d" an
    // int, "%u" an unsigned, "%%" a percent sign; any other directive is copied as it stands.
    static StringBase doFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    bool operator==(const StringBase& other) const;  // same length and bytes
    bool operator!=(const StringBase& other) const;
    bool operator<(const StringBase& other) const;  // byte order, a prefix first

private:
    std::string m_text;
};

}  // namespace TarvoHwDb

#endif
