// Load and query benchmarks on generated descriptions, each figure beside its peers.
//
//     tarvohwdb_bench --design=LABEL,LAYOUT,XML,KEYS ... [Google Benchmark flags]
//
// LAYOUT is "flat" or "grouped"; KEYS is the key file that gen_description.py wrote with XML.
// Per design it registers
//     load/LOADER/LABEL                    every loader of Loaders.h
//     QUERY/CASE/IMPL/LABEL                IMPL: tarvohwdb, pugixml (compiled XPath), hash
// where CASE is "hit" (an existing name), "miss" (an instance no module has) or "missing_param"
// (an existing instance, a parameter it lacks), and for each "call" line of the key file
//     Call/QUERY(ARGS)/tarvohwdb/LABEL     that one call, again and again
// (the wildcard reads on every design, the calls that gen_pathological.py chose on its own).
#include <TarvoHwDb/HwDb.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <unordered_map>

#include "Loaders.h"

using TarvoHwDb::StringBase;

namespace {

// What readKeys parses from one key file. The modules and params lists drive the "hit" cases, and
// params also seeds the "missing_param" and "miss" pairs, so an empty params list leaves all three
// parameter cases without keys.
struct Keys {
    std::vector<std::string> modules;                          // existing instances
    std::vector<std::pair<std::string, std::string> > params;  // existing (instance, name)
    std::vector<std::string> processors;
    std::vector<std::string> debug;                // debug module instances
    // Element 0 is the query name, so a call with two arguments has size 3; registerCalls checks
    // size minus one against the query's argument count.
    std::vector<std::vector<std::string> > calls;  // query name, then arguments
};

// The same lookups by plain hash maps: the floor for a lookup by name.
struct HashTables {
    // One module's answers: its type, and its parameter values by name. Both maps own copies of
    // the texts, so a lookup here does not touch the pugixml tree they were filled from.
    struct Module {
        std::string modtype;
        std::unordered_map<std::string, std::string> params;
    };
    std::unordered_map<std::string, Module> modules;
};

// One benchmarked description with its keys and three engines, each built from the same XML file
// on first use and then kept. A benchmark body asks for its engine before its timing loop starts,
// so building is not part of the query figures, and an engine whose benchmarks are filtered out is
// not built.
struct Design {
    // The label ends every benchmark name of the design; keyFile is kept after parsing so that
    // registerCalls can name it in an error.
    std::string label, layout, xml, keyFile;
    Keys keys;
    boost::shared_ptr<TarvoHwDb::HwDb> db;
    std::unique_ptr<pugi::xml_document> pugi;
    std::unique_ptr<HashTables> hash;

    // Anything other than "flat" counts as grouped here, which holds because parseDesign refuses
    // every third value.
    bool flat() const { return layout == "flat"; }
    // The slash belongs to the group, so that the result can be put straight before "PARAMETER":
    // flat gives "PARAMETER" and grouped gives "PARAMETERS/PARAMETER".
    const char* parameterGroup() const { return flat() ? "" : "PARAMETERS/"; }
    const char* peripheralEntry() const { return flat() ? "MODULE" : "PERIPHERAL"; }

