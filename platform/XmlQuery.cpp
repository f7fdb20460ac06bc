// Path queries on the element tree; the path language is described in XmlQuery.h.
#include "platform/XmlDocument.h"

#include <boost/container/small_vector.hpp>
#include <boost/make_shared.hpp>
#include <cstring>

namespace TarvoHwDb {

namespace {

struct Condition {
    std::uint32_t attr;  // NONE when no element carries this attribute name
    const char* value;
    std::size_t length;
    bool wildcard;
};

struct Step {
    std::uint32_t name;  // NONE when no element carries this name
    Condition conditions[MAX_CONDITIONS_PER_PREDICATE];
    std::size_t count;
};

// Reads steps off a path, one at a time.
class PathParser {
public:
    PathParser(const char* begin, const char* end, const NameTable& names)
        : m_p(begin), m_end(end), m_names(names) {}

    bool atEnd() const { return m_p == m_end; }

    // Parses the next step; false when the text there is not a step.
    bool next(Step& step) {
        step.count = 0;
        const char* nameBegin = m_p;
        while (m_p != m_end && *m_p != '/' && *m_p != '[') ++m_p;
        if (m_p == nameBegin) return false;
        step.name = m_names.find(nameBegin, static_cast<std::size_t>(m_p - nameBegin));
        if (m_p != m_end && *m_p == '[' && !predicate(step)) return false;
        if (m_p == m_end) return true;
        if (*m_p != '/') return false;
        ++m_p;
        return m_p != m_end;  // a trailing "/" leaves an empty step
    }

private:
    bool predicate(Step& step) {
        ++m_p;  // '['
        skipBlanks();
        if (m_p == m_end) return false;
        if (*m_p == '@') {
            if (!condition(step, ']')) return false;
        } else {
            for (;;) {
                if (!take('(') || !condition(step, ')')) return false;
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
    bool condition(Step& step, char close) {
        skipBlanks();
        if (!take('@') || step.count == MAX_CONDITIONS_PER_PREDICATE) return false;
        const char* attrBegin = m_p;
        while (m_p != m_end && *m_p != ' ' && *m_p != '\t' && *m_p != '=' && *m_p != close) ++m_p;
        if (m_p == attrBegin) return false;
        Condition& c = step.conditions[step.count++];
        c.attr = m_names.find(attrBegin, static_cast<std::size_t>(m_p - attrBegin));
        skipBlanks();
        if (!take('=')) return false;
        if (m_p != m_end && *m_p == ' ') ++m_p;
        const char* valueBegin = m_p;
        while (m_p != m_end && *m_p != close) ++m_p;
        if (m_p == m_end) return false;
        c.value = valueBegin;
        c.length = static_cast<std::size_t>(m_p - valueBegin);
        c.wildcard = c.length == 1 && *valueBegin == '*';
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
        if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    const char* m_p;
    const char* m_end;
    const NameTable& m_names;
};

}  // namespace

class XmlQueryRunner {
public:
    explicit XmlQueryRunner(const XmlDocument& doc) : m_doc(doc) {}

    template <class Out>
    void run(const XmlElement& self, const StringBase& path, Out& out) const;

    // Appends to out the children of context that step selects.
    template <class List>
    void select(std::uint32_t context, const Step& step, List& out) const {
        const Condition* key = indexedCondition(step);
        if (key) {
            m_doc.index().forEach(m_doc, context, step.name, key->attr, key->value, key->length,
                                  [&](std::uint32_t child) {
                                      if (holdsAll(child, step, key)) out.push_back(&m_doc.element(child));
                                  });
            return;
        }
        const std::uint32_t end = m_doc.subtreeEnd(context);
        for (std::uint32_t c = context + 1; c < end; c = m_doc.subtreeEnd(c))
            if (m_doc.nameOf(c) == step.name && holdsAll(c, step, nullptr))
                out.push_back(&m_doc.element(c));
    }

    // Whether no element at all can match: an unknown name, or a condition on an attribute
    // that nothing carries.
    static bool selectsNothing(const Step& step) {
        if (step.name == XmlDocument::NONE) return true;
        for (std::size_t i = 0; i < step.count; ++i)
            if (!step.conditions[i].wildcard && step.conditions[i].attr == XmlDocument::NONE)
                return true;
        return false;
    }

private:
    const Condition* indexedCondition(const Step& step) const {
        for (std::size_t i = 0; i < step.count; ++i)
            if (!step.conditions[i].wildcard && m_doc.index().isIndexed(step.conditions[i].attr))
                return &step.conditions[i];
        return nullptr;
    }

    bool holdsAll(std::uint32_t e, const Step& step, const Condition* known) const {
        for (std::size_t i = 0; i < step.count; ++i) {
            const Condition& c = step.conditions[i];
            if (&c == known || c.wildcard) continue;
            const char* value = m_doc.findAttribute(e, c.attr);
            if (!value || !textEquals(value, c.value, c.length))
                return false;
        }
        return true;
    }

    const XmlDocument& m_doc;
};

namespace {

// Keeps the first element it is given; the matches of one step come in document order.
struct FirstMatch {
    const XmlElement* first = nullptr;
    void push_back(const XmlElement* e) {
        if (!first) first = e;
    }
};

}  // namespace

// Runs path from self and hands the matches of its last step to out. Steps before the last
// collect into two small buffers that take turns, so a short path allocates nothing.
template <class Out>
void XmlQueryRunner::run(const XmlElement& self, const StringBase& path, Out& out) const {
    typedef boost::container::small_vector<const XmlElement*, 16> Scratch;
    PathParser parser(path.c_str(), path.c_str() + path.length(), m_doc.names());
    Scratch scratch[2];
    const XmlElement* const start = &self;
    const XmlElement* const* context = &start;
    std::size_t contextSize = 1;
    Step step;
    for (int turn = 0;; turn ^= 1) {
        if (!parser.next(step)) return;
        const bool last = parser.atEnd();
        if (selectsNothing(step)) return;
        if (last) {
            // A path that fails to parse matches nothing, so out sees nothing before this.
            for (std::size_t i = 0; i < contextSize; ++i)
                select(m_doc.indexOf(*context[i]), step, out);
            return;
        }
        Scratch& next = scratch[turn];
        next.clear();
        for (std::size_t i = 0; i < contextSize; ++i)
            select(m_doc.indexOf(*context[i]), step, next);
        if (next.empty()) return;  // later steps cannot find anything below nothing
        context = next.data();
        contextSize = next.size();
    }
}

const XmlElement& XmlPathQueries::self() const {
    return static_cast<const XmlElement&>(*this);
}

XmlElementListPtr XmlPathQueries::query(const StringBase& path) const {
    XmlElementListPtr result = boost::make_shared<XmlElementList>();
    XmlQueryRunner(self().document()).run(self(), path, *result);
    return result;
}

const XmlElement* XmlPathQueries::queryFirst(const StringBase& path) const {
    FirstMatch match;
    XmlQueryRunner(self().document()).run(self(), path, match);
    return match.first;
}

}  // namespace TarvoHwDb
