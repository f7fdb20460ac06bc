#!/usr/bin/python3
"""Turns the results of scripts/bench into docs/performance.md."""
import argparse
import datetime
import json
import math
import os
import platform
import statistics
import subprocess

LOADERS = [("read", "bytes read (floor)"), ("expat", "bare expat parse"),
           ("pugixml", "pugixml load_file"), ("libxml2", "libxml2 xmlReadFile"),
           ("tarvohwdb", "TarvoHwDb CreateHwDb"),
           ("tarvohwdb-4", "TarvoHwDb CreateHwDb, 4 threads")]
WILDCARD = ["GetParameterStrValue(*,C_BASEADDR)", "GetComponentType(*)", "HasComponent(*)"]
SHARED_SIZES = [10000, 40000]
SHARED_CALLS = [("shared", "GetDebugConnectedProcessors(jtag_bus)"),
                ("shared", "GetDebugConnectedProcessors(jtag_chain)"),
                ("shared-soft", "GetDebugConnectedProcessors(kv_debug)"),
                ("shared-soft", "GetDebugConnectedProcessors(lkv_debug)"),
                ("shared", "GetProcessors()"), ("shared", "GetDebugComponents()"),
                ("shared", "GetComponentType(cpu)"), ("shared", "HasComponent(cpu)"),
                ("shared", "GetParameterStrValue(cpu,C_NONE)"), ("shared", "GetPeripherals(cpu)"),
                ("shared", "GetAddressRanges(cpu)")]
HUB_SIZES = [100, 1000, 10000, 100000]
HUB_CALLS = ["GetPeripherals(hub)", "GetAddressRanges(hub)", "GetPeripherals(*)",
             "GetAddressRanges(*)", "GetParameterStrValue(*,C_NONE)", "GetComponents(*)",
             "GetProcessors()", "GetDebugComponents()", "GetComponentVersion(*)"]
SCALAR = [("GetParameterStrValue", "hit"), ("GetParameterStrValue", "missing_param"),
          ("GetParameterStrValue", "miss"), ("GetComponentType", "hit"),
          ("GetComponentType", "miss"), ("HasComponent", "hit"), ("HasComponent", "miss")]


PARAM_NOTE = ("the PARAMETERS step walks the module's child groups: dependent reads out of "
              "cache at large N; see below")
HIT_NOTE = ("a hit is checked against the tree: about four dependent reads out of cache at "
            "large N, where the hash map stays in cache; see below")


def scalar_note(query, case):
    if query == "GetParameterStrValue" and case != "miss":
        return PARAM_NOTE
    return HIT_NOTE if case == "hit" else ""