    // Loads on the first call and hands out the same database afterwards. The reference stays good
    // as long as the Design does, because db is not reset.
    TarvoHwDb::HwDb& database() {
        if (!db) db = TarvoHwDb::CreateHwDb(xml.c_str());
        if (!db) throw std::runtime_error("cannot load " + xml);
        return *db;
    }
    // Parses on the first call. It returns the root element and not the document, so the XPath
    // expressions of registerPugi and the walk in tables() start at "MODULES" without naming the
    // root.
    pugi::xml_node pugiRoot() {
        if (!pugi) {
            pugi.reset(new pugi::xml_document);
            if (!pugi->load_file(xml.c_str())) throw std::runtime_error("pugixml: " + xml);
        }
        return pugi->document_element();
    }
    // Fills the maps from the pugixml tree, so the first call also parses the file if no pugixml
    // benchmark has done so yet.
    HashTables& tables() {
        if (hash) return *hash;
        hash.reset(new HashTables);
        const std::string params = std::string(parameterGroup()) + "PARAMETER";
        for (pugi::xml_node m : pugiRoot().child("MODULES").children("MODULE")) {
            // operator[] creates the entry or finds the earlier one, so modules that share an
            // INSTANCE share one entry, and the last of them sets modtype.
            HashTables::Module& entry = hash->modules[m.attribute("INSTANCE").value()];
            entry.modtype = m.attribute("MODTYPE").value();
            // The path is relative to the module m. emplace leaves an existing name alone, so of
            // two parameters with one name in an entry the first value stays.
            for (pugi::xpath_node p : m.select_nodes(params.c_str()))
                entry.params.emplace(p.node().attribute("NAME").value(),
                                     p.node().attribute("VALUE").value());
        }
        return *hash;
    }
};

// Held by pointer because the benchmark bodies capture a raw Design*: the vector may grow and move
// its elements, but each Design keeps its address until the program ends.
std::vector<std::unique_ptr<Design> > designs;

// Reads tab-separated lines whose first field is the kind. Lines of an unknown kind are skipped
// without a message, while a file that cannot be opened throws.
Keys readKeys(const std::string& path) {
    Keys keys;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Declared inside the loop so that a line with fewer fields leaves the rest empty instead
        // of keeping texts from the line before.
        std::string kind, a, b;
        std::getline(fields, kind, '\t');
        std::getline(fields, a, '\t');
        std::getline(fields, b, '\t');
        if (kind == "module")
            keys.modules.push_back(a);
        else if (kind == "param")
            keys.params.emplace_back(a, b);
        else if (kind == "proc")
            keys.processors.push_back(a);
        else if (kind == "debug")
            keys.debug.push_back(a);
        else if (kind == "call") {
            std::vector<std::string> call{a};
            // A query without arguments must end up with size 1: the line "call", tab,
            // "GetProcessors" leaves b empty and gives {"GetProcessors"}, which matches its
            // argument count of 0.
            if (!b.empty()) call.push_back(b);
            std::string more;
            while (std::getline(fields, more, '\t')) call.push_back(more);
            keys.calls.push_back(call);
        }
    }
    // The fixed seed gives the same order on every run with the same standard library, so runs
    // stay comparable, while the shuffle keeps lookups from following the order of the key file.
    // Processors, debug modules and calls keep their file order.
    std::mt19937 rng(7);
    std::shuffle(keys.modules.begin(), keys.modules.end(), rng);
    std::shuffle(keys.params.begin(), keys.params.end(), rng);
    return keys;
}

// Gives absent_module_0, absent_module_1 and so on. The names are not checked against the design,
// so the "miss" figures rest on no module using this pattern.
std::vector<std::string> absentModules(std::size_t n) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("absent_module_" + std::to_string(i));
    return names;
}

// Keeps each existing instance and swaps the parameter name for one of 97 made-up ones: the pair
// at index 100 asks for C_ABSENT_3. The lookup therefore finds the module and fails only at the
// parameter.
std::vector<std::pair<std::string, std::string> > absentParams(const Keys& keys) {
    std::vector<std::pair<std::string, std::string> > pairs;
    for (std::size_t i = 0; i < keys.params.size(); ++i)
        pairs.emplace_back(keys.params[i].first, "C_ABSENT_" + std::to_string(i % 97));
    return pairs;
}

// Instances no module has, each with a parameter name that exists elsewhere.
std::vector<std::pair<std::string, std::string> > absentInstancePairs(const Keys& keys) {
    // The 1000 instances repeat when there are more pairs than that: index 1003 uses
    // absent_module_3 again, with the parameter name of pair 1003.
    const std::vector<std::string> absent = absentModules(1000);
    std::vector<std::pair<std::string, std::string> > pairs;
    for (std::size_t i = 0; i < keys.params.size(); ++i)
        pairs.emplace_back(absent[i % absent.size()], keys.params[i].second);
    return pairs;
}

