// The tools' view of a loaded description: one load, the module walk done once.
#include "hwdb/DescriptionView.h"

#include <cstring>
#include <memory>
#include <new>

#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

namespace {

// Children named name, or in the grouped layout the name children of every group child.
std::vector<const XmlElement*> family(const XmlElement& module, bool flat, const char* group,
                                      const char* name) {
    // The vector holds bare pointers: the elements belong to the loaded tree behind m_db, so a
    // result must not outlive the database.
    std::vector<const XmlElement*> out;
    forEachGroupedChild(module, flat, group, name,
                        [&out](const XmlElement& child) { out.push_back(&child); });
    return out;
}

}  // namespace

// m_imp is not deleted here, because make() handed that object over to the HwDb in m_db.
DescriptionView::~DescriptionView() {}

// Memory running out is code 1 whatever step it hits, as CreateHwDb answers it; the view itself
// is allocated first, so the answer needs no memory of its own.
template <class Load>
boost::shared_ptr<const DescriptionView> DescriptionView::make(
    const DescriptionLoadOptions& options, Load load) {
    boost::shared_ptr<DescriptionView> view(new DescriptionView);
    try {
        XmlPositions* positions = options.positions ? &view->m_positions : nullptr;
        // Constructing the implementation is the load itself. It writes through pointers into the
        // view, which is why the view must exist before this call.
        std::unique_ptr<QuillonHwDbImp> imp(load(&view->m_report, positions));
        if (!imp->IsLoaded()) {
            // This must come before the clear, since noteFailure reads the recorded positions, and
            // before the return, since imp and its elements are destroyed there.
            view->noteFailure(*imp);
            view->m_positions.clear();
            return view;
        }
        // The facade's storage is allocated before imp is released to it, and shared_ptr
        // deletes what it was given when its own allocation fails.
        view->m_imp = imp.get();
        view->m_db.reset(new HwDb(imp.release()));
        // This runs last because it walks the tree through m_imp. It allocates too, so memory may
        // still run out here, and the handler below then undoes a load that had succeeded.
        view->indexModules();
    } catch (const std::bad_alloc&) {
        // With m_db empty, loaded() is false. The module list and the name index have to go with
        // it, as they point to elements of the tree just given up.
        view->m_db.reset();
        view->m_imp = nullptr;
        view->m_modules.clear();
        view->m_firstByInstance.clear();
        view->m_report.code = HwDb::ERROR_NOT_WELL_FORMED;
        view->m_report.parseError.failed = true;
        view->m_report.parseError.outOfMemory = true;
    }
    return view;
}

boost::shared_ptr<const DescriptionView> DescriptionView::load(
    const std::string& path, const DescriptionLoadOptions& options) {
    // Capturing by reference is enough: make() calls the lambda before it returns and does not
    // keep it.
    return make(options, [&path, &options](LoadReport* report, XmlPositions* positions) {
        return new QuillonHwDbImp(path.c_str(), report, positions, options.keptBytes,
                                  options.threads);
    });
}

boost::shared_ptr<const DescriptionView> DescriptionView::loadBytes(
    const char* data, std::size_t size, const DescriptionLoadOptions& options) {
    return make(options, [data, size, &options](LoadReport* report, XmlPositions* positions) {
        return new QuillonHwDbImp(data, size, report, positions, options.threads);
    });
}

void DescriptionView::noteFailure(const QuillonHwDbImp& imp) {
    const XmlReadError& e = m_report.parseError;
    // A parse failure brings its own line and column, so it is reported even when no positions
    // were asked for.
    if (e.failed) {
        m_failure.line = static_cast<std::uint32_t>(e.line);
        m_failure.column = static_cast<std::uint32_t>(e.column);
        return;
    }
    const XmlElement* root = imp.documentElement();
    if (!root) return;
    const XmlElement* at = root;
    if (m_report.code == HwDb::ERROR_DESIGN_HAS_ERRORS) {
        const XmlElement* systemInfo = root->queryFirst("SYSTEMINFO");
        if (systemInfo) at = systemInfo;
    }
    m_failure = m_positions.of(*root, *at);
}

void DescriptionView::indexModules() {
    // The root is used unchecked, so this may be called only after IsLoaded() has answered true
    // and m_imp is set.
    const XmlElement* root = m_imp->documentElement();
    forEachModuleElement(*root, [this](const XmlElement& e) {
        DescriptionModule m;
        m.element = &e;
        m.instance = attributeOrEmpty(e, "INSTANCE");
        m.type = attributeOrEmpty(e, "MODTYPE");
        m.version = attributeOrEmpty(e, "HWVERSION");
        m.moduleClass = attributeOrEmpty(e, "MODCLASS");
        m.processor = std::strcmp(attributeOrEmpty(e, "IPTYPE"), "PROCESSOR") == 0;
        // A module without INSTANCE is never found by name: only a present name is a key.
        if (e.getAttribute("INSTANCE")) m_firstByInstance.emplace(m.instance, m_modules.size());
        // The index stored above is the size before this push, so it is the place m takes now. An
        // index stays right when the vector grows and moves its elements, where a pointer would
        // not. emplace leaves an existing key alone, so with the same INSTANCE at places 2 and 5
        // the name keeps leading to 2.
        m_modules.push_back(m);
    });
}