ANALYSIS = [
    "**Load.** The reader streams the file through expat in 64 KiB chunks and appends each "
    "element (24 bytes) to one array and each attribute to one arena: its name id (4 bytes), "
    "its value's length in one byte (255 standing for any longer one) and the value with its "
    "NUL, so an element's attributes lie side by side and passing over one reads no text. "
    "Both are reserved from the file size. Names are interned through a small cache keyed by "
    "the parser's own name pointers (checked against the text), so most names cost no hash. "
    "For the indexed attributes (INSTANCE, MODTYPE, IPTYPE, NAME) the handler records the "
    "element and the hash of the key (parent, child name, attribute, value) while the value is "
    "still in cache; after the parse one backward pass over the elements that hold any links "
    "equal keys into chains in document order and fills an open-addressing table whose slots "
    "hold a hash tag and the key's attribute, so building and probing touch the tree only when "
    "tags agree. The arrays ask for no huge pages (see *Huge pages* below). The floor is the "
    "bare parse: the tokenizer, the "
    "well-formedness checks and the attribute normalisation happen with or without handlers.",
    "**What the load paid for (profile of 2026-12-25).** The previous report had the load at "
    "1.33× and 1.26× bare expat at N = 10,000. Sampled with `perf record -e cpu-clock` (this "
    "machine's virtual CPUs have no hardware counters), a load of grouped-10000 spent 58 % of "
    "its time in expat, 24 % in the kernel giving the tree's new pages their first contents "
    "(`init_pages_in_batches` under the page faults of the element, attribute, value and index "
    "arrays: on this virtual machine first-touched memory costs far more than its size "
    "suggests, and the share varies from run to run), 13 % in the handlers and the index and "
    "the rest in `strlen` and `memcpy`; at N = 100,000 the kernel's share was 31 %. Counted "
    "with callgrind on grouped-1000, expat executes the same instructions with and without our "
    "handlers (577 and 576 million): what we add is 15 % more instructions and, above all, "
    "memory. The cost a caller did not ask for was the table of attributes (name id and value "
    "offset, 8 bytes each) beside the values, and an index build that walked every attribute "
    "again: the attribute's name and length now stand in the value arena (5 bytes), and the "
    "index build passes over elements that hold no indexed attribute. The tree is 9 % "
    "smaller (peak memory, grouped and flat: 1.28× and 1.33× the file at N = 10,000 in the "
    "run of that day, from 1.40× and 1.46×; 1.21× and 1.26× at N = 100,000 measured apart, "
    "from 1.32× and 1.38×), "
    "the load executes about as many instructions as before (0.5 % more on flat-1000, where "
    "the second header write outweighs the lighter index build), and taking turns with the "
    "previous build, the least CPU time (`perf stat -e task-clock`) of 15 loads fell to 0.91× "
    "(grouped) and 0.98× (flat) at N = 10,000 and of 30 loads to 0.98× at N = 1,000; the "
    "median of pairs at N = 100,000 was 0.86–0.91×. Positions are "
    "recorded only when the tool asks for them, and the out-of-memory and budget checks cost a "
    "compare each; neither showed in the profile. At N = 100 a load takes about 4 ms, and "
    "what stays is fixed: some 200 first-touched 4 KiB pages of the new arrays and the "
    "library's first calls. The lookups' ratios to *hash* at N = 10,000 read high in the run "
    "of that day because the hash maps stayed in cache (a parameter hit about 45 ns, 208 ns in "
    "the report before) while ours took about 240 ns (653 ns before); the previous build, run "
    "beside it on the same keys, gave the same ratios.",
    "**Huge pages (measured 2026-12-25).** The tree's arrays used to be advised for huge "
    "pages (`MADV_HUGEPAGE`) as they were reserved, so that lookups would not pay the "
    "page-table walks of 4 KiB pages. On this machine the advice cost the load far more than "
    "it gave the lookups: the kernel hands freed memory back to the host, and a huge page is "
    "then a block the host clears anew when it is first touched (`init_pages_in_batches`, 19 "
    "to 28 % of a load of grouped-10000 on one thread). Taking turns on pinned cores (8 "
    "rounds at N = 10,000, 2 at N = 100,000), with the advice for every array, for none and "
    "for each alone (elements, attribute arena, index occurrences, index slots): no array's "
    "advice paid for itself. At N = 100,000 the kernel's time of a load was 2.6 to 2.9 s with "
    "every array advised and 0.5 s with none on one thread, 2.8 to 3.5 s and 1.0 to 1.2 s on "
    "four, and the index slots alone, the smallest array, still added 0.1 to 0.3 s. The "
    "lookups (the query benchmarks, the two builds taking turns, 3 rounds at N = 10,000 and "
    "2 at N = 100,000) moved within their spread at N = 10,000 (median of all pairs 1.07×); "
    "at N = 100,000 the hits took 1.1 to 1.5 times as long in 4 KiB pages (50 to 250 ns more "
    "a call) and the misses 0.8 to 1.0 times: a host would need millions of lookups to win "
    "back what one load saves, so no array asks for huge pages any more. Build against "
    "build, interleaved with bare expat (paired medians, bests in "
    "brackets): one thread at N = 10,000 from 1.47× to 1.22× bare expat (grouped; 0.89 to "
    "0.69 s) and from 1.42× to 1.24× (flat; 0.72 to 0.65 s); four threads from 0.64× to "
    "0.52× (0.34 to 0.32 s) and from 0.58× to 0.46× (0.31 to 0.29 s); at N = 100,000 one "
    "thread from 1.53× to 1.11× (11.0 to 7.0 s) and from 1.48× to 1.36× (7.3 to 5.9 s), four "
    "threads from 0.73× to 0.52× (4.3 to 3.0 s) and from 0.64× to 0.51× (3.9 to 3.0 s). Peak "
    "memory is the same either way. Tried the same day and not kept: copying each short value "
    "into the arena while measuring it, in place of `strlen` and `memcpy` (1.8 % more "
    "instructions, and a paired median of 1.01× and 0.98× the load's time).",
    "**libxml2.** The load target against libxml2 is bounded by expat's own speed relative to "
    "libxml2 on this machine: a loader built on expat can be at most (libxml2 time / bare "
    "expat time) faster than libxml2, and the tables show that ratio for each N.",
    "**Memory.** What stays resident is the element array, the attribute arena (together "
    "about 1.0 times the file) and the index (occurrences 8 bytes each, slots 8 bytes at a "
    "load of at most three quarters). The room reserved from the file size and never written "
    "costs no resident pages; where the system backs large allocations with huge pages on its "
    "own (transparent huge pages set to *always*), the one holding an array's last elements is "
    "faulted in whole, so before the index is built the room past each array's end is given "
    "back (`MADV_DONTNEED`) and adds nothing to the peak.",
    "**Lookups.** Each call formats its path with `doFormat` (one allocation), parses it, "
    "looks each element and attribute name up in the name table (a miss there ends the query "
    "at once) and answers each step with an attribute predicate by one probe of the index; "
    "single-value lookups take the first match without building a result list. In cache "
    "(N = 100) that is roughly 1,900 instructions for `GetComponentType` (counted with "
    "callgrind): formatting and parsing the path, three name lookups, one probe. A plain hash "
    "map lookup of the same key is a few hundred, which is where the ratio to *hash* comes "
    "from: the path language is run anew on every call, by rule. At N = 10,000 the tree is "
    "about 80 MB, well past the L3 cache; a hit costs about four dependent memory reads "
    "(slot, occurrence, element, its attributes), and `GetParameterStrValue` also walks the "
    "module's three to five child groups to reach PARAMETERS. The hash maps of the *hash* "
    "column hold only modules and parameters, a smaller and more cache-friendly set, so their "
    "growth with N is the memory hierarchy's floor rather than a like-for-like one.",
    "**Lists.** `GetPeripherals` and `GetAddressRanges` run one indexed lookup for the module "
    "and then walk only its own PERIPHERALS or MEMORYMAP children, so their cost per returned "
    "item stays flat across N. `GetAddressRanges` runs one more path query per range (the "
    "child test), as its rules ask, taking only its first match.",
    "**First matches.** A single-value query finds its first match depth first: each step's "
    "first candidate is followed down the rest of the path before the step's next one is looked "
    "at, through the index chain or the children as the step allows, so the walk ends at the "
    "first complete match in document order and costs what the elements before it cost. Before, "
    "each step collected all its matches first; measured on the previous tree with the same "
    "benchmark (2026-12-22), `GetParameterStrValue(\"*\", \"C_BASEADDR\")` took 4.2 µs at hub-100 "
    "and 16.6 ms at hub-100,000, and `GetComponentType(\"cpu\")` 90 µs at shared-40000, where "
    "every one of 40,000 modules of the name was collected.",
    "**Shared names.** The debug queries look every processor up by name, once per processor. "
    "When N processors share one instance name each lookup meets all N modules of that name, so "
    "the shared-name descriptions cost N² steps before: `jtag_bus` 0.83 s at 10,000 processors "
    "and 11.6 s at 40,000, `jtag_chain` 0.68 s and 10.9 s, `kv_debug` 0.48 s and 7.8 s (same "
    "run as above). Now each query keeps a table, for that call only, of the answers by instance "
    "name, so each name is looked up once and its modules are walked once; nothing is kept "
    "between calls or in the database. The rest of the cost is the lists themselves: 40,000 "
    "names copied into the processor list, the list of hard processors and the answer, whose "
    "growth past the caches (and glibc handing large blocks back to the system after each call) "
    "makes 4× the processors cost somewhat more than 4×.",
]

# ---- Where the lead drops in the load's and gen's own paragraphs ------------------------------
# The paragraphs below are the load's and gen's engineers' words on how their code works and
# what their profiles found. Figures the run measures belong in the tables, not here: a figure
# written into these paragraphs is a dated measurement and says so.


def load_threads_paragraphs():
    """The load on threads: printed after the load's tables."""
    return [
        "**Load on threads.** `CreateHwDb(path, &code, options)` with `options.threads` above "
        "one (the tool and the Python module ask for one thread per processor) reads a "
        "description of 4 MiB or more in twice as many pieces as threads, each thread taking "
        "the next piece none has taken, so that a thread sharing its core with other work does "
        "less of it. A parser reads the start of the document up to the first child of MODULES "
        "(refusing a document type declaration and any encoding but UTF-8 and US-ASCII); the "
        "stretches between the split targets (the file size divided by the pieces) are scanned "
        "on the threads at once, each from its own first `<`, and a stretch whose first `<` is "
        "not where the scan before it ended is scanned again from there; a split point is the "
        "first start tag at depth 2 of its stretch. Each piece is parsed by its own expat "
        "parser with a declaration and its parents' start tags before it and their end tags "
        "after it; the parse itself proves the split (a split inside a comment, a section, an "
        "instruction, a tag or a deeper element fails the piece, and any failure reads the file "
        "whole). The first piece's tree becomes the whole: the later pieces' elements, "
        "attributes (their name ids renamed in the order the whole read meets them, so even the "
        "ids are the read whole's), index occurrences and positions are copied into place on "
        "the threads, one array at a time for all pieces, each piece's pages given back as "
        "they are copied, so the peak "
        "stays within a few MB of the load on one thread. The index is then built on one "
        "thread. Below 4 MiB the load stays on the caller's thread: at N = 100 (0.7 MB) "
        "nothing is started.",
        "Profiled on 2026-12-25 (`perf record`, four threads, grouped-10000, six pinned "
        "cores, the machine's load average near 10): 54 % of the samples in expat and 18 % in "
        "the kernel clearing memory touched for the first time, all of it while the pieces are "
        "joined: copying the pieces' attributes into the joined tree's arena (10 %), their "
        "elements (4 %) and the index's occurrences (3 %). Timed apart: the survey 2 ms, the "
        "split scan 21 to 25 ms, the pieces 215 to 255 ms (8 pieces of about 8.4 MB, each "
        "parsed at about 84 MB/s a thread, in two rounds), the join about 20 ms and the index "
        "21 to 31 ms on one thread. Four bare expat parses in four processes at once each ran "
        "as fast as one alone: the pieces scale, and they are most of the time. A quarter of "
        "the one-thread load plus the scan, the join and the index is already about 0.35x bare "
        "expat, so that target needs the join's first-touch clearing and the scan off the "
        "critical path (the pieces parsed into the memory that becomes the joined tree), not "
        "only a faster index.",
        "Tried that day and not kept: the pieces in huge pages, and 1 to 6 pieces per thread, "
        "changed the pieces' time by less than the machine's noise; the index built on the "
        "load's threads (each thread linking the keys whose first slot lies in its share of "
        "the table) gave the same lookups and took the index from 21 to 31 ms to about 20, "
        "but lint then needed more than twice check's address space with the load forced into "
        "pieces, the bound every command keeps.",
    ]


