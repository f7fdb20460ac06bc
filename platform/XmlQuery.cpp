// Path queries on the element tree; the path language is described in XmlQuery.h.
#include <boost/container/small_vector.hpp>
#include <boost/make_shared.hpp>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/XmlDocument.h"

namespace TarvoHwDb {

namespace {

struct Condition {
    std::uint32_t attr;  // NONE when no element carries this attribute name
    bool wildcard;
    const char* value;
    std::size_t length;
};

struct Step {
    std::uint32_t name;   // NONE when no element carries this name
    std::uint32_t first;  // its conditions are [first, first + count) of the path's list
    std::uint32_t count;
};

typedef boost::container::small_vector<Condition, 8> Conditions;

// Reads steps off a path, one at a time.
class PathParser {
public:
    PathParser(const char* begin, const char* end, const NameTable& names, const PathValues* values)
        : m_p(begin), m_end(end), m_names(names), m_values(values) {
        if (values) m_nextValue = values->begin();
    }

    bool atEnd() const { return m_p == m_end; }

    // Parses the next step, appending its conditions; false when the text there is not a step.
    bool next(Step& step, Conditions& conditions) {
        step.first = static_cast<std::uint32_t>(conditions.size());
        step.count = 0;
        const char* nameBegin = m_p;
        while (m_p != m_end && *m_p != '/' && *m_p != '[') ++m_p;
        if (m_p == nameBegin) return false;
        step.name = m_names.find(nameBegin, static_cast<std::size_t>(m_p - nameBegin));
        if (m_p != m_end && *m_p == '[' && !predicate(step, conditions)) return false;
        if (m_p == m_end) return true;
        if (*m_p != '/') return false;
        ++m_p;
        return m_p != m_end;  // a trailing "/" leaves an empty step
    }

private:
    bool predicate(Step& step, Conditions& conditions) {
        ++m_p;  // '['
        skipBlanks();
        if (m_p == m_end) return false;
        if (*m_p == '@') {
            if (!condition(step, conditions, ']')) return false;
        } else {
            for (;;) {
                if (!take('(') || !condition(step, conditions, ')')) return false;
                ++m_p;  // ')'
                skipBlanks();
                if (m_p != m_end && *m_p == ']') break;
                if (!takeWord("and")) return false;
                skipBlanks();
            }
        }
        if (m_p == m_end || *m_p != ']') return false;
        ++m_p;
        return true;
    }

    // "@A = value" up to (not including) close.
    bool condition(Step& step, Conditions& conditions, char close) {
        skipBlanks();
        if (!take('@') || step.count == MAX_CONDITIONS_PER_PREDICATE) return false;
        const char* attrBegin = m_p;
        while (m_p != m_end && *m_p != ' ' && *m_p != '\t' && *m_p != '=' && *m_p != close) ++m_p;
        if (m_p == attrBegin) return false;
        Condition c;
        c.attr = m_names.find(attrBegin, static_cast<std::size_t>(m_p - attrBegin));
        skipBlanks();
        if (!take('=')) return false;
        if (m_p != m_end && *m_p == ' ') ++m_p;
        const char* valueBegin = m_p;
        const void* closing = std::memchr(m_p, close, static_cast<std::size_t>(m_end - m_p));
        if (!closing) return false;
        m_p = static_cast<const char*>(closing);
        c.value = valueBegin;
        c.length = static_cast<std::size_t>(m_p - valueBegin);
        if (m_values && isMarker(c) && !takeValue(c)) return false;
        c.wildcard = c.length == 1 && *c.value == '*';
        conditions.push_back(c);
        ++step.count;
        return true;
    }

    static bool isMarker(const Condition& c) {
        return c.length == 2 && c.value[0] == '%' && c.value[1] == 's';
    }
    // The next of the template's values in the marker's place: its text as it stands.
    bool takeValue(Condition& c) {
        if (m_nextValue == m_values->end()) return false;
        const char* value = *m_nextValue++;
        c.value = value ? value : "";
        c.length = std::strlen(c.value);
        return true;
    }