const DescriptionModule* DescriptionView::findModule(const std::string& instance) const {
    // The lookup compares the full length of instance, so a name with a NUL inside matches no key.
    auto found = m_firstByInstance.find(instance);
    return found == m_firstByInstance.end() ? nullptr : &m_modules[found->second];
}

std::vector<const XmlElement*> DescriptionView::parameters(const DescriptionModule& m) const {
    return family(*m.element, flatLayout(), "PARAMETERS", "PARAMETER");
}

const XmlElement* DescriptionView::parameter(const DescriptionModule& m, const char* name) const {
    const XmlElement* found = nullptr;
    // The callback has no way to stop the walk, so the test of found is what keeps the first match
    // from being replaced by a later one.
    forEachParameterElement(*m.element, flatLayout(), [&](const XmlElement& p) {
        if (!found && std::strcmp(attributeOrEmpty(p, "NAME"), name) == 0) found = &p;
    });
    return found;
}

// One pass over a small open-addressing table of indexes.
std::vector<bool> DescriptionView::shadowedParameters(
    const std::vector<const XmlElement*>& parameters) {
    std::vector<bool> shadowed(parameters.size(), false);
    std::vector<std::string_view> names;
    names.reserve(parameters.size());
    for (const XmlElement* p : parameters) names.emplace_back(attributeOrEmpty(*p, "NAME"));
    // The size stays a power of two, so that size - 1 works as a mask, and at least twice the
    // number of names, so that free slots remain and each probe ends. For 20 names it goes from 16
    // to 32 to 64, as 32 is still below 40.
    std::size_t size = 16;
    while (size < 2 * names.size()) size *= 2;
    const std::uint32_t EMPTY = 0xFFFFFFFFu;
    std::vector<std::uint32_t> table(size, EMPTY);
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        std::size_t slot = std::hash<std::string_view>()(names[i]) & (size - 1);
        // Linear probing, wrapping at the end of the table: it stops at a free slot or at one
        // whose index leads to an equal name.
        while (table[slot] != EMPTY && names[table[slot]] != names[i])
            slot = (slot + 1) & (size - 1);
        // A slot keeps the index of the first parameter with its name and is not overwritten, so
        // the names A, B, A, A give false, false, true, true.
        if (table[slot] == EMPTY)
            table[slot] = i;
        else
            shadowed[i] = true;
    }
    return shadowed;
}

std::vector<const XmlElement*> DescriptionView::busInterfaces(const DescriptionModule& m) const {
    return family(*m.element, flatLayout(), "BUSINTERFACES", "BUSINTERFACE");
}

std::vector<const XmlElement*> DescriptionView::ports(const DescriptionModule& m) const {
    return family(*m.element, flatLayout(), "PORTS", "PORT");
}

std::vector<const XmlElement*> DescriptionView::peripheralEntries(
    const DescriptionModule& m) const {
    // The group is walked in both layouts, hence the fixed false; only the name of the entries
    // depends on the layout.
    return family(*m.element, false, "PERIPHERALS", flatLayout() ? "MODULE" : "PERIPHERAL");
}

std::vector<const XmlElement*> DescriptionView::memoryRanges(const DescriptionModule& m) const {
    // The fixed false keeps the walk through MEMORYMAP in the flat layout as well.
    return family(*m.element, false, "MEMORYMAP", "MEMRANGE");
}

std::vector<const XmlElement*> DescriptionView::addressMapRanges(
    const std::string& instance) const {
    std::vector<const XmlElement*> out;
    const XmlElement* root = m_imp ? m_imp->documentElement() : nullptr;
    // An empty name is answered here without a query, as is a view that did not load.
    if (!root || instance.empty()) return out;
    XmlElementListPtr ranges =
        root->query("MODULES/MODULE[@INSTANCE = %s]/MEMORYMAP/MEMRANGE", {instance.c_str()});
    // Only the pointers are copied out of the query's list; the elements stay with the tree.
    out.assign(ranges->begin(), ranges->end());
    return out;
}

XmlPosition DescriptionView::at(const XmlElement& e) const {
    // Without a tree there is no root to look up from, so a view that did not load answers with a
    // default position. Otherwise e must be an element of this view's own tree.
    if (!m_imp || !m_imp->documentElement()) return XmlPosition();
    return m_positions.of(*m_imp->documentElement(), e);
}

}  // namespace TarvoHwDb