def gen_paragraphs():
    """gen's speed: printed after gen's tables (its method stands above them)."""
    return [
        "gen renders its outputs, and the large parts of the header, the Rust module and the "
        "export, on up to four threads each, never more than the CPUs it may use. Timed inside "
        "gen on 2026-12-25 on grouped-10000 on six pinned cores, median of ten runs: after the "
        "load (as long as check), lint's refusals take about 45 ms on one thread (70 ms before "
        "they looked each module's map up by hash instead of comparing it with every processor's "
        "name, and read a module's parameter names only as far as a search goes); the model "
        "about 85 ms (the maps and modules on every allowed CPU, each run of 64 modules keeping "
        "its parameters in one allocation apiece: the threads otherwise queued on the "
        "allocator's one arena for every module); the header plan about 55 ms on one thread "
        "while the JSON export, which reads the model alone, already renders; the header, the "
        "Rust constants and the linker regions then about 70 ms (75 before their numbers were "
        "appended in place rather than formatted into a string apiece, a fifth less CPU). All "
        "that gen adds after the load came to 264 ms against 291 ms before (flat-10000: 223 "
        "against 252). Writing files of the outputs' sizes from memory, one thread a file (the "
        "*write floor* line), takes 25 to 35 ms: the writes are not what holds gen back. lint's "
        "checks on a thread of their own beside the model or beside the plan gain nothing: the "
        "plan then takes 100 to 120 ms instead of 55, both allocating from the one arena. The "
        "tool keeps one allocator arena so that every command stays within twice check's "
        "address space (more arenas took the modules from 170 to 37 ms, at 64 MiB of address "
        "space each). The 1.5x target was set when check loaded on one thread; on every core "
        "check now takes about a quarter of that, and what gen adds (lint's refusals, the "
        "model, the plan, 125 MB of text) would have to fit in half of it: on one thread for "
        "the plan and the refusals it does not.",
    ]



