/*
 * Works out what each diagnostic is about by matching source positions. The places of all
 * diagnostics go into one sorted list, a single walk over the description looks up each element's
 * position in it, and matching elements add their instances, ranges and names to the diagnostic's
 * subject. The lists are then sorted and freed of repeats, so that equal subjects compare equal. A
 * diagnostic with a place that no element matched also gets its message as subject.
 */
#include "lint/DiagnosticSubjects.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace TarvoHwDb {
namespace Tool {

namespace {

// Line, then column; a pair compares in that order.
typedef std::pair<std::uint32_t, std::uint32_t> Place;

// What one element is about.
struct ElementSubject {
    std::vector<std::string> instances;
    std::vector<RangeName> ranges;
    std::vector<std::string> names;
};

// A missing attribute reads as empty text.
std::string attributeText(const XmlElement& e, const char* name) {
    const char* value = e.getAttribute(name);
    return value ? value : "";
}

// One place a diagnostic points at (its own or a related one).
struct WantedPlace {
    // The order ignores the diagnostic index, so one lookup finds every diagnostic that points at
    // the same place.
    Place place;
    std::size_t diagnostic;
    bool operator<(const WantedPlace& o) const { return place < o.place; }
};

// Walks every element of the view once and hands the subject of each one a diagnostic points
// at to found(diagnostic, subject): nothing is built for the others, and nothing is kept.
template <class Found>
class PlaceWalk {
public:
    // The whole walk happens in the constructor. The wanted list must already be sorted, because
    // note() searches it by halves.
    PlaceWalk(const DescriptionView& view, const std::vector<WantedPlace>& wanted, Found found)
        : m_view(view), m_wanted(wanted), m_found(found) {
        for (const DescriptionModule& m : view.modules()) walk(m);
    }

private:
    void walk(const DescriptionModule& m) {
        const std::string owner = m.instance;
        note(*m.element, [&] { return ElementSubject{{owner}, {}, {}}; });
        for (const XmlElement* p : m_view.parameters(m))
            note(*p, [&] { return ElementSubject{{owner}, {}, {attributeText(*p, "NAME")}}; });
        for (const XmlElement* b : m_view.busInterfaces(m))
            note(*b, [&] { return ElementSubject{{owner}, {}, {attributeText(*b, "NAME")}}; });
        for (const XmlElement* p : m_view.ports(m))
            note(*p, [&] { return ElementSubject{{owner}, {}, {attributeText(*p, "NAME")}}; });
        // A peripheral entry concerns two instances: the module that holds it and the one it
        // names.
        for (const XmlElement* e : m_view.peripheralEntries(m))
            note(*e, [&] {
                return ElementSubject{{owner, attributeText(*e, "INSTANCE")}, {}, {}};
            });
        // A range is identified by three parts: the module whose map holds it, the module it leads
        // to and its BASENAME.
        for (const XmlElement* r : m_view.memoryRanges(m))
            note(*r, [&] {
                const std::string module = attributeText(*r, "INSTANCE");
                return ElementSubject{
                    {owner, module}, {{owner, module, attributeText(*r, "BASENAME")}}, {}};
            });
    }
    template <class Make>
    void note(const XmlElement& e, Make make) {
        // make() runs only after a match, so other elements cost just the search. If diagnostics 0
        // and 3 both point at 12:5, the subject is built once and handed to each.
        const XmlPosition at = m_view.at(e);
        WantedPlace key{Place(at.line, at.column), 0};
        auto range = std::equal_range(m_wanted.begin(), m_wanted.end(), key);
        if (range.first == range.second) return;
        const ElementSubject subject = make();
        for (auto it = range.first; it != range.second; ++it) m_found(it->diagnostic, subject);
    }

    const DescriptionView& m_view;
    const std::vector<WantedPlace>& m_wanted;
    Found m_found;
};

template <class T>
void sortUnique(std::vector<T>& items) {
    // unique removes only neighbouring repeats, hence the sort first.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// Appends without looking for repeats; nameSubjects removes them after the walk.
void addTo(DiagnosticSubject& subject, const ElementSubject& element) {
    subject.instances.insert(subject.instances.end(), element.instances.begin(),
                             element.instances.end());
    subject.ranges.insert(subject.ranges.end(), element.ranges.begin(), element.ranges.end());
    subject.names.insert(subject.names.end(), element.names.begin(), element.names.end());
}

}  // namespace

void nameSubjects(const DescriptionView& view, std::vector<Diagnostic>& diagnostics) {
    std::vector<WantedPlace> wanted;
    // For each diagnostic, how many places it points at and how many of them the walk matched.
    std::vector<std::size_t> places(diagnostics.size(), 0), found(diagnostics.size(), 0);
    for (std::size_t k = 0; k < diagnostics.size(); ++k) {
        const Diagnostic& d = diagnostics[k];
        wanted.push_back({Place(d.at.line, d.at.column), k});
        for (const Related& r : d.related) wanted.push_back({Place(r.at.line, r.at.column), k});
        // Its own place and the related ones: with two related places, three matches are expected,
        // and two would leave one unplaced.
        places[k] = 1 + d.related.size();
    }
    if (wanted.empty()) return;
    std::sort(wanted.begin(), wanted.end());
    // Constructing this object does all the work, so the subjects are complete from the next
    // statement on.
    PlaceWalk<std::function<void(std::size_t, const ElementSubject&)> > walk(
        view, wanted, [&](std::size_t k, const ElementSubject& element) {
            addTo(diagnostics[k].subject, element);
            ++found[k];
        });
    for (std::size_t k = 0; k < diagnostics.size(); ++k) {
        Diagnostic& d = diagnostics[k];
        DiagnosticSubject& subject = d.subject;
        sortUnique(subject.instances);
        sortUnique(subject.ranges);
        sortUnique(subject.names);
        if (d.at.attribute) subject.attribute = d.at.attribute;
        // A place that is no element the walk knows: the message says what it is about.
        if (found[k] < places[k]) subject.unplaced = d.message;
    }
}

// With no loaded description there are no elements to match, so the places are not looked at.
void nameUnplacedSubjects(std::vector<Diagnostic>& diagnostics) {
    for (Diagnostic& d : diagnostics) d.subject.unplaced = d.message;
}

}  // namespace Tool
}  // namespace TarvoHwDb
