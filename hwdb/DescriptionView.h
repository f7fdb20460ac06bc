// The seam: the whole of what the library's own command-line tool (tools/) and Python module
// (python/src/) may reach beyond the public API (include/TarvoHwDb/). They include this header
// and nothing else of hwdb/ or platform/; what they need more is added here, documented, never
// reached around it. Not installed.
//
// A loaded description for tools: the database hosts get, the load report, and the module
// elements walked by the same layout rules as the library's queries (its modules, their
// parameters, bus interfaces, ports, peripheral lists and memory ranges), with the start-tag
// position of each element when the load was asked to record them. A view never changes after
// load, so any number of threads may read one at once.
#ifndef TARVOHWDB_HWDB_DESCRIPTIONVIEW_H
#define TARVOHWDB_HWDB_DESCRIPTIONVIEW_H

#include <TarvoHwDb/HwDb.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hwdb/DebugVocabulary.h"
#include "hwdb/LoadReport.h"
#include "hwdb/MemoryClass.h"
#include "hwdb/ModuleElements.h"
#include "platform/NumberConversion.h"
#include "platform/XmlDocument.h"
#include "platform/XmlPositions.h"

namespace TarvoHwDb {

class QuillonHwDbImp;

// One MODULE element of the description; every text "" when the attribute is absent.
struct DescriptionModule {
    const XmlElement* element = nullptr;
    const char* instance = "";     // INSTANCE
    const char* type = "";         // MODTYPE
    const char* version = "";      // HWVERSION
    const char* moduleClass = "";  // MODCLASS
    bool processor = false;        // IPTYPE is exactly "PROCESSOR"
};

struct DescriptionLoadOptions {
    bool positions = false;  // record every element's start-tag position (for diagnostics)
    // When given, load() appends every byte it reads from the file to it: the input read once
    // serves the load and the source lines (and a later loadBytes of the same input).
    std::string* keptBytes = nullptr;
    // The most threads the load may use, as LoadOptions::threads says (0: one per processor);
    // the answers are those of a load on one.
    unsigned threads = 1;
};

class DescriptionView {
public:
    // The one load for tools: the file at path, read once and streamed, as CreateHwDb reads
    // it. Never null and never throws for anything the file holds: memory running out is code
    // 1 with report().parseError.outOfMemory set.
    static boost::shared_ptr<const DescriptionView> load(const std::string& path,
                                                         const DescriptionLoadOptions& options);
    // The same for a description held in memory (standard input, a FIFO): the same code,
    // report, lines and columns as the load of a file holding these bytes.
    static boost::shared_ptr<const DescriptionView> loadBytes(
        const char* data, std::size_t size, const DescriptionLoadOptions& options);
    ~DescriptionView();

    // ---- The load ----
    // Whether the description loaded (report().code is ERROR_NONE).
    bool loaded() const { return bool(m_db); }
    // Code, parse error, format version and layout, whether it loaded or not.
    const LoadReport& report() const { return m_report; }
    // The public database; null when the description did not load.
    const boost::shared_ptr<HwDb>& db() const { return m_db; }
    // Version "1.1" uses the flat layout, every other accepted version the grouped one.
    bool flatLayout() const { return m_report.flatLayout; }
    // Where the load failed: the parser's line and column for a file that is not well-formed,
    // else the start tag of the element that broke a load rule (the document element for its
    // version or a missing SYSTEMINFO, SYSTEMINFO for its error mark) when positions were
    // recorded; line 0 when it loaded or nothing is known.
    XmlPosition failurePosition() const { return m_failure; }

    // ---- Modules ----
    // Every MODULE under every MODULES, in document order; empty when it did not load.
    const std::vector<DescriptionModule>& modules() const { return m_modules; }
    // The first module whose INSTANCE is exactly instance, in document order: the one every
    // query by name answers for. Null when none. The name is compared, never put into a
    // path, so any text is safe.
    const DescriptionModule* findModule(const std::string& instance) const;

    // ---- A module's elements, in document order, by the layout of the description ----
    // Parameters. Repeated names: a module may carry one parameter name more than once. Every
    // listing keeps each PARAMETER in document order; an answer by name is the first of them
    // (parameter(), as GetParameterStrValue answers); the later ones are shadowed
    // (shadowedParameters()).
    std::vector<const XmlElement*> parameters(const DescriptionModule& m) const;
    // The first PARAMETER of the module named name; null when none.
    const XmlElement* parameter(const DescriptionModule& m, const char* name) const;
    // For each of parameters, whether an earlier one has its NAME.
    static std::vector<bool> shadowedParameters(const std::vector<const XmlElement*>& parameters);
    std::vector<const XmlElement*> busInterfaces(const DescriptionModule& m) const;
    std::vector<const XmlElement*> ports(const DescriptionModule& m) const;
    // The entries of the module's PERIPHERALS lists (PERIPHERAL, or MODULE in the flat layout).
    std::vector<const XmlElement*> peripheralEntries(const DescriptionModule& m) const;
    // MEMRANGE children of the module's MEMORYMAP elements, those behind a bridge included.
    std::vector<const XmlElement*> memoryRanges(const DescriptionModule& m) const;
    // The MEMRANGE elements that GetAddressRanges(instance) reads, in its order, found by the
    // library's own path (every module of that name; the name a value, never path syntax), the
    // ranges it passes over included. Empty when no module has that name or it did not load.
    std::vector<const XmlElement*> addressMapRanges(const std::string& instance) const;

    // ---- Positions ----
    // Where e's start tag stands: line and column from 1, as editors count them; line 0 when
    // the load recorded no positions.
    XmlPosition at(const XmlElement& e) const;

private:
    DescriptionView() = default;
    DescriptionView(const DescriptionView&) = delete;
    DescriptionView& operator=(const DescriptionView&) = delete;
    template <class Load>
    static boost::shared_ptr<const DescriptionView> make(const DescriptionLoadOptions& options,
                                                         Load load);
    void indexModules();
    void noteFailure(const QuillonHwDbImp& imp);

    LoadReport m_report;
    boost::shared_ptr<HwDb> m_db;
    const QuillonHwDbImp* m_imp = nullptr;  // behind m_db; null when it did not load
    XmlPositions m_positions;
    XmlPosition m_failure;
    std::vector<DescriptionModule> m_modules;
    std::unordered_map<std::string_view, std::size_t> m_firstByInstance;
};

// Also reached through this header: the debug topology's vocabulary (hwdb/DebugVocabulary.h),
// the memory class of a module type without a description (classifyMemoryType of
// hwdb/MemoryClass.h), an element's attributes (XmlElement::getAttribute,
// and attributeOrEmpty of hwdb/ModuleElements.h) and the library's number conversion (Str2UInt,
// Str2Int of platform/NumberConversion.h), as the queries read numbers.

}  // namespace TarvoHwDb

#endif