def sh(cmd):
    try:
        return subprocess.run(cmd, shell=True, capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


def machine():
    cpu = sh("lscpu | sed -n 's/^Model name: *//p' | head -1") or platform.processor()
    cores = os.cpu_count()
    mem = sh("awk '/MemTotal/ {printf \"%.0f GiB\", $2/1048576}' /proc/meminfo")
    l3 = sh("lscpu | sed -n 's/^L3 cache: *//p'")
    thp = sh("cat /sys/kernel/mm/transparent_hugepage/enabled")
    gcc = sh("c++ --version | head -1")
    pkgs = sh("dpkg-query -W -f='${Package} ${Version}\\n' libexpat1 libpugixml1v5 libxml2 "
              "python3-lxml libbenchmark1debian 2>/dev/null | tr '\\n' ';'")
    load = sh("cat /proc/loadavg | cut -d' ' -f1-3")
    return [("CPU", "%s, %s logical CPUs, L3 %s" % (cpu, cores, l3 or "?")), ("Memory", mem),
            ("Kernel", platform.release() + ", transparent huge pages: " + thp),
            ("Compiler", gcc + ", Release (-O3)"), ("Libraries", pkgs.rstrip(";").replace(";", "; ")),
            ("CPUs this run was allowed", "%d (`taskset`; the one-thread loaders use one, the "
             "four-thread load up to four)" % allowed_cpus()),
            ("Load average at the end of the run", load + " (the machine is shared)")]


def load_gbench(path):
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "min":
                continue
            name = b["run_name"]
        else:
            name = b["name"]
        name = "/".join(p for p in name.split("/") if ":" not in p)  # drop min_time:, repeats:
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        out[name] = dict(b, ns=b["real_time"] * scale)
    return out


def load_jsonl(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def fmt_ns(ns):
    if ns is None:
        return "–"
    if ns >= 1e9:
        return "%.2f s" % (ns / 1e9)
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e4:
        return "%.1f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def median(values):
    return statistics.median(values) if values else None


def paired_ratios(times, against):
    """times[k] / against[k] for every round k in both (dicts of round to seconds)."""
    return [times[k] / against[k] for k in sorted(times) if against.get(k)]


RESULTS = None  # the results folder, once main has it


def rounds_of(n):
    return "%d round%s" % (n, "" if n == 1 else "s")


def allowed_cpus():
    """The CPUs scripts/bench was allowed (it notes them), else those of this process."""
    try:
        with open(os.path.join(RESULTS, "cpus")) as f:
            return int(f.read())
    except (OSError, ValueError, TypeError):
        return len(os.sched_getaffinity(0))


def fmt_x(x, digits=2):
    return "–" if x is None else ("%.*f×" % (digits, x))


GEN_HEADING = "## The command-line tool: gen against check"
GEN_TARGET = "gen, all four outputs for every processor, ≤ 1.5× check, grouped-10000"
GEN_STACK_TARGET = ("gen, all four outputs and the Rust constants for every processor, ≤ 1.5× "
                    "check, grouped-10000")


def update_gen_section(results, out):
    """Rewrites only gen's section and its target row of an existing report."""
    r = Report.__new__(Report)
    r.lines, r.checks = [], []
    r.gen_section(results)
    with open(out) as f:
        text = f.read().split("\n")
    # The section: replaced where it stands, else put before the analysis (or the end).
    if GEN_HEADING in text:
        start = text.index(GEN_HEADING) - 1
        end = next((i for i in range(start + 2, len(text)) if text[i].startswith("## ")), len(text))
        text[start:end] = r.lines
    else:
        at = next((i for i, l in enumerate(text) if l.startswith("## Where the time goes")),
                  next((i for i, l in enumerate(text) if l.startswith("## How to reproduce")),
                       len(text)))
        text[at - 1:at - 1] = r.lines
    rows = ["| %s | %s | %s | %s | %s |" % c for c in r.checks]
    text = [l for l in text if not l.startswith("| " + GEN_TARGET.split(",")[0] + ",")]
    targets = text.index("## Targets")
    last = next(i for i in range(targets + 4, len(text)) if not text[i].startswith("|"))
    text[last:last] = rows
    with open(out, "w") as f:
        f.write("\n".join(text))


def group(n):
    return "{:,}".format(int(n))


class Report:
    def __init__(self, results, sizes):
        self.sizes = sizes
        self.results = results
        self.q = load_gbench(os.path.join(results, "queries.json"))
        self.q.update(load_gbench(os.path.join(results, "debug.json")))
        self.q.update(load_gbench(os.path.join(results, "slow.json")))
        # Loads: best time and highest peak over the rounds, per file and loader, and each
        # round's time (results without a round number count a loader's runs of a file).
        self.rss, self.rounds, self.load_rounds = {}, 0, {}
        for r in load_jsonl(os.path.join(results, "rss.jsonl")):
            key = (r["label"], r["loader"])
            best = self.rss.setdefault(key, dict(r, runs=0))
            best["seconds"] = min(best["seconds"], r["seconds"])
            best["peak_kib"] = max(best["peak_kib"], r["peak_kib"])
            best["runs"] += 1
            self.rounds = max(self.rounds, best["runs"])
            self.load_rounds.setdefault(key, {})[r.get("round", best["runs"])] = r["seconds"]
        self.skipped = load_jsonl(os.path.join(results, "skipped.jsonl"))
        self.lxml = {}
        for r in load_jsonl(os.path.join(results, "lxml.jsonl")):
            self.lxml[(r["label"], r["query"], r.get("case"))] = r["ns"]
        # The tool: best time per file and command; lint's diagnostics per file.
        self.tool = {}
        for r in load_jsonl(os.path.join(results, "tool.jsonl")):
            key = (r["label"], r["command"])
            self.tool[key] = min(self.tool.get(key, r["seconds"]), r["seconds"])
        self.lint = {r["label"]: r["counts"] for r in load_jsonl(os.path.join(results, "lint.jsonl"))}
        self.lines = []
        self.checks = []

    def w(self, line=""):
        self.lines.append(line)

    def qns(self, query, case, impl, label):
        b = self.q.get("%s/%s/%s/%s" % (query, case, impl, label))
        return b["ns"] if b and not b.get("error_occurred") else None

    def check(self, what, value, limit, ok, note=""):
        self.checks.append((what, value, limit, "met" if ok else "**not met**", note))

    def rounds_text(self):
        """"5 rounds", with the sizes run in fewer named: "5 rounds (3 at N = 100,000)"."""
        fewer = []
        for n in self.sizes:
            runs = max((r["runs"] for (label, _), r in self.rss.items()
                        if label.endswith("-%d" % n)), default=self.rounds)
            if runs < self.rounds:
                fewer.append("%d at N = %s" % (runs, group(n)))
        return rounds_of(self.rounds) + (" (%s)" % ", ".join(fewer) if fewer else "")

    def load_median(self, label, loader):
        return median(list(self.load_rounds.get((label, loader), {}).values()))

    def paired(self, label, loader, against="expat"):
        """The median over the rounds of loader's time over against's in the same round, and
        how many rounds both ran in; (None, 0) when they share none."""
        ratios = paired_ratios(self.load_rounds.get((label, loader), {}),
                               self.load_rounds.get((label, against), {}))
        return median(ratios), len(ratios)

    def best_ratio(self, label, loader, against="expat"):
        a, b = self.rss.get((label, loader)), self.rss.get((label, against))
        return a["seconds"] / b["seconds"] if a and b else None

    def load_section(self):
        self.w("## Load")
        self.w()
        self.w("Each load runs in a fresh process (`bench/load_rss`); the loaders of one file take "
               "turns, %s. *best* and *median* are a loader's best and median round, peak "
               "memory the process's highest VmHWM over the rounds (its own start-up of about "
               "4.6 MB included), bytes read the floor. *paired* is the median over the rounds "
               "of the loader's time over bare expat's in the same round; the verdicts use it "
               "(see Method)." % self.rounds_text())
        for layout in ("grouped", "flat"):
            self.load_table(layout)
        self.load_threads_table()
        for layout in ("grouped", "flat"):
            for n in self.sizes:
                self.load_checks("%s-%d" % (layout, n), n)
        self.w()
        for paragraph in load_threads_paragraphs():
            self.w(paragraph)
            self.w()

    def load_table(self, layout):
        self.w()
        self.w("### %s layout (QLNVERSION \"%s\")" % (layout.capitalize(),
                                                   "1.2" if layout == "grouped" else "1.1"))
        self.w()
        self.w("| N | file | loader | best | median | MB/s (best) | peak memory | peak / file | "
               "best / bare expat best | paired / bare expat |")
        self.w("|---|---|---|---|---|---|---|---|---|---|")
        for n in self.sizes:
            label = "%s-%d" % (layout, n)
            for loader, title in LOADERS:
                r = self.rss.get((label, loader))
                if not r:
                    continue
                size, seconds, peak = r["bytes"], r["seconds"], r["peak_kib"] * 1024
                paired, _ = self.paired(label, loader)
                self.w("| %s | %.1f MB | %s | %s | %s | %.0f | %.1f MB | %s | %s | %s |" % (
                    group(n), size / 1e6, title, fmt_ns(seconds * 1e9),
                    fmt_ns(self.load_median(label, loader) * 1e9), size / seconds / 1e6,
                    peak / 1e6, fmt_x(peak / size), fmt_x(self.best_ratio(label, loader)),
                    fmt_x(paired)))
        skipped = {}
        for s in self.skipped:
            if s["label"].startswith(layout + "-"):
                skipped.setdefault((s["label"], s["loader"]), []).append(s)
        for (label, loader), rounds in sorted(skipped.items()):
            self.w()
            self.w("Not run: %s on %s in %d of %d rounds (the last time, %s)." % (
                dict(LOADERS).get(loader, loader), label, len(rounds), self.rounds,
                rounds[-1]["reason"]))

    def load_threads_table(self):
        """Serial and four-thread loads side by side, each ratio as paired median (best)."""
        labels = ["%s-%d" % (layout, n) for layout in ("grouped", "flat") for n in self.sizes]
        labels = [l for l in labels if (l, "tarvohwdb-4") in self.rss]
        if not labels:
            return
        both = lambda label, loader, against="expat": "%s (%s)" % (
            fmt_x(self.paired(label, loader, against)[0]),
            fmt_x(self.best_ratio(label, loader, against)))
        peak = lambda label, loader: fmt_x(self.rss[(label, loader)]["peak_kib"] * 1024 /
                                           self.rss[(label, loader)]["bytes"])
        self.w()
        self.w("### On one thread and on four")
        self.w()
        self.w("`CreateHwDb` (one thread) and `CreateHwDb` with `LoadOptions::threads = 4`, each "
               "against bare expat: the median of the rounds' paired ratios, the ratio of the "
               "best rounds in brackets. This run was allowed %d CPUs." % allowed_cpus())
        self.w()
        self.w("| file | bare expat (best) | pugixml / expat | 1 thread / expat | "
               "4 threads / expat | 4 threads / 1 thread | peak / file, 1 thread | "
               "peak / file, 4 threads |")
        self.w("|---|---|---|---|---|---|---|---|")
        for label in labels:
            expat = self.rss.get((label, "expat"))
            self.w("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
                label, fmt_ns(expat["seconds"] * 1e9) if expat else "–", both(label, "pugixml"),
                both(label, "tarvohwdb"), both(label, "tarvohwdb-4"),
                both(label, "tarvohwdb-4", "tarvohwdb"),
                peak(label, "tarvohwdb") if (label, "tarvohwdb") in self.rss else "–",
                peak(label, "tarvohwdb-4")))

    def load_checks(self, label, n):
        """The load's target rows of one file; each time verdict on the paired median."""
        def bests(loader, against="expat"):
            return "ratio of bests %s, %s paired" % (
                fmt_x(self.best_ratio(label, loader, against)),
                rounds_of(self.paired(label, loader, against)[1]))

        ours, _ = self.paired(label, "tarvohwdb")
        if ours is not None:
            self.check("load ≤ 1.25× bare expat, %s" % label, fmt_x(ours), "1.25×", ours <= 1.25,
                       bests("tarvohwdb"))
        faster, _ = self.paired(label, "libxml2", "tarvohwdb")
        if faster is not None:
            floor, _ = self.paired(label, "libxml2")
            self.check("load ≥ 1.5× faster than libxml2, %s" % label, fmt_x(faster), "1.5×",
                       faster >= 1.5, "%s; libxml2 / bare expat here: %s" % (
                           bests("libxml2", "tarvohwdb"), fmt_x(floor)))
        if n not in (10000, 100000):
            return
        for loader, what in (("tarvohwdb", "peak memory"),
                             ("tarvohwdb-4", "peak memory on 4 threads")):
            r = self.rss.get((label, loader))
            if r:
                x = r["peak_kib"] * 1024 / r["bytes"]
                self.check("%s ≤ 1.4× file, %s" % (what, label), fmt_x(x), "1.4×", x <= 1.4,
                           "highest of %s" % rounds_of(r["runs"]))
        pieces, _ = self.paired(label, "tarvohwdb-4")
        if pieces is not None:
            pugi, _ = self.paired(label, "pugixml")
            note = "%s; pugixml / bare expat here: %s" % (bests("tarvohwdb-4"), fmt_x(pugi))
            if allowed_cpus() < 4:
                note += "; only %d CPUs were allowed: the threads shared them" % allowed_cpus()
            self.check("load on 4 threads ≤ 0.35× bare expat, %s" % label, fmt_x(pieces),
                       "0.35×", pieces <= 0.35, note)

    def query_section(self):
        self.w()
        self.w("## Lookups by name")
        self.w()
        self.w("Grouped layout. Each iteration asks for another name of a shuffled list of 1,000 "
               "(existing instances and parameters sampled by the generator; `miss` is an "
               "instance no module has, `missing_param` an existing instance and a parameter it "
               "lacks). *hash* is the floor: `std::unordered_map<std::string, …>` lookups of the "
               "same keys (instance, then parameter name in a per-module map), the result "
               "copied out as ours is. *pugixml* runs a compiled `xpath_query` with the names "
               "bound as variables, *lxml* a compiled `etree.XPath` the same way.")
        for n in self.sizes:
            label = "grouped-%d" % n
            self.w()
            self.w("### N = %s" % group(n))
            self.w()
            self.w("| query | case | TarvoHwDb | hash | ours / hash | pugixml XPath | pugixml / ours | lxml XPath | lxml / ours |")
            self.w("|---|---|---|---|---|---|---|---|---|")
            for query, case in SCALAR:
                ours = self.qns(query, case, "tarvohwdb", label)
                h = self.qns(query, case, "hash", label)
                pugi = self.qns(query, case, "pugixml", label)
                lx = self.lxml.get((label, query, case))
                self.w("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                    query, case, fmt_ns(ours), fmt_ns(h), fmt_x(ours / h if ours and h else None, 1),
                    fmt_ns(pugi), fmt_x(pugi / ours if pugi and ours else None, 0), fmt_ns(lx),
                    fmt_x(lx / ours if lx and ours else None, 0)))
                if ours and h and n == max(s for s in self.sizes if s <= 10000):
                    self.check("%s %s ≤ 5× hash, %s" % (query, case, label), fmt_x(ours / h, 1),
                               "5×", ours / h <= 5, scalar_note(query, case))
                if n == 10000 and ours and pugi:
                    self.check("%s %s ≥ 1,000× faster than pugixml, %s" % (query, case, label),
                               fmt_x(pugi / ours, 0), "1,000×", pugi / ours >= 1000)
                if n == 10000 and ours and lx:
                    self.check("%s %s ≥ 10,000× faster than lxml, %s" % (query, case, label),
                               fmt_x(lx / ours, 0), "10,000×", lx / ours >= 10000)
        if 100 in self.sizes and 10000 in self.sizes:
            self.w()
            self.w("### Growth from N = 100 to N = 10,000")
            self.w()
            self.w("| query | case | TarvoHwDb | hash |")
            self.w("|---|---|---|---|")
            for query, case in SCALAR:
                a, b = self.qns(query, case, "tarvohwdb", "grouped-100"), self.qns(query, case, "tarvohwdb", "grouped-10000")
                ha, hb = self.qns(query, case, "hash", "grouped-100"), self.qns(query, case, "hash", "grouped-10000")
                self.w("| %s | %s | %s | %s |" % (query, case, fmt_x(b / a if a and b else None),
                                                  fmt_x(hb / ha if ha and hb else None)))
                if a and b:
                    self.check("%s %s growth N=100 → 10,000" % (query, case), fmt_x(b / a),
                               "2.5×", b / a <= 2.5, scalar_note(query, case))

    def output_section(self):
        self.w()
        self.w("## Lists: cost against what they return")
        self.w()
        self.w("Each processor of the generated designs has about 50 peripherals and memory ranges, "
               "whatever N is, so a cost that stays flat across N is proportional to the output.")
        self.w()
        self.w("| query | N | TarvoHwDb | returned | per item | pugixml XPath | lxml XPath |")
        self.w("|---|---|---|---|---|---|---|")
        for query in ("GetPeripherals", "GetAddressRanges"):
            first = None
            for n in self.sizes:
                label = "grouped-%d" % n
                b = self.q.get("%s/hit/tarvohwdb/%s" % (query, label))
                if not b:
                    continue
                returned = b.get("returned", 0)
                pugi = self.qns(query, "hit", "pugixml", label)
                lx = self.lxml.get((label, query, "hit"))
                self.w("| %s | %s | %s | %.1f | %s | %s | %s |" % (
                    query, group(n), fmt_ns(b["ns"]), returned,
                    fmt_ns(b["ns"] / returned) if returned else "–", fmt_ns(pugi), fmt_ns(lx)))
                if returned and first is None:
                    first = b["ns"] / returned
                elif returned and n == 10000:
                    r = (b["ns"] / returned) / first
                    self.check("%s per item, N=100 → 10,000" % query, fmt_x(r), "flat (≈1×)", r <= 2.5)
                if not returned:
                    self.check("%s returns ranges (%s)" % (query, label), "0 returned", "> 0", False,
                               "not built yet on this branch: pending")

    def call(self, text, label):
        b = self.q.get("Call/%s/tarvohwdb/%s" % (text, label))
        return b if b and not b.get("error_occurred") else None

    def wildcard_section(self):
        self.w()
        self.w("## Wildcard reads")
        self.w()
        self.w("Single-value reads with the instance name \"*\": the first module in document order "
               "that has the parameter or attribute, which is near the start of each file. "
               "*grouped-N* are the descriptions above; *hub-N* hold N small modules after one "
               "processor that lists them all (`bench/gen_pathological.py`), so N reaches 100,000 "
               "in 43 MB.")
        families = [("grouped", self.sizes), ("hub", HUB_SIZES)]
        for family, sizes in families:
            labels = ["%s-%d" % (family, n) for n in sizes]
            self.w()
            self.w("| query | " + " | ".join("N = %s" % group(n) for n in sizes) + " | growth |")
            self.w("|---|" + "---|" * (len(sizes) + 1))
            for text in WILDCARD:
                found = [self.call(text, label) for label in labels]
                times = [b["ns"] if b else None for b in found]
                growth = times[-1] / times[0] if times[0] and times[-1] else None
                self.w("| %s (%s) | %s | %s |" % (text, family, " | ".join(fmt_ns(t) for t in times),
                                                  fmt_x(growth)))
                if growth is not None:
                    self.check("%s growth %s-%d → %s-%d" % (text, family, sizes[0], family, sizes[-1]),
                               fmt_x(growth), "2×", growth <= 2)

    def slow_section(self):
        self.w()
        self.w("## Descriptions built to be slow")
        self.w()
        self.w("`bench/gen_pathological.py`. *shared-N*: N processors that all carry the instance "
               "name \"cpu\" and nothing else but the last, which has the debug interfaces and "
               "ports, then a JTAG controller of each variant and a kvdm and a lanex_kvdm module "
               "(*shared-soft-N*: the processors are kelvane ones). Every query must cost at most "
               "about the description's size plus its answer's, times a log factor: 4× the "
               "processors may cost at most 5×.")
        self.w()
        self.w("| query | file | N = 10,000 | N = 40,000 | ratio | returned |")
        self.w("|---|---|---|---|---|---|")
        for family, text in SHARED_CALLS:
            a, b = (self.call(text, "%s-%d" % (family, n)) for n in SHARED_SIZES)
            if not a or not b:
                continue
            r = b["ns"] / a["ns"]
            self.w("| %s | %s | %s | %s | %s | %.0f → %.0f |" % (
                text, family, fmt_ns(a["ns"]), fmt_ns(b["ns"]), fmt_x(r, 1), a.get("returned", 0),
                b.get("returned", 0)))
            self.check("%s, %s 10,000 → 40,000" % (text, family), fmt_x(r, 1), "5×", r <= 5)
            if text.startswith("GetDebugConnectedProcessors"):
                self.check("%s, %s-40000" % (text, family), fmt_ns(b["ns"]), "100 ms",
                           b["ns"] <= 100e6)
        self.w()
        self.w("*hub-N*: one processor lists every one of N modules as its peripheral and maps each "
               "in its memory map (a tenth behind a bridge); the queries walk the whole list or "
               "every module. With n = N plus what the call returned, the bound is n log n: the "
               "last column gives the time over n, first and last file, and the check holds the "
               "time over n · log2 n to at most 2× growth from N = 100 to 100,000 (sorting the "
               "peripheral names is the log factor; the rest is linear, and past the caches).")
        self.w()
        self.w("| query | " + " | ".join("N = %s" % group(n) for n in HUB_SIZES) +
               " | per unit, first → last |")
        self.w("|---|" + "---|" * (len(HUB_SIZES) + 1))
        for text in HUB_CALLS:
            found = [self.call(text, "hub-%d" % n) for n in HUB_SIZES]
            cells, units, bounds = [], [], []
            for n, b in zip(HUB_SIZES, found):
                if not b:
                    cells.append("–")
                    units.append(None)
                    bounds.append(None)
                    continue
                returned = b.get("returned", 0)
                cells.append("%s (%s)" % (fmt_ns(b["ns"]), group(returned)))
                units.append(b["ns"] / (n + returned))
                bounds.append(b["ns"] / ((n + returned) * math.log2(n + returned)))
            r = bounds[-1] / bounds[0] if bounds[0] and bounds[-1] else None
            self.w("| %s | %s | %s → %s |" % (text, " | ".join(cells),
                                            fmt_ns(units[0]) if units[0] else "–",
                                            fmt_ns(units[-1]) if units[-1] else "–"))
            if r is not None and not text.startswith(("GetProcessors", "GetDebugComponents",
                                                      "GetComponentVersion")):
                self.check("%s time / (n log n), hub-100 → hub-100000" % text, fmt_x(r), "2×",
                           r <= 2)

    def debug_section(self):
        self.w()
        self.w("## Debug topology")
        self.w()
        self.w("`GetDebugConnectedProcessors` on N = 1,000 designs with 16 and 64 processors "
               "(8 and 32 kelvane processors behind as many KVDEBUG ports of the kvdm module, "
               "8 and 32 corx processors on the JTAG chain and on the JTAGTSR bus interfaces).")
        self.w()
        self.w("| debug module | 16 processors | 64 processors | ratio (target ≤ 5×) | returned |")
        self.w("|---|---|---|---|---|")
        for inst in ("kv_debug", "jtag_chain", "jtag_bus"):
            a = self.q.get("GetDebugConnectedProcessors/%s/tarvohwdb/debug-16" % inst)
            b = self.q.get("GetDebugConnectedProcessors/%s/tarvohwdb/debug-64" % inst)
            if not a or not b:
                continue
            r = b["ns"] / a["ns"]
            self.w("| %s | %s | %s | %s | %.0f → %.0f |" % (inst, fmt_ns(a["ns"]), fmt_ns(b["ns"]),
                                                          fmt_x(r, 1), a.get("returned", 0),
                                                          b.get("returned", 0)))
            if a.get("returned", 0) == 0:
                self.check("GetDebugConnectedProcessors %s 4× growth" % inst, "0 returned",
                           "5×", False, "not built yet on this branch: pending")
            else:
                self.check("GetDebugConnectedProcessors %s with 4× processors and ports" % inst,
                           fmt_x(r, 1), "5×", r <= 5)

    def tool_section(self):
        if not self.tool:
            return
        self.w()
        self.w("## The tool: lint beside check")
        self.w()
        self.w("`tarvo-hwdb check FILE` loads the file; `tarvo-hwdb lint FILE` loads it once with "
               "start-tag positions and runs every check, its text going to /dev/null. Each runs "
               "in a fresh process, the two taking turns; best of the rounds.")
        self.w()
        self.w("| file | check | lint | lint / check | what lint reports |")
        self.w("|---|---|---|---|---|")
        for layout in ("grouped", "flat"):
            for n in self.sizes:
                label = "%s-%d" % (layout, n)
                check, lint = self.tool.get((label, "check")), self.tool.get((label, "lint"))
                if check is None or lint is None:
                    continue
                counts = self.lint.get(label, {})
                found = ", ".join("%s × %s" % (group(v), k) for k, v in sorted(counts.items()))
                self.w("| %s | %s | %s | %s | %s |" % (label, fmt_ns(check * 1e9),
                                                      fmt_ns(lint * 1e9), fmt_x(lint / check),
                                                      found or "nothing"))
                if n in (10000, 100000):
                    self.check("lint ≤ 2× check, %s" % label, fmt_x(lint / check), "2×",
                               lint <= 2 * check)
        self.w()
        self.w("The generator gives every module buses of its own (`<instance>_bus<k>`), which no "
               "other module connects: lint's unconnected-bus warnings there are true, and the "
               "only diagnostics it reports.")

    def gen_section(self, results):
        """gen against check, from gen.jsonl; nothing when the tool was not timed."""
        path = os.path.join(results, "gen.jsonl")
        if not os.path.exists(path):
            return
        best, rounds, loads = {}, 0, []
        self.gen_rounds = {}
        for r in load_jsonl(path):
            if r["command"] == "load-average":
                loads.append(r["seconds"])
                continue
            key = (r["label"], r["command"])
            b = best.setdefault(key, dict(r, runs=0))
            b["seconds"] = min(b["seconds"], r["seconds"])
            b["peak_kib"] = max(b["peak_kib"], r["peak_kib"])
            b["runs"] += 1
            rounds = max(rounds, b["runs"])
            # Every command runs once a round, in turn: the k-th runs of a design share a round.
            self.gen_rounds.setdefault(key, {})[b["runs"]] = r["seconds"]
        self.w()
        self.w(GEN_HEADING)
        self.w()
        self.w("`bench/gen_times.py` runs `tarvo-hwdb check FILE` and `tarvo-hwdb gen FILE "
               "--header hw.h --linker hw.ld --json-out hw.json --depfile hw.d` (every "
               "processor, all four outputs) in fresh processes of the Release build, taking "
               "turns, %s; each time is the best round, and *paired* the median over "
               "the rounds of gen's time over check's in the same round, which the verdicts "
               "use (see Method). gen writes its outputs once into "
               "an empty folder and once more over them, as a rebuild does: replacing large "
               "files costs the file system their old pages as well. Peak memory is the "
               "process's highest maximum resident set over the rounds. The one-minute load "
               "average of the shared machine after each design's rounds was %s." % (
                   rounds_of(rounds), ", ".join("%.1f" % l for l in loads) or "not recorded"))
        self.w()
        self.w("| design | check | gen, new outputs | gen / check (best) | paired | "
               "gen, replacing them | gen / check (best) | paired | check peak | gen peak | "
               "outputs |")
        self.w("|---|---|---|---|---|---|---|---|---|---|---|")
        labels = sorted({label for label, _ in best}, key=lambda l: (l.split("-")[0], int(l.split("-")[1])))
        for label in labels:
            c, g, again = (best.get((label, k)) for k in ("check", "gen", "gen-replacing"))
            if not c or not g:
                continue
            ratio = g["seconds"] / c["seconds"]
            ratio_again = again["seconds"] / c["seconds"] if again else None
            paired, paired_again = self.gen_paired(label, "gen"), self.gen_paired(label, "gen-replacing")
            self.w("| %s | %s | %s | %s | %s | %s | %s | %s | %.0f MB | %.0f MB | %.1f MB |" % (
                label, fmt_ns(c["seconds"] * 1e9), fmt_ns(g["seconds"] * 1e9), fmt_x(ratio),
                fmt_x(paired), fmt_ns(again["seconds"] * 1e9) if again else "–",
                fmt_x(ratio_again), fmt_x(paired_again), c["peak_kib"] / 1024,
                g["peak_kib"] / 1024, g["output_bytes"] / 1e6))
            if label == "grouped-10000" and paired is not None:
                self.check(GEN_TARGET, fmt_x(paired), "1.5×", paired <= 1.5,
                           "new outputs, paired median; ratio of bests %s; replacing the "
                           "outputs of the run before: %s paired, %s of bests" % (
                               fmt_x(ratio), fmt_x(paired_again), fmt_x(ratio_again)))
        self.gen_stack_rows(best, labels)
        for paragraph in gen_paragraphs():
            self.w()
            self.w(paragraph)

    def gen_paired(self, label, command):
        """The median over the rounds of command's time over check's in the same round."""
        return median(paired_ratios(self.gen_rounds.get((label, command), {}),
                                    self.gen_rounds.get((label, "check"), {})))

    def gen_stack_rows(self, best, labels):
        """The outputs for the rest of the stack beside check, when they were timed."""
        if not any((label, "gen-stack") in best for label in labels):
            return
        self.w()
        self.w("With the rest of the stack: *gen-stack* adds `--rust hw.rs` to the four outputs "
               "for every processor; *one view* is every output gen has for the first processor "
               "alone (`--dts`, `--dts-overlay` and `--memory-x` are one processor's view), the "
               "header, linker regions, export, depfile and Rust constants with them. Each run "
               "writes into an empty folder.")
        self.w()
        self.w("| design | check | gen-stack | gen-stack / check (best) | paired | one view | "
               "one view / check (best) | paired | gen-stack peak | outputs |")
        self.w("|---|---|---|---|---|---|---|---|---|---|")
        for label in labels:
            c, s, v = (best.get((label, k)) for k in ("check", "gen-stack", "gen-one-view"))
            if not c or not s:
                continue
            ratio = s["seconds"] / c["seconds"]
            view = v["seconds"] / c["seconds"] if v else None
            paired, paired_view = self.gen_paired(label, "gen-stack"), self.gen_paired(label, "gen-one-view")
            self.w("| %s | %s | %s | %s | %s | %s | %s | %s | %.0f MB | %.1f MB |" % (
                label, fmt_ns(c["seconds"] * 1e9), fmt_ns(s["seconds"] * 1e9), fmt_x(ratio),
                fmt_x(paired), fmt_ns(v["seconds"] * 1e9) if v else "–", fmt_x(view),
                fmt_x(paired_view), s["peak_kib"] / 1024, s["output_bytes"] / 1e6))
            if label == "grouped-10000" and paired is not None:
                self.check(GEN_STACK_TARGET, fmt_x(paired), "1.5×", paired <= 1.5,
                           "paired median; ratio of bests %s; one processor's every output: %s "
                           "paired, %s of bests" % (fmt_x(ratio), fmt_x(paired_view), fmt_x(view)))

    def diff_section(self):
        runs = load_jsonl(os.path.join(self.results, "diff.jsonl"))
        if not runs:
            return
        best = {}
        for r in runs:
            b = best.setdefault(r["variant"], dict(r))
            b["seconds"] = min(b["seconds"], r["seconds"])
            b["peak_kib"] = max(b["peak_kib"], r["peak_kib"])
        both = best.get("both")
        if not both:
            return
        self.w()
        self.w("## diff")
        self.w()
        self.w("`tarvo-hwdb diff` on the N = 10,000 grouped description (67 MB) and a copy with 8 "
               "changes planted by `bench/gen_description.py --plant 8`, each run a fresh "
               "process (`bench/diff_bench.py`), best time and highest peak over the rounds. "
               "\"load both\" is `diff --only fpga`: the same process loading and holding both "
               "descriptions and comparing five texts.")
        self.w()
        self.w("| run | time | peak memory | time / load both | peak / load both |")
        self.w("|---|---|---|---|---|")
        for variant, title in (("both", "load both"), ("diff", "diff"),
                               ("diff --json", "diff --json")):
            r = best.get(variant)
            if not r:
                continue
            t, m = r["seconds"] / both["seconds"], r["peak_kib"] / both["peak_kib"]
            self.w("| %s | %s | %.1f MB | %s | %s |" % (title, fmt_ns(r["seconds"] * 1e9),
                                                        r["peak_kib"] * 1024 / 1e6, fmt_x(t),
                                                        fmt_x(m, 3)))
            if variant != "both":
                self.check("%s ≤ 3× loading both, grouped-10000" % title, fmt_x(t), "3×", t <= 3)
                # The tree of each side plus a few sorted lists of pointers into it.
                self.check("%s peak ≤ holding both, grouped-10000" % title, fmt_x(m, 3), "1× (+1%)",
                           m <= 1.01, "within 1%: sorted lists of pointers into the trees")

    def analysis_section(self):
        self.w()
        self.w("## Where the time goes, and the floors")
        self.w()
        for para in ANALYSIS:
            self.w(para)
            self.w()

    def run_took(self):
        """", in N minutes" when scripts/bench noted its start."""
        try:
            with open(os.path.join(self.results, "started")) as f:
                started = float(f.read())
        except (OSError, ValueError):
            return ""
        return ", in %.0f minutes" % ((datetime.datetime.now().timestamp() - started) / 60)

    def write(self, out, scale):
        body = self.lines
        self.lines = []
        self.w("# Performance")
        self.w()
        self.w("Generated by `scripts/bench%s` on %s UTC%s. Every figure is set beside its "
               "peers measured in the same run on the same file; absolute times move with the "
               "machine's load, the ratios much less." % (
                   " --scale" if scale else "",
                   datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), self.run_took()))
        self.w()
        self.w("## Machine")
        self.w()
        for k, v in machine():
            self.w("- %s: %s" % (k, v))
        self.w()
        self.w("## Method")
        self.w()
        self.w("- `bench/gen_description.py` writes deterministic descriptions of N modules in both "
               "layouts: about 100 parameters, bus interfaces and ports per module, one processor "
               "in 50 (half kelvane, half corx) with a memory map and a peripheral list of about "
               "50 entries, a kvdm debug module with one KVDEBUG port per kelvane processor, a "
               "jtagtsr_cntlr chain through the corx processors and one reaching them by bus "
               "interfaces. It also writes the lookup keys the benchmarks use.")
        self.w("- `bench/gen_pathological.py` writes descriptions built to make queries slow: many "
               "processors sharing one instance name, and one processor that lists and maps every "
               "module. Their calls, and the wildcard reads on every design, run as `Call/...` "
               "benchmarks, one call again and again.")
        self.w("- `bench/BenchMain.cpp` (Google Benchmark) times the lookups, three runs each, interleaved at random with "
               "the other benchmarks so that a burst of other work spoils one run, "
               "and keeps the best, against plain hash maps and pugixml's compiled XPath; "
               "`bench/lxml_queries.py` times lxml. `bench/load_rss.cpp` times each load and "
               "measures its peak memory in a fresh process: reading the bytes, a bare expat "
               "parse with no handlers (streamed in the same 64 KiB chunks as ours), pugixml, "
               "libxml2 and ours. (BenchMain also has `load/*` benchmarks for ad hoc runs.)")
        self.w("- Google Benchmark warns that its own Debian build is a debug build; that concerns "
               "its harness, not the code measured, which is a Release build.")
        self.w("- The library is linked as hosts link it (the shared object, Release build).")
        self.w("- Verdicts on time use the median of paired ratios. The machine is a shared "
               "virtual one: the same load varies by half again between runs, and a burst of "
               "other work slows whatever runs during it. So the loaders of a file (and gen and "
               "check) take turns in fresh processes, round after round, and each round gives "
               "one ratio of a loader's time to its reference's (bare expat; check for gen) "
               "measured back to back. The median of those ratios is what a verdict uses: a "
               "burst spoils a round's pair, not the median, and both sides of every ratio saw "
               "the same machine. The ratio of the best rounds is given beside it; it takes "
               "each side's luckiest round, which need not be the same round, and so can favour "
               "either side by the noise of one run. Peak memory verdicts use the highest "
               "round.")
        self.w()
        self.w("## Targets")
        self.w()
        self.w("| target | measured | limit | verdict | note |")
        self.w("|---|---|---|---|---|")
        for c in self.checks:
            self.w("| %s | %s | %s | %s | %s |" % c)
        self.w()
        self.lines += body
        self.w()
        self.w("## How to reproduce")
        self.w()
        self.w("```sh")
        self.w("scripts/bench            # N = 100, 1,000, 10,000; writes this file")
        self.w("scripts/bench --scale    # adds N = 100,000 (about 700 MB per layout; libxml2 needs about 10 GB), about half an hour")
        self.w("BENCH_SIZES=\"100 1000\" BENCH_ROUNDS=2 scripts/bench   # a quick run of fewer sizes and rounds")
        self.w("BENCH_MIN_TIME=2 scripts/bench   # longer query runs, less noise")
        self.w("scripts/bench --gen      # only gen against check; rewrites that section here")
        self.w("```")
        self.w()
        self.w("Generated files and raw results (Google Benchmark JSON, JSON lines) stay in "
               "`build/bench-data/`. One benchmark alone:")
        self.w()
        self.w("```sh")
        self.w("build/bench/bench/tarvohwdb_bench --design=grouped-1000,grouped,build/bench-data/grouped-1000.xml,build/bench-data/grouped-1000.keys --benchmark_filter=GetParameterStrValue")
        self.w("build/bench/bench/load_rss tarvohwdb build/bench-data/grouped-10000.xml")
        self.w("```")
        with open(out, "w") as f:
            f.write("\n".join(self.lines) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--results", required=True)
    ap.add_argument("--sizes", required=True, help="the N values, blank-separated")
    ap.add_argument("--out", required=True)
    ap.add_argument("--gen-only", action="store_true",
                    help="rewrite only gen's section and target row of an existing --out")
    args = ap.parse_args()
    global RESULTS
    RESULTS = args.results
    if args.gen_only:
        update_gen_section(args.results, args.out)
        return
    sizes = [int(s) for s in args.sizes.split()]
    r = Report(args.results, sizes)
    r.load_section()
    r.query_section()
    r.output_section()
    r.debug_section()
    r.wildcard_section()
    r.slow_section()
    r.diff_section()
    r.tool_section()
    r.gen_section(args.results)
    r.analysis_section()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    r.write(args.out, 100000 in sizes)


if __name__ == "__main__":
    main()
