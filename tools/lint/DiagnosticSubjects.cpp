#include "lint/DiagnosticSubjects.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace TarvoHwDb {
namespace Tool {

namespace {

typedef std::pair<std::uint32_t, std::uint32_t> Place;

// What one element is about.
struct ElementSubject {
    std::vector<std::string> instances;
    std::vector<RangeName> ranges;
    std::vector<std::string> names;
};

std::string attributeText(const XmlElement& e, const char* name) {
    const char* value = e.getAttribute(name);
    return value ? value : "";
}

// The subject of every element that a wanted place names, walked once over the view.
class PlaceIndex {
public:
    PlaceIndex(const DescriptionView& view, std::set<Place> wanted)
        : m_view(view), m_wanted(std::move(wanted)) {
        for (const DescriptionModule& m : view.modules()) add(m);
    }
    const ElementSubject* find(const Location& at) const {
        auto found = m_subjects.find(Place(at.line, at.column));
        return found == m_subjects.end() ? nullptr : &found->second;
    }

private:
    void add(const DescriptionModule& m) {
        const std::string owner = m.instance;
        note(*m.element, {{owner}, {}, {}});
        for (const XmlElement* p : m_view.parameters(m))
            note(*p, {{owner}, {}, {attributeText(*p, "NAME")}});
        for (const XmlElement* b : m_view.busInterfaces(m))
            note(*b, {{owner}, {}, {attributeText(*b, "NAME")}});
        for (const XmlElement* p : m_view.ports(m))
            note(*p, {{owner}, {}, {attributeText(*p, "NAME")}});
        for (const XmlElement* e : m_view.peripheralEntries(m))
            note(*e, {{owner, attributeText(*e, "INSTANCE")}, {}, {}});
        for (const XmlElement* r : m_view.memoryRanges(m)) {
            const std::string module = attributeText(*r, "INSTANCE");
            note(*r, {{owner, module}, {{owner, module, attributeText(*r, "BASENAME")}}, {}});
        }
    }
    void note(const XmlElement& e, ElementSubject subject) {
        const XmlPosition at = m_view.at(e);
        const Place place(at.line, at.column);
        if (m_wanted.count(place)) m_subjects.emplace(place, std::move(subject));
    }

    const DescriptionView& m_view;
    const std::set<Place> m_wanted;
    std::map<Place, ElementSubject> m_subjects;
};

template <class T>
void sortUnique(std::vector<T>& items) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

void addTo(DiagnosticSubject& subject, const ElementSubject& element) {
    subject.instances.insert(subject.instances.end(), element.instances.begin(),
                             element.instances.end());
    subject.ranges.insert(subject.ranges.end(), element.ranges.begin(), element.ranges.end());
    subject.names.insert(subject.names.end(), element.names.begin(), element.names.end());
}

}  // namespace

void nameSubjects(const DescriptionView& view, std::vector<Diagnostic>& diagnostics) {
    std::set<Place> wanted;
    for (const Diagnostic& d : diagnostics) {
        wanted.insert(Place(d.at.line, d.at.column));
        for (const Related& r : d.related) wanted.insert(Place(r.at.line, r.at.column));
    }
    if (wanted.empty()) return;
    const PlaceIndex index(view, std::move(wanted));
    for (Diagnostic& d : diagnostics) {
        DiagnosticSubject subject;
        bool placed = true;
        std::vector<const Location*> places = {&d.at};
        for (const Related& r : d.related) places.push_back(&r.at);
        for (const Location* at : places) {
            const ElementSubject* element = index.find(*at);
            if (element)
                addTo(subject, *element);
            else
                placed = false;
        }
        sortUnique(subject.instances);
        sortUnique(subject.ranges);
        sortUnique(subject.names);
        if (d.at.attribute) subject.attribute = d.at.attribute;
        if (!placed) subject.unplaced = d.message;
        d.subject = std::move(subject);
    }
}

void nameUnplacedSubjects(std::vector<Diagnostic>& diagnostics) {
    for (Diagnostic& d : diagnostics) d.subject.unplaced = d.message;
}

}  // namespace Tool
}  // namespace TarvoHwDb
