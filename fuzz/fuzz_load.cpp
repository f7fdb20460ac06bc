// Fuzz target: the input bytes as a description file. The load code must follow the load rules
// worked out on the same bytes, every query runs with names taken from the tree and from the
// input, and the module queries must give what plain walks of the tree give.
#include <TarvoHwDb/HwDb.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "DescriptionModel.h"
#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "hwdb/QuillonHwDbImp.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::fuzz;

namespace {

// Bounds the work of one input: checkQueries runs its whole set of queries once for each name.
const std::size_t MAX_NAMES = 48;

// Attribute values of the tree (walked without recursion: nesting can be deep), then texts
// between quotes in the raw input, then a few words every query should survive.
std::vector<std::string> namesFor(const XmlElement* root, const std::uint8_t* data,
                                  std::size_t size) {
    // The set drops repeats while the vector keeps the order of arrival, which matters because
    // checkQueries takes its parameter names from the front.
    std::set<std::string> seen;
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (names.size() < MAX_NAMES && seen.insert(name).second) names.push_back(name);
    };
    // These six go in first, so the cap can't crowd them out, and they fill six of the twelve
    // places checkQueries uses for parameter names.
    for (const char* word : {"", "*", "kelvane", "kvdm", "lanex_kvdm", "jtagtsr_cntlr"}) add(word);
    if (root) {
        XmlElementList pending(1, root);
        while (!pending.empty() && names.size() < MAX_NAMES) {
            const XmlElement* e = pending.back();
            pending.pop_back();
            for (std::size_t i = 0; i < e->getAttributeCount() && i < 16; ++i)
                add(e->getAttributeValue(i));
            const XmlElementList children = e->getChildren();
            // Pushed in reverse so that the first child is popped next: names arrive parent first,
            // then child by child.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t i = 0; i < size && names.size() < MAX_NAMES; ++i) {
        if (text[i] != '"') continue;
        // Text is cut after 63 bytes or at the end of the input, so an unclosed quote still gives
        // a name. For "ab" at offset 0, end stops at 3 and the name is the two bytes between.
        std::size_t end = i + 1;
        while (end < size && text[end] != '"' && end - i < 64) ++end;
        add(std::string(text + i + 1, end - i - 1));
        // Moves past the closing quote, so that it isn't taken as the opening of the next text.
        i = end;
    }
    return names;
}

// Greedy match in order, by field values rather than by pointer, since the lists come from
// separate queries. A matched entry is used up, so {A, A} is not a subsequence of {A, B}: the
// second A finds only B and runs off the end.
bool isSubsequence(const AddrRangeList& part, const AddrRangeList& whole) {
    std::size_t j = 0;
    for (const auto& r : part) {
        while (j < whole.size() && !(whole[j]->GetPeriph() == r->GetPeriph() &&
                                     whole[j]->GetBaseAddr() == r->GetBaseAddr() &&
                                     whole[j]->GetHighAddr() == r->GetHighAddr() &&
                                     whole[j]->GetRangeId() == r->GetRangeId()))
            ++j;
        if (j == whole.size()) return false;
        ++j;
    }
    return true;
}

bool contains(const Texts& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The query with three zero filters serves as the reference: a filtered answer may leave ranges
// out of it, but not add or reorder them. This holds for every name, while the model is consulted
// only for plain ones.
void checkRanges(const HwDb& db, const DescriptionModel& model, const std::string& name, bool plain,
                 const std::uint8_t* data, std::size_t size) {
    static const unsigned filters[] = {0, 1, 2, 4, 5, 6, 0x80000000u, 0xFFFFFFFFu, 3};
    const StringBase arg(name.c_str(), name.length());
    const AddrRangeList all = db.GetAddressRanges(arg, 0, 0, 0);
    for (const auto& r : all) {
        FUZZ_CHECK(r);
        const unsigned base = r->GetBaseAddr(), high = r->GetHighAddr();
        // The size counts both ends: 0x10 to 0x1F gives 0x10. A base equal to or above the high
        // address gives 0.
        FUZZ_CHECK(r->GetSize() == (base < high ? high - base + 1 : 0));
    }
    // The last input byte picks the filters as digits in base 9: 200 gives indexes 2, 4 and 2. A
    // byte divided by 81 is at most 3, so perm takes only the first four values. Empty input picks
    // index 0 three times, which repeats the unfiltered query.
    const std::uint8_t pick = size ? data[size - 1] : 0;
    const unsigned type = filters[pick % 9], access = filters[(pick / 9) % 9],
                   perm = filters[(pick / 81) % 9];
    const AddrRangeList some = db.GetAddressRanges(arg, type, access, perm);
    FUZZ_CHECK(isSubsequence(some, all));
    if (plain) {
        FUZZ_CHECK(records(all) == model.ranges(name, 0, 0, 0));
        FUZZ_CHECK(records(some) == model.ranges(name, type, access, perm));
    }
}

void checkQueries(const HwDb& db, const DescriptionModel& model,
                  const std::vector<std::string>& names, const std::uint8_t* data,
                  std::size_t size) {
    FUZZ_CHECK(texts(db.GetComponents()) == model.allComponents());
    FUZZ_CHECK(texts(db.GetProcessors()) == model.allProcessors());
    FUZZ_CHECK(text(db.GetFPGADevice()) == model.systemInfo("DEVICE"));
    FUZZ_CHECK(text(db.GetFPGAArchitecture()) == model.systemInfo("ARCH"));
    // These three answers are not compared; the calls only have to survive the input.
    db.GetFPGAPackage();
    db.GetFPGASpeedGrade();
    db.GetHwSpecVersion();
    const Texts components = model.allComponents();
    const Texts processors = model.allProcessors();
    for (const StringBase& debug : db.GetDebugComponents())
        FUZZ_CHECK(contains(components, text(debug)));

    for (const std::string& name : names) {
        const StringBase arg(name.c_str(), name.length());
        // Names that aren't plain still go through every query and must keep the library's answers
        // consistent with each other; only the comparison with the model is skipped.
        const bool plain = isPlainValue(name);
        const Texts byType = texts(db.GetProcessors(arg));
        const Texts ofType = texts(db.GetComponents(arg));
        const Texts periph = texts(db.GetPeripherals(arg));
        FUZZ_CHECK(texts(db.GetCoprocessors(arg)) == periph);
        const bool has = db.HasComponent(arg) != 0;
        const std::string type = text(db.GetComponentType(arg));
        const std::string version = text(db.GetComponentVersion(arg));
        const std::string cls = text(db.GetComponentClass(arg));
        // Must agree for any name, including one that is no processor or isn't in the tree.
        FUZZ_CHECK(text(db.GetProcessorType(arg)) == type);
        FUZZ_CHECK(text(db.GetProcessorVersion(arg)) == version);
        const std::string memory = text(db.ClassifyMemory(arg));
        FUZZ_CHECK(memory == "BRAM" || memory == "EXT_DRAM" || memory == "EXT_SRAM_FLASH" ||
                   memory == "OTHER");
        for (const StringBase& cpu : db.GetDebugConnectedProcessors(arg))
            FUZZ_CHECK(contains(processors, text(cpu)));
        checkRanges(db, model, name, plain, data, size);
        if (plain) {
            FUZZ_CHECK(byType == model.processors(name));
            FUZZ_CHECK(ofType == model.components(name));
            FUZZ_CHECK(periph == model.peripherals(name));
            FUZZ_CHECK(has == model.hasComponent(name));
            FUZZ_CHECK(type == model.moduleAttribute(name, "MODTYPE"));
            FUZZ_CHECK(version == model.moduleAttribute(name, "HWVERSION"));
            FUZZ_CHECK(cls == model.moduleAttribute(name, "MODCLASS"));
        }
        // Capped at 12 so that the pairs stay bounded: 48 names give at most 576 lookups.
        for (std::size_t j = 0; j < names.size() && j < 12; ++j) {
            const std::string value =
                text(db.GetParameterStrValue(arg, StringBase(names[j].c_str(), names[j].size())));
            if (plain && isPlainValue(names[j]))
                FUZZ_CHECK(value == model.parameter(name, names[j]));
        }
    }
}

// The load report of the same bytes tells what the reader and the public load told.
void checkReport(const std::string& path, unsigned code, const XmlElement* tree,
                 const XmlReadError& readError) {
    LoadReport report;
    const QuillonHwDbImp imp(path.c_str(), &report);
    FUZZ_CHECK(report.code == code);
    FUZZ_CHECK(imp.IsLoaded() == (code == HwDb::ERROR_NONE));
    FUZZ_CHECK(std::string(report.codeName()) == LoadCodeName(code));
    FUZZ_CHECK(report.parseError.failed == readError.failed);
    FUZZ_CHECK(report.parseError.line == readError.line);
    FUZZ_CHECK(report.parseError.column == readError.column);
    // Compares presence only. A document that parses but is refused by the load rules must still
    // keep its root here, although IsLoaded is false.
    FUZZ_CHECK(!tree == !imp.documentElement());
    if (!tree) return;
    const char* version = tree->getAttribute("QLNVERSION");
    // A missing attribute and an empty one both give an empty formatVersion; only hasFormatVersion
    // tells them apart.
    FUZZ_CHECK(report.hasFormatVersion == (version != nullptr));
    FUZZ_CHECK(report.formatVersion == (version ? version : ""));
    FUZZ_CHECK(report.flatLayout == IsFlatLayoutVersion(version));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept between runs, so each run must write its bytes before anything loads by path.
    static MemoryFile file("fuzz-description");
    file.write(data, size);

    XmlReadError readError;
    // Uses the loader's own read options, so that failure, line and column can be compared exactly
    // in checkReport.
    const boost::shared_ptr<XmlElement> tree =
        XmlReader::readBuffer(reinterpret_cast<const char*>(data), size, false,
                              QuillonHwDbImp::readOptions(), &readError);
    FUZZ_CHECK(!tree == readError.failed);

    unsigned code = 99;
    const boost::shared_ptr<HwDb> db = CreateHwDb(file.path().c_str(), &code);
    FUZZ_CHECK(IsValid(file.path().c_str()) == code);
    FUZZ_CHECK(!db == (code != HwDb::ERROR_NONE));
    checkReport(file.path(), code, tree.get(), readError);
    // Without a tree there is nothing to build the model from, and the only code allowed is the
    // one for text that isn't well formed.
    if (!tree) {
        FUZZ_CHECK(code == HwDb::ERROR_NOT_WELL_FORMED);
        return 0;
    }
    // Built on a raw pointer into the tree, which the shared pointer above keeps alive until the
    // function returns.
    const DescriptionModel model(tree.get());
    FUZZ_CHECK(code == model.loadCode());
    // A refused description has no db, so its check ends with the load code.
    if (db) checkQueries(*db, model, namesFor(tree.get(), data, size), data, size);
    return 0;
}