    void skipBlanks() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t')) ++m_p;
    }
    bool take(char c) {
        if (m_p == m_end || *m_p != c) return false;
        ++m_p;
        return true;
    }
    bool takeWord(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    const char* m_p;
    const char* m_end;
    const NameTable& m_names;
    const PathValues* m_values;  // a template's values; null for a plain path
    PathValues::iterator m_nextValue = nullptr;
};

// A path's steps, each parsed when a walk first needs it: a query that finds nothing at one
// step never reads the rest. A step that does not parse, or can select nothing, ends the query:
// the path matches nothing either way.
class Steps {
public:
    Steps(const StringBase& path, const NameTable& names)
        : m_parser(path.c_str(), path.c_str() + path.length(), names, nullptr) {}
    // The template's values must live as long as the steps.
    Steps(const char* pathTemplate, const PathValues& values, const NameTable& names)
        : m_parser(pathTemplate, pathTemplate + std::strlen(pathTemplate), names, &values) {}

    // Whether step depth is there to be run; parses the steps up to it on first use.
    bool ready(std::size_t depth) { return depth < m_steps.size() || parseUpTo(depth); }
    // Whether step depth, once ready, is the path's last.
    bool isLast(std::size_t depth) const { return depth + 1 == m_steps.size() && m_parser.atEnd(); }

    const Step& operator[](std::size_t depth) const { return m_steps[depth]; }
    const Condition& condition(std::uint32_t i) const { return m_conditions[i]; }

private:
    bool parseUpTo(std::size_t depth) {
        while (m_steps.size() <= depth) {
            Step step;
            if (m_failed || (!m_steps.empty() && m_parser.atEnd()) ||
                !m_parser.next(step, m_conditions) || selectsNothing(step)) {
                m_failed = true;
                return false;
            }
            m_steps.push_back(step);
        }
        return true;
    }

    // An unknown name, or a condition on an attribute that no element carries.
    bool selectsNothing(const Step& step) const {
        if (step.name == XmlDocument::NONE) return true;
        for (std::uint32_t i = step.first; i < step.first + step.count; ++i)
            if (!m_conditions[i].wildcard && m_conditions[i].attr == XmlDocument::NONE) return true;
        return false;
    }

    PathParser m_parser;
    boost::container::small_vector<Step, 4> m_steps;
    Conditions m_conditions;
    bool m_failed = false;
};

}  // namespace

class XmlQueryRunner {
public:
    XmlQueryRunner(const XmlDocument& doc, Steps& steps) : m_doc(doc), m_steps(steps) {}

    // Appends every match to out, in document order: each step's matches in turn become the
    // next step's contexts. Steps before the last collect into two small buffers that take
    // turns, so a short path allocates nothing.
    void collect(std::uint32_t self, XmlElementList& out) const {
        typedef boost::container::small_vector<std::uint32_t, 16> Scratch;
        Scratch scratch[2];
        Scratch* contexts = &scratch[0];
        contexts->push_back(self);
        for (std::size_t depth = 0; m_steps.ready(depth); ++depth) {
            const bool last = m_steps.isLast(depth);
            Scratch* next = &scratch[(depth + 1) % 2];
            next->clear();
            const Step& step = m_steps[depth];
            for (std::uint32_t context : *contexts) {
                Cursor cursor = open(context, step);
                for (std::uint32_t e; (e = advance(cursor, step)) != XmlDocument::NONE;) {
                    if (last)
                        out.push_back(&m_doc.element(e));
                    else
                        next->push_back(e);
                }
            }
            if (last || next->empty()) return;
            contexts = next;
        }
    }

    // The first match in document order, or NONE. Depth first: the first match of a step is
    // followed down before its later ones are looked at, so the walk ends at the first complete
    // match and costs what the elements before it cost, not what all matches would.
    std::uint32_t first(std::uint32_t self) const {
        if (!m_steps.ready(0)) return XmlDocument::NONE;
        CursorStack cursors;
        std::size_t depth = 0;
        cursors[0] = open(self, m_steps[0]);
        for (;;) {
            const std::uint32_t e = advance(cursors[depth], m_steps[depth]);
            if (e == XmlDocument::NONE) {
                if (depth == 0) return XmlDocument::NONE;
                --depth;
            } else if (m_steps.isLast(depth)) {
                return e;
            } else {
                if (!m_steps.ready(depth + 1)) return XmlDocument::NONE;
                ++depth;
                cursors[depth] = open(e, m_steps[depth]);
            }
        }
    }

private:
    static const std::uint32_t SCAN = XmlDocument::NONE;

