// Path queries on the element tree.
//
// A path is one or more steps joined by "/"; each step is a child element name, optionally
// followed by one predicate:
//     NAME[@A = v]      NAME[(@A = v)]      NAME[(@A = v) and (@B = w) and ...]
// with at most MAX_CONDITIONS_PER_PREDICATE conditions; a predicate with more does not parse.
// A condition holds when the element's attribute A is exactly v, byte for byte. The value "*"
// holds for every element, with or without A. A value starts after the one blank that follows
// "=" and runs to the first ")" (parenthesised form) or "]" (bare form), so it may hold blanks,
// "(", "[" and "/" but not the character that closes it. Anything else does not parse and
// matches nothing. Matches come in document order.
//
// A path template is a path whose condition values may be the marker "%s": each marker takes
// the next of the values given with the template, as a value and never as path syntax, so it
// matches exactly that text whatever characters it holds (")", "]", "/", quotes). The whole
// value "*" holds for every element there too.
#ifndef TARVOHWDB_PLATFORM_XMLQUERY_H
#define TARVOHWDB_PLATFORM_XMLQUERY_H

#include <TarvoHwDb/StringBase.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace TarvoHwDb {

class XmlElement;

typedef std::vector<const XmlElement*> XmlElementList;  // matches of a path query, in order
typedef boost::shared_ptr<XmlElementList> XmlElementListPtr;

const std::size_t MAX_CONDITIONS_PER_PREDICATE = 8;

// The texts that take the places of a path template's "%s" markers, in order; each is read up
// to its first NUL.
typedef std::initializer_list<const char*> PathValues;

// The queries every XmlElement answers (XmlElement derives from this), run on the tree below
// that element.
class XmlPathQueries {
public:
    // The elements that path selects below this one, in document order. Never null; empty
    // when nothing matches or the path does not parse.
    XmlElementListPtr query(const StringBase& path) const;
    // The first element that query(path) would return, or null. Found depth first without
    // building the list, so it costs what the elements before that match cost.
    const XmlElement* queryFirst(const StringBase& path) const;
    // The same for a path template (above) with values in the places of its markers. A
    // template with more markers than values matches nothing.
    XmlElementListPtr query(const char* pathTemplate, PathValues values) const;
    const XmlElement* queryFirst(const char* pathTemplate, PathValues values) const;

protected:
    XmlPathQueries() = default;
    ~XmlPathQueries() = default;

private:
    const XmlElement& self() const;
};

}  // namespace TarvoHwDb

#endif