// Converts the keys before any timing, so that a query's figure does not include building its
// argument from a C string.
std::vector<StringBase> asStrings(const std::vector<std::string>& v) {
    std::vector<StringBase> out;
    for (const std::string& s : v) out.emplace_back(s.c_str());
    return out;
}

// Takes the smallest of the per-repetition figures that Google Benchmark passes in; v must not be
// empty, since the iterator is dereferenced unchecked.
double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// ---- load ------------------------------------------------------------------------------------

void registerLoads(Design& d) {
    struct stat info;
    // Checked while registering, so a missing description stops the program before any benchmark
    // has run. The size is also what turns load time into bytes per second.
    if (::stat(d.xml.c_str(), &info) != 0) throw std::runtime_error("no file " + d.xml);
    const int64_t bytes = info.st_size;
    for (const bench::Loader& loader : bench::loaders()) {
        // The lambda keeps this pointer until the benchmarks run, which works because loaders()
        // returns a static vector that stays in place.
        const bench::Loader* l = &loader;
        const std::string path = d.xml;
        benchmark::RegisterBenchmark(("load/" + std::string(l->name) + "/" + d.label).c_str(),
                                     [l, path, bytes](benchmark::State& state) {
                                         for (auto _ : state) {
                                             // The loaded object dies at the end of each
                                             // iteration, inside the timed loop, so the figure
                                             // covers releasing the document as well as loading
                                             // it.
                                             std::unique_ptr<bench::Loaded> held = l->load(path);
                                             if (!held) state.SkipWithError("load failed");
                                             benchmark::DoNotOptimize(held.get());
                                         }
                                         // Total bytes over all iterations: 10 loads of a
                                         // 2000-byte file report 20000, which the library divides
                                         // by the elapsed time.
                                         state.SetBytesProcessed(state.iterations() * bytes);
                                         state.counters["file_bytes"] = double(bytes);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", minimum);
    }
}

// ---- queries ---------------------------------------------------------------------------------

typedef std::function<void(benchmark::State&)> Body;

// Registers one body under NAME/LABEL. The type-erased Body is called once per benchmark run and
// holds the loop itself, so the std::function call is not paid per lookup.
void add(const std::string& name, Design& d, Body body) {
    // With --benchmark_repetitions, "min" is the figure least disturbed by other work.
    benchmark::RegisterBenchmark((name + "/" + d.label).c_str(), body)
        ->Unit(benchmark::kNanosecond)
        ->ComputeStatistics("min", minimum);
}

// Cycles through the keys so that each iteration asks for another name.
template <class T, class F>
void cycle(benchmark::State& state, const std::vector<T>& keys, F ask) {
    // Every run starts again at the first key. The list must hold at least one key, because
    // keys[i] is read before the index is compared with the size.
    std::size_t i = 0;
    for (auto _ : state) {
        ask(keys[i]);
        // Wrapping by comparison keeps a division out of the timed loop; three keys are asked as
        // 0, 1, 2, 0, 1 and so on.
        if (++i == keys.size()) i = 0;
    }
}

// Registers the library's side of the lookups. Key lists are converted here once and held by
// shared_ptr, so the copies that Google Benchmark makes of a body share one list.
void registerTarvo(Design& d) {
    Design* p = &d;
    auto modules = std::make_shared<std::vector<StringBase> >(asStrings(d.keys.modules));
    auto absent = std::make_shared<std::vector<StringBase> >(asStrings(absentModules(1000)));
    typedef std::vector<std::pair<StringBase, StringBase> > Pairs;
    // Turns pairs of std::string into pairs of StringBase, again ahead of timing.
    auto asPairs = [](const std::vector<std::pair<std::string, std::string> >& v) {
        auto pairs = std::make_shared<Pairs>();
        for (const auto& k : v) pairs->emplace_back(k.first.c_str(), k.second.c_str());
        return pairs;
    };
    auto params = asPairs(d.keys.params);
    auto noParams = asPairs(absentParams(d.keys));
    auto absentPairs = asPairs(absentInstancePairs(d.keys));

    // Makes a body for one key list, so hit, missing_param and miss run the same code and differ
    // only in what they ask for.
    auto paramBody = [p](std::shared_ptr<Pairs> keys) {
        return [p, keys](benchmark::State& s) {
            // Fetched before cycle starts its loop, so a first-time load stays out of the figure.
            TarvoHwDb::HwDb& db = p->database();
            cycle(s, *keys, [&](const std::pair<StringBase, StringBase>& k) {
                benchmark::DoNotOptimize(db.GetParameterStrValue(k.first, k.second));
            });
        };
    };
    add("GetParameterStrValue/hit/tarvohwdb", d, paramBody(params));
    add("GetParameterStrValue/missing_param/tarvohwdb", d, paramBody(noParams));
    add("GetParameterStrValue/miss/tarvohwdb", d, paramBody(absentPairs));

    // Both pairs must have the same type to form one initializer list; make_pair turns the
    // literals "hit" and "miss" into const char* although their lengths differ.
    for (auto which : {std::make_pair("hit", modules), std::make_pair("miss", absent)}) {
        // A named copy that the lambdas capture by value, since "which" is gone when the
        // benchmarks run.
        auto keys = which.second;
        add(std::string("GetComponentType/") + which.first + "/tarvohwdb", d,
            [p, keys](benchmark::State& s) {
                TarvoHwDb::HwDb& db = p->database();
                cycle(s, *keys, [&](const StringBase& k) {
                    benchmark::DoNotOptimize(db.GetComponentType(k));
                });
            });
        add(std::string("HasComponent/") + which.first + "/tarvohwdb", d,
            [p, keys](benchmark::State& s) {
                TarvoHwDb::HwDb& db = p->database();
                cycle(s, *keys,
                      [&](const StringBase& k) { benchmark::DoNotOptimize(db.HasComponent(k)); });
            });
    }

    auto procs = std::make_shared<std::vector<StringBase> >(asStrings(d.keys.processors));
    add("GetPeripherals/hit/tarvohwdb", d, [p, procs](benchmark::State& s) {
        TarvoHwDb::HwDb& db = p->database();
        // Sums the list sizes of all iterations, and kAvgIterations later divides by the iteration
        // count. Two processors with 10 and 20 peripherals give 60 after four iterations, reported
        // as 15.
        std::size_t returned = 0;
        cycle(s, *procs, [&](const StringBase& k) {
            // The list is built and destroyed within the iteration, so both costs belong to the
            // figure.
            TarvoHwDb::StringList r = db.GetPeripherals(k);
            returned += r.size();
            benchmark::DoNotOptimize(r.data());
        });
        s.counters["returned"] =
            benchmark::Counter(double(returned), benchmark::Counter::kAvgIterations);
    });
    add("GetAddressRanges/hit/tarvohwdb", d, [p, procs](benchmark::State& s) {
        TarvoHwDb::HwDb& db = p->database();
        std::size_t returned = 0;
        cycle(s, *procs, [&](const StringBase& k) {
            TarvoHwDb::AddrRangeList r = db.GetAddressRanges(k, 0, 0, 0);
            returned += r.size();
            benchmark::DoNotOptimize(r.data());
        });
        s.counters["returned"] =
            benchmark::Counter(double(returned), benchmark::Counter::kAvgIterations);
    });
    // Each debug module gets a benchmark of its own with its name in the title, where the
    // processors above share one that cycles through them.
    for (const std::string& debug : d.keys.debug) {
        const StringBase name(debug.c_str());
        add("GetDebugConnectedProcessors/" + debug + "/tarvohwdb", d,
            [p, name](benchmark::State& s) {
                TarvoHwDb::HwDb& db = p->database();
                std::size_t returned = 0;
                for (auto _ : s) {
                    TarvoHwDb::StringList r = db.GetDebugConnectedProcessors(name);
                    returned += r.size();
                    benchmark::DoNotOptimize(r.data());
                }
                s.counters["returned"] =
                    benchmark::Counter(double(returned), benchmark::Counter::kAvgIterations);
            });
    }
}

// One call of a query by its name: what it returned, counted in texts or ranges (a single
// value counts 1 when it is not empty).
typedef std::function<std::size_t(const TarvoHwDb::HwDb&, const std::vector<StringBase>&)> Call;
// The arguments without the query name: a[0] here is call[1] of the key file.
typedef std::vector<StringBase> Args;

// A value that exists but is empty counts 0, the same as one that was not found.
std::size_t one(const StringBase& value) {
    return value.empty() ? 0 : 1;
}

// Per query name: the number of arguments and the call.
const std::map<std::string, std::pair<std::size_t, Call> >& callable() {
    using TarvoHwDb::HwDb;
    // Built on the first call and shared afterwards. The lambdas index a[0] and a[1] unchecked, so
    // the number beside each must match what its lambda reads; registerCalls compares that number
    // with the arguments given. A new query needs an entry here before a key file can name it.
    static const std::map<std::string, std::pair<std::size_t, Call> > calls = {
        {"GetParameterStrValue",
         {2,
          [](const HwDb& db, const Args& a) { return one(db.GetParameterStrValue(a[0], a[1])); }}},
        {"GetComponentType",
         {1, [](const HwDb& db, const Args& a) { return one(db.GetComponentType(a[0])); }}},
        {"GetComponentVersion",
         {1, [](const HwDb& db, const Args& a) { return one(db.GetComponentVersion(a[0])); }}},
        {"HasComponent",
         {1, [](const HwDb& db, const Args& a) { return std::size_t(db.HasComponent(a[0])); }}},
        {"GetPeripherals",
         {1, [](const HwDb& db, const Args& a) { return db.GetPeripherals(a[0]).size(); }}},
        {"GetAddressRanges",
         {1,
          [](const HwDb& db, const Args& a) { return db.GetAddressRanges(a[0], 0, 0, 0).size(); }}},
        {"GetDebugConnectedProcessors",
         {1, [](const HwDb& db,
                const Args& a) { return db.GetDebugConnectedProcessors(a[0]).size(); }}},
        {"GetProcessors",
         {0, [](const HwDb& db, const Args&) { return db.GetProcessors().size(); }}},
        {"GetComponents",
         {1, [](const HwDb& db, const Args& a) { return db.GetComponents(a[0]).size(); }}},
        {"GetDebugComponents",
         {0, [](const HwDb& db, const Args&) { return db.GetDebugComponents().size(); }}},
    };
    return calls;
}

void registerCalls(Design& d) {
    Design* p = &d;
    for (const std::vector<std::string>& call : d.keys.calls) {
        auto found = callable().find(call[0]);
        // An unknown query or a wrong argument count stops the program while registering. readKeys
        // puts the name into every call, so size() - 1 cannot wrap below zero.
        if (found == callable().end() || found->second.first != call.size() - 1)
            throw std::runtime_error("bad call in " + d.keyFile + ": " + call[0]);
        const Call run = found->second.second;
        std::string title = call[0] + "(";
        Args args;
        for (std::size_t i = 1; i < call.size(); ++i) {
            // Commas go between arguments only: the arguments "cpu" and "C_X" give
            // "GetParameterStrValue(cpu,C_X", and the closing bracket is added at registration.
            title += (i > 1 ? "," : "") + call[i];
            args.emplace_back(call[i].c_str());
        }
        add("Call/" + title + ")/tarvohwdb", d, [p, run, args](benchmark::State& s) {
            TarvoHwDb::HwDb& db = p->database();
            std::size_t returned = 0;
            // Adding up the result and reporting it afterwards keeps the calls from being
            // optimized away. Each iteration goes through the std::function in run, so its small
            // cost is part of these figures.
            for (auto _ : s) returned += run(db, args);
            s.counters["returned"] =
                benchmark::Counter(double(returned), benchmark::Counter::kAvgIterations);
        });
    }
}

// A pugixml XPath compiled once with the instance bound as $i; answer runs it for one key.
template <class Answer>
Body pugiByInstance(Design* p, const std::string& path, const std::vector<std::string>& keys,
                    Answer answer) {
    // The body owns copies of the path and keys, because the caller's strings are gone by the time
    // the benchmark runs.
    return [p, path, keys, answer](benchmark::State& s) {
        pugi::xml_node root = p->pugiRoot();
        pugi::xpath_variable_set vars;
        // The variable must exist before the query is compiled, since pugixml rejects an
        // expression with an unknown variable. The set is also declared before the query because
        // the query refers to it while it lives.
        vars.add("i", pugi::xpath_type_string);
        pugi::xpath_query q(path.c_str(), &vars);
        cycle(s, keys, [&](const std::string& k) {
            // Changes the bound value only; the compiled expression is reused, so no iteration
            // pays for parsing XPath.
            vars.set("i", k.c_str());
            answer(q, root);
        });
    };
}

// pugixml's compiled XPath doing the same lookups, with the names bound as variables.
void registerPugi(Design& d) {
    Design* p = &d;
    const std::string module = "MODULES/MODULE[@INSTANCE = $i]";
    // For a grouped design this is MODULES/MODULE[@INSTANCE = $i]/PARAMETERS/PARAMETER[@NAME =
    // $n]; a flat one lacks the PARAMETERS step.
    const std::string param = module + "/" + d.parameterGroup() + "PARAMETER[@NAME = $n]";
    const std::string periph = module + "/PERIPHERALS/" + d.peripheralEntry();
    auto pairBody = [p, param](std::vector<std::pair<std::string, std::string> > keys) {
        return [p, param, keys](benchmark::State& s) {
            pugi::xml_node root = p->pugiRoot();
            pugi::xpath_variable_set vars;
            vars.add("i", pugi::xpath_type_string);
            vars.add("n", pugi::xpath_type_string);
            pugi::xpath_query q(param.c_str(), &vars);
            cycle(s, keys, [&](const std::pair<std::string, std::string>& k) {
                vars.set("i", k.first.c_str());
                vars.set("n", k.second.c_str());
                // A miss yields a null node, whose attribute reads as an empty text in pugixml, so
                // no check is needed. Copying into a std::string makes this side pay for an owned
                // result, as the hash side does.
                benchmark::DoNotOptimize(
                    std::string(q.evaluate_node(root).node().attribute("VALUE").value()));
            });
        };
    };
    add("GetParameterStrValue/hit/pugixml", d, pairBody(d.keys.params));
    add("GetParameterStrValue/missing_param/pugixml", d, pairBody(absentParams(d.keys)));
    add("GetParameterStrValue/miss/pugixml", d, pairBody(absentInstancePairs(d.keys)));

    const std::vector<std::string> absent = absentModules(1000);
    for (auto which : {std::make_pair("hit", d.keys.modules), std::make_pair("miss", absent)}) {
        add(std::string("GetComponentType/") + which.first + "/pugixml", d,
            pugiByInstance(
                p, module, which.second, [](const pugi::xpath_query& q, pugi::xml_node root) {
                    benchmark::DoNotOptimize(
                        std::string(q.evaluate_node(root).node().attribute("MODTYPE").value()));
                }));
        add(std::string("HasComponent/") + which.first + "/pugixml", d,
            pugiByInstance(p, module, which.second,
                           [](const pugi::xpath_query& q, pugi::xml_node root) {
                               // The result converts to true when a module matched, so this reads
                               // no attribute and copies no text.
                               benchmark::DoNotOptimize(bool(q.evaluate_node(root)));
                           }));
    }
    add("GetPeripherals/hit/pugixml", d,
        pugiByInstance(p, periph, d.keys.processors,
                       [](const pugi::xpath_query& q, pugi::xml_node root) {
                           std::vector<std::string> names;
                           for (const pugi::xpath_node& n : q.evaluate_node_set(root))
                               names.push_back(n.node().attribute("INSTANCE").value());
                           // std::unique drops only neighbouring duplicates, so sorting has to
                           // come first: b, a, b becomes a, b, b and then a, b.
                           std::sort(names.begin(), names.end());
                           names.erase(std::unique(names.begin(), names.end()), names.end());
                           benchmark::DoNotOptimize(names.data());
                       }));
}

// Registers the hash map side for parameters, types and presence, the three lookups its tables can
// answer.
void registerHash(Design& d) {
    Design* p = &d;
    const std::vector<std::string> absent = absentModules(1000);
    auto pairBody = [p](std::vector<std::pair<std::string, std::string> > keys) {
        return [p, keys](benchmark::State& s) {
            // Building the tables happens here, ahead of the timed loop. The const reference also
            // rules out operator[], which would insert the names that miss.
            const HashTables& t = p->tables();
            cycle(s, keys, [&](const std::pair<std::string, std::string>& k) {
                std::string value;
                auto m = t.modules.find(k.first);
                if (m != t.modules.end()) {
                    auto v = m->second.params.find(k.second);
                    // An unknown instance or parameter leaves value empty, and a hit pays for
                    // copying the text out of the map.
                    if (v != m->second.params.end()) value = v->second;
                }
                benchmark::DoNotOptimize(value);
            });
        };
    };
    add("GetParameterStrValue/hit/hash", d, pairBody(d.keys.params));
    add("GetParameterStrValue/missing_param/hash", d, pairBody(absentParams(d.keys)));
    add("GetParameterStrValue/miss/hash", d, pairBody(absentInstancePairs(d.keys)));
    for (auto which : {std::make_pair("hit", d.keys.modules), std::make_pair("miss", absent)}) {
        auto keys = which.second;
        add(std::string("GetComponentType/") + which.first + "/hash", d,
            [p, keys](benchmark::State& s) {
                const HashTables& t = p->tables();
                cycle(s, keys, [&](const std::string& k) {
                    std::string value;
                    auto m = t.modules.find(k);
                    if (m != t.modules.end()) value = m->second.modtype;
                    benchmark::DoNotOptimize(value);
                });
            });
        add(std::string("HasComponent/") + which.first + "/hash", d,
            [p, keys](benchmark::State& s) {
                const HashTables& t = p->tables();
                cycle(s, keys, [&](const std::string& k) {
                    benchmark::DoNotOptimize(t.modules.count(k) != 0);
                });
            });
    }
}

// Takes LABEL,LAYOUT,XML,KEYS and returns false for a wrong shape. A comma inside a path makes
// five parts and is refused. An unreadable key file throws from readKeys instead of returning
// false.
bool parseDesign(const std::string& spec) {
    std::vector<std::string> parts;
    std::istringstream in(spec);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (parts.size() != 4 || (parts[1] != "flat" && parts[1] != "grouped")) return false;
    std::unique_ptr<Design> d(new Design);
    d->label = parts[0];
    d->layout = parts[1];
    d->xml = parts[2];
    d->keyFile = parts[3];
    d->keys = readKeys(d->keyFile);
    designs.push_back(std::move(d));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Collects what belongs to Google Benchmark. The loop starts at 0 so that the program name
    // stays first, where Initialize expects it.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // The prefix has 9 characters, which is also where the specification starts; a shorter
        // argument simply compares unequal.
        if (arg.compare(0, 9, "--design=") == 0) {
            if (!parseDesign(arg.substr(9))) {
                std::fprintf(stderr, "bad --design=%s (want LABEL,flat|grouped,XML,KEYS)\n",
                             arg.c_str() + 9);
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    // Registration waits until all arguments are parsed, so a bad specification ends the program
    // before anything is registered.
    for (auto& d : designs) {
        registerLoads(*d);
        registerTarvo(*d);
        registerCalls(*d);
        registerPugi(*d);
        registerHash(*d);
    }
    int n = static_cast<int>(rest.size());
    // Initialize removes the flags it knows and lowers n accordingly; whatever is left besides the
    // program name is then reported as unrecognized and ends the program with 2.
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