    // Where a step's walk over one context's children stands: a place in the index when one
    // of its conditions is indexed, else the next child to look at.
    struct Cursor {
        std::uint32_t key;  // the indexed condition, or SCAN
        std::uint32_t at;   // the next place in the index, or the next child
        std::uint32_t end;  // a scan's end: one past the context's subtree
    };

    // One cursor per step of the walk: the first few in place, deeper ones on the heap.
    class CursorStack {
    public:
        Cursor& operator[](std::size_t depth) {
            if (depth < SHORT) return m_short[depth];
            if (m_long.size() <= depth - SHORT) m_long.resize(depth - SHORT + 1);
            return m_long[depth - SHORT];
        }

    private:
        static const std::size_t SHORT = 4;
        Cursor m_short[SHORT];
        std::vector<Cursor> m_long;
    };

    Cursor open(std::uint32_t context, const Step& step) const {
        Cursor cursor;
        cursor.key = indexedCondition(step);
        if (cursor.key != SCAN) {
            const Condition& key = m_steps.condition(cursor.key);
            cursor.at =
                m_doc.index().first(m_doc, context, step.name, key.attr, key.value, key.length);
            cursor.end = XmlDocument::NONE;
        } else {
            cursor.at = context + 1;
            cursor.end = m_doc.subtreeEnd(context);
        }
        return cursor;
    }

    // The next child that the step selects, or NONE when there is none left.
    std::uint32_t advance(Cursor& cursor, const Step& step) const {
        if (cursor.key != SCAN) {
            while (cursor.at != XmlDocument::NONE) {
                const std::uint32_t child = m_doc.index().elementAt(cursor.at);
                cursor.at = m_doc.index().next(cursor.at);
                if (holdsAll(child, step, cursor.key)) return child;
            }
            return XmlDocument::NONE;
        }
        while (cursor.at < cursor.end) {
            const std::uint32_t child = cursor.at;
            cursor.at = m_doc.subtreeEnd(child);
            if (m_doc.nameOf(child) == step.name && holdsAll(child, step, SCAN)) return child;
        }
        return XmlDocument::NONE;
    }

    std::uint32_t indexedCondition(const Step& step) const {
        for (std::uint32_t i = step.first; i < step.first + step.count; ++i) {
            const Condition& c = m_steps.condition(i);
            if (!c.wildcard && m_doc.index().isIndexed(c.attr)) return i;
        }
        return SCAN;
    }

    // Whether e meets every condition of step but known, which the index already settled.
    bool holdsAll(std::uint32_t e, const Step& step, std::uint32_t known) const {
        for (std::uint32_t i = step.first; i < step.first + step.count; ++i) {
            const Condition& c = m_steps.condition(i);
            if (i == known || c.wildcard) continue;
            const char* value = m_doc.findAttribute(e, c.attr);
            if (!value || !textEquals(value, c.value, c.length)) return false;
        }
        return true;
    }

    const XmlDocument& m_doc;
    Steps& m_steps;
};

const XmlElement& XmlPathQueries::self() const {
    return static_cast<const XmlElement&>(*this);
}

namespace {

XmlElementListPtr collectAll(const XmlElement& self, Steps& steps) {
    XmlElementListPtr result = boost::make_shared<XmlElementList>();
    const XmlDocument& doc = self.document();
    XmlQueryRunner(doc, steps).collect(doc.indexOf(self), *result);
    return result;
}

const XmlElement* findFirst(const XmlElement& self, Steps& steps) {
    const XmlDocument& doc = self.document();
    const std::uint32_t first = XmlQueryRunner(doc, steps).first(doc.indexOf(self));
    return first == XmlDocument::NONE ? nullptr : &doc.element(first);
}

}  // namespace

XmlElementListPtr XmlPathQueries::query(const StringBase& path) const {
    Steps steps(path, self().document().names());
    return collectAll(self(), steps);
}

const XmlElement* XmlPathQueries::queryFirst(const StringBase& path) const {
    Steps steps(path, self().document().names());
    return findFirst(self(), steps);
}

XmlElementListPtr XmlPathQueries::query(const char* pathTemplate, PathValues values) const {
    Steps steps(pathTemplate, values, self().document().names());
    return collectAll(self(), steps);
}

const XmlElement* XmlPathQueries::queryFirst(const char* pathTemplate, PathValues values) const {
    Steps steps(pathTemplate, values, self().document().names());
    return findFirst(self(), steps);
}

}  // namespace TarvoHwDb
