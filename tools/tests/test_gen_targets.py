#!/usr/bin/python3
"""Tests of gen's outputs for the rest of the software stack, with the tools that read them: dtc
compiles the device tree with every check on and fdtget reads each reg back, dt-validate checks
it against the core schemas, dtc -@ and fdtoverlay apply the overlay to a board's tree, Debian's
rustc compiles the Rust constants (and a program prints them beside a C program printing the
header's macros), and a firmware linker links a program with memory.x. Also: goldens, the type
map's merge and errors, the unmapped-type path, byte-identical output across runs and layouts,
gen's refusals, and the usage errors.

    test_gen_targets.py TOOL SOURCE_DIR [unittest arguments]
Without one of the tools a test skips, saying which Debian package has it (scripts/deps installs
them all); under CI (CI=true) a missing tool fails instead.
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from toolrun import assert_golden, generated_design, main, run
from test_gen import refusal_design, to_flat, uart_range, RAM

TOOL = SOURCE = None  # set by toolrun.main
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
FIX = "tools/tests/fixtures/gen/"
BRIDGED = FIX + "bridged.xml"
ODD = FIX + "odd_names.xml"
MAP_SCHEMA = "docs/gen-type-map.schema.json"
DEFAULT_MAP = "docs/gen-type-map.json"
RUSTC = "/usr/bin/rustc"  # Debian's, not whatever a user's PATH finds first
FIRMWARE_AS, FIRMWARE_LD = "arm-none-eabi-as", "arm-none-eabi-ld"

# Every check dtc 1.6 has but always_fail, each one on.
DTC_CHECKS = """graph_endpoint graph_port graph_child_address graph_nodes interrupts_property
interrupt_provider deprecated_gpio_property gpios_property thermal_sensors_property
sound_dai_property resets_property pwms_property power_domains_property phys_property
mux_controls_property msi_parent_property mboxes_property iommus_property io_channels_property
interrupts_extended_property hwlocks_property dmas_property cooling_device_property
clocks_property chosen_node_stdout_path chosen_node_bootargs chosen_node_is_root
unique_unit_address avoid_unnecessary_addr_size avoid_default_addr_size unit_address_format
spi_bus_reg spi_bus_bridge i2c_bus_reg i2c_bus_bridge simple_bus_reg simple_bus_bridge
pci_device_reg pci_device_bus_num pci_bridge dma_ranges_format reg_format addr_size_cells
alias_paths names_is_string_list compatible_is_string_list label_is_string status_is_string
model_is_string device_type_is_string size_cells_is_cell address_cells_is_cell
omit_unused_nodes path_references phandle_references name_properties name_is_string
explicit_phandles duplicate_label property_name_chars_strict property_name_chars
unit_address_vs_reg node_name_vs_property_name node_name_format node_name_chars_strict
node_name_chars duplicate_property_names duplicate_node_names
obsolete_chosen_interrupt_controller unique_unit_address_if_enabled""".split()
# An overlay's fragments are dtc's own "__overlay__" nodes, which the strict name check flags
# in every overlay there is.
OVERLAY_CHECKS = [c for c in DTC_CHECKS if c != "node_name_chars_strict"]

PACKAGES = {"dtc": "device-tree-compiler", "fdtget": "device-tree-compiler",
            "fdtoverlay": "device-tree-compiler", "dt-validate": "dt-schema",
            RUSTC: "rustc", FIRMWARE_AS: "binutils-arm-none-eabi",
            FIRMWARE_LD: "binutils-arm-none-eabi", "arm-none-eabi-readelf": "binutils-arm-none-eabi",
            "gcc": "build-essential"}


def need(*programs):
    for p in programs:
        if not shutil.which(p):
            message = "%s is not installed (Debian: %s; scripts/deps installs it)" % (
                p, PACKAGES.get(p, p))
            if os.environ.get("CI") == "true":
                raise AssertionError(message)
            raise unittest.SkipTest(message)


def tool(test, *args, cwd=None, quiet=True):
    """Runs a program that must succeed and, when quiet, print nothing on stderr."""
    p = subprocess.run(list(args), cwd=cwd, capture_output=True, text=True, timeout=300)
    test.assertEqual(p.returncode, 0, " ".join(args) + "\n" + p.stdout + p.stderr)
    if quiet:
        test.assertEqual(p.stderr, "", " ".join(args))
    return p.stdout


def gen_text(test, *args, notes=""):
    status, out, err = run("gen", *args)
    test.assertEqual((status, err), (0, notes))
    return out


def dtc(test, source, output, overlay=False):
    checks = OVERLAY_CHECKS if overlay else DTC_CHECKS
    args = ["dtc"]
    for c in checks:
        args += ["-W", c]
    args += (["-@"] if overlay else []) + ["-I", "dts", "-O", "dtb", "-o", output, source]
    tool(test, *args)


def fdt_nodes(test, dtb, path="/"):
    """Every node path under path, depth first."""
    found = [path]
    for child in tool(test, "fdtget", "-l", dtb, path).split():
        found += fdt_nodes(test, dtb, (path.rstrip("/") + "/" + child))
    return found


def fdt_cells(test, dtb, path, prop):
    p = subprocess.run(["fdtget", "-t", "u", dtb, path, prop], capture_output=True, text=True)
    return [int(v) for v in p.stdout.split()] if p.returncode == 0 else None


def fdt_spans(test, dtb):
    """(base, size) of every reg entry and every ranges window outside /cpus, as fdtget reads
    them (one address cell; the size cells of the root)."""
    size_cells = fdt_cells(test, dtb, "/", "#size-cells")[0]
    step = 1 + size_cells
    spans = set()
    for path in fdt_nodes(test, dtb):
        if path.startswith("/cpus") or path == "/":
            continue
        reg = fdt_cells(test, dtb, path, "reg")
        ranges = fdt_cells(test, dtb, path, "ranges")
        for cells, skip in ((reg, 0), (ranges, 1)):
            if not cells:
                continue
            width = step + skip
            for k in range(0, len(cells), width):
                entry = cells[k + skip:k + width]
                size = entry[1] if size_cells == 1 else (entry[1] << 32) | entry[2]
                spans.add((entry[0], size))
    return spans


def memmap_spans(design, cpu):
    document = json.loads(run("memmap", design, cpu, "--json")[1])
    return {(r["base"], r["size"]) for r in document["ranges"]}


def bench_design(folder, seed, modules=120, layout="grouped"):
    os.makedirs(os.path.join(folder, layout), exist_ok=True)
    path = os.path.join(folder, layout, "seed%d-%d.xml" % (seed, modules))
    return generated_design(path, modules, "--seed", str(seed), "--layout", layout)


def processors_of(design):
    return [p["instance"] for p in json.loads(run("processors", design, "--json")[1])]


# (golden file, gen arguments); the output goes to stdout.
GOLDEN_CASES = [
    ("dual_core-kv_cpu0.dts", [DUAL, "--processor", "kv_cpu0", "--dts", "-"]),
    ("dual_core-kv_cpu0.dtso", [DUAL, "--processor", "kv_cpu0", "--dts-overlay", "-",
                                "--overlay-target", "soc_bus"]),
    ("dual_core-kv_cpu0.rs", [DUAL, "--processor", "kv_cpu0", "--rust", "-"]),
    ("dual_core-kv_cpu0.x", [DUAL, "--processor", "kv_cpu0", "--memory-x", "-"]),
    ("bridged.dts", [BRIDGED, "--dts", "-"]),
    ("odd_names.rs", [ODD, "--rust", "-"]),
]


class Goldens(unittest.TestCase):
    def test_outputs_match_golden_files(self):
        for name, args in GOLDEN_CASES:
            with self.subTest(golden=name):
                status, out, _ = run("gen", *args)
                self.assertEqual(status, 0)
                assert_golden(self, "gen", name, out)


class DeviceTree(unittest.TestCase):
    """dtc compiles the tree with every check on, fdtget reads back the model's numbers, and
    dt-validate finds nothing against the core schemas."""

    def setUp(self):
        need("dtc", "fdtget")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def compiled(self, design, cpu):
        dts, dtb = os.path.join(self.tmp, "hw.dts"), os.path.join(self.tmp, "hw.dtb")
        status, _, err = run("gen", design, "--processor", cpu, "--dts", dts)
        self.assertEqual(status, 0, err)
        dtc(self, dts, dtb)
        return dtb

    def designs(self):
        cases = [(DUAL, "kv_cpu0"), (DUAL, "core_a9"), (FLAT, "kv_cpu"), (BRIDGED, "soc_cpu"),
                 (ODD, "cpu.0"), (FIX + "no_map.xml", "c")]
        for seed in (3, 11):
            design = bench_design(self.tmp, seed)
            cases += [(design, cpu) for cpu in processors_of(design)]
        return cases

    def test_every_reg_is_the_models_range(self):
        for design, cpu in self.designs():
            with self.subTest(design=os.path.basename(design), processor=cpu):
                dtb = self.compiled(design, cpu)
                self.assertEqual(fdt_spans(self, dtb), memmap_spans(design, cpu))
                if shutil.which("dt-validate"):
                    validated = subprocess.run(["dt-validate", dtb], capture_output=True,
                                               text=True)
                    self.assertEqual((validated.returncode, validated.stdout + validated.stderr),
                                     (0, ""))

    def test_core_schemas_need_dt_validate(self):
        need("dt-validate")  # says so when the check above could not run it

    def test_nodes_where_the_model_puts_them(self):
        dtb = self.compiled(BRIDGED, "soc_cpu")
        nodes = fdt_nodes(self, dtb)
        for path in ["/memory@0", "/memory@10000000", "/memory@80000000", "/cpus/cpu@0",
                     "/soc-cpu-bus/serial@40600000", "/soc-cpu-bus/dma-controller@41e00000",
                     "/soc-cpu-bus/wharf-bram-if-cntlr@41f00000",
                     "/soc-cpu-bus/bus@44a00000/spi@44a10000",
                     "/soc-cpu-bus/bus@44a00000/bus@44a80000/acme-seven-segment@44a90000"]:
            self.assertIn(path, nodes)
        self.assertEqual(fdt_cells(self, dtb, "/soc-cpu-bus/dma-controller@41e00000", "reg"),
                         [0x41E00000, 0x10000, 0x41E10000, 0x10000])
        self.assertEqual(fdt_cells(self, dtb, "/soc-cpu-bus/serial@40600000", "current-speed"),
                         [9600])
        get = lambda path, prop: tool(self, "fdtget", dtb, path, prop).strip()
        self.assertEqual(get("/", "model"), "kestrel7 kc7a35t-cpg236-1")
        self.assertEqual(get("/memory@0", "device_type"), "memory")
        self.assertEqual(get("/soc-cpu-bus/bus@44a00000", "compatible"),
                         "wharf,wharf2-bridge simple-bus")

    def test_a_whole_4_gib_memory_takes_two_size_cells(self):
        dtb = self.compiled(ODD, "cpu.0")
        self.assertEqual(fdt_cells(self, dtb, "/", "#size-cells"), [2])
        self.assertEqual(fdt_cells(self, dtb, "/memory@0", "reg"), [0, 1, 0])


class Injection(unittest.TestCase):
    """No text of a description reaches a device tree, an overlay or Rust as anything but the
    text of a string, a label or a name that the tools read back as written."""

    HOSTILE = {
        "instance": 'x"; }; / { evil: evil@0 { reg = <0 1>; }; /* \\',
        "type": 'acme"}; /delete-node/ &x; //\n#include',
        "device": 'k"c\\7";\n};',
        "version": '1.0" */ }',
    }

    def design(self, folder):
        h = {k: v.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
             .replace("\n", "&#10;") for k, v in self.HOSTILE.items()}
        text = refusal_design([RAM, uart_range(instance=h["instance"])], {})
        text = text.replace('INSTANCE="uart0"', 'INSTANCE="%s"' % h["instance"], 1)
        text = text.replace('MODTYPE="wharf_uartlite"',
                            'MODTYPE="%s" HWVERSION="%s"' % (h["type"], h["version"]))
        text = text.replace('DEVICE="kc7x100t"', 'DEVICE="%s"' % h["device"])
        path = os.path.join(folder, "hostile.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_hostile_texts_stay_texts(self):
        need("dtc", "fdtget", RUSTC)
        with tempfile.TemporaryDirectory() as tmp:
            design = self.design(tmp)
            outputs = {k: os.path.join(tmp, "hw." + k) for k in ("dts", "dtso", "rs")}
            status, _, err = run("gen", design, "--dts", outputs["dts"], "--dts-overlay",
                                 outputs["dtso"], "--overlay-target", "bus", "--rust",
                                 outputs["rs"])
            self.assertEqual(status, 0, err)
            self.assertEqual(err.count("\n"), 1)  # the one unmapped type, on one line
            dtb = os.path.join(tmp, "hw.dtb")
            dtc(self, outputs["dts"], dtb)
            dtc(self, outputs["dtso"], os.path.join(tmp, "hw.dtbo"), overlay=True)
            nodes = fdt_nodes(self, dtb)
            self.assertEqual([n for n in nodes if "evil" in n], [])
            self.assertEqual(len([n for n in nodes if n.startswith("/cpu-bus/")]), 1)
            model = tool(self, "fdtget", dtb, "/", "model").strip()
            self.assertEqual(model, 'kestrel7 k"c\\7";_};-csg324-1')
            tool(self, RUSTC, "--crate-type", "lib", "-D", "warnings", "--edition", "2021",
                 "--out-dir", tmp, outputs["rs"])
            with open(outputs["rs"], encoding="utf-8") as f:
                rust = f.read()
            self.assertIn('pub const CPU_FPGA_DEVICE: &str = "k\\"c\\\\7\\";\\u{a}};";', rust)


class Overlay(unittest.TestCase):
    BASE = """/dts-v1/;
/ {
	#address-cells = <1>;
	#size-cells = <1>;
	compatible = "acme,board";
	model = "Acme board";

	soc_bus: bus {
		compatible = "simple-bus";
		#address-cells = <1>;
		#size-cells = <1>;
		ranges;
	};
};
"""

    def test_applies_onto_a_board_tree_with_the_target_label(self):
        need("dtc", "fdtget", "fdtoverlay")
        for design, cpu in [(DUAL, "kv_cpu0"), (BRIDGED, "soc_cpu")]:
            with self.subTest(design=design), tempfile.TemporaryDirectory() as tmp:
                base = os.path.join(tmp, "board.dts")
                with open(base, "w") as f:
                    f.write(self.BASE)
                dtc(self, base, os.path.join(tmp, "board.dtb"), overlay=True)
                status, _, err = run("gen", design, "--processor", cpu, "--dts-overlay",
                                     os.path.join(tmp, "hw.dtso"), "--overlay-target", "soc_bus")
                self.assertEqual(status, 0, err)
                dtc(self, os.path.join(tmp, "hw.dtso"), os.path.join(tmp, "hw.dtbo"),
                    overlay=True)
                merged = os.path.join(tmp, "merged.dtb")
                tool(self, "fdtoverlay", "-i", os.path.join(tmp, "board.dtb"), "-o", merged,
                     os.path.join(tmp, "hw.dtbo"))
                document = json.loads(run("memmap", design, cpu, "--json")[1])
                expected = {(r["base"], r["size"]) for r in document["ranges"]
                            if r["kind"] != "memory"}
                self.assertEqual(fdt_spans(self, merged), expected)
                self.assertEqual(tool(self, "fdtget", merged, "/bus", "compatible").strip(),
                                 "simple-bus")


# Type maps given with --type-map, and what the tree of dual_core's kv_cpu0 then holds: (name,
# the map, texts the tree must hold, texts it must not, the notes on stderr).
UNMAPPED_TIMER = ('tarvo-hwdb: note: the type map has no entry for module type wharf_timer '
                  '(timer0): compatible "tarvo-hwdb,wharf-timer", status "disabled"\n')
MERGES = [
    ("the default map alone", None,
     ['uart0: serial@40600000 {\n\t\t\tcompatible = "wharf,uartlite";',
      "current-speed = <115200>;"], ["status"], ""),
    ("a type replaced as a whole",
     {"wharf_uartlite": {"compatible": ["acme,uart", "ns16550a"], "node_name": "uart",
                         "properties": {"reg-shift": 2, "clock-names": ["core", "bus"]}}},
     ['uart0: uart@40600000 {\n\t\t\tcompatible = "acme,uart", "ns16550a";', "reg-shift = <2>;",
      'clock-names = "core", "bus";'], ["current-speed", "wharf,uartlite"], ""),
    ("a version's entry over the type's",
     {"wharf_uartlite": {"compatible": ["acme,uart"],
                         "versions": {"2.00.a": {"compatible": ["acme,uart-2.00.a", "acme,uart"]},
                                      "9.99.z": {"compatible": ["acme,never"]}}}},
     ['compatible = "acme,uart-2.00.a", "acme,uart";'], ["acme,never"], ""),
    ("a type the default lacks",
     {"docket_dram_ctrl": {"compatible": ["docket,dram"]}},
     ['uart0: serial@40600000'], [], ""),
    ("a type mapped away",
     {"wharf_timer": {"compatible": ["acme,timer"],
                      "properties": {"clock-frequency": {"parameter": "C_NO_SUCH"},
                                     "wakeup-source": True}}},
     ['timer0: wharf-timer@41c00000 {\n\t\t\tcompatible = "acme,timer";',
      "/* clock-frequency: C_NO_SUCH is not a parameter of this module; no property */",
      "wakeup-source;"], [], ""),
]

# Maps gen refuses, each with the line it says (after "MAP: ").
MAP_ERRORS = [
    ("not JSON", "{", r"not JSON: "),
    ("no schema version", {"types": {}}, r"no schema_version \(this tool reads 1\)"),
    ("another schema version", {"schema_version": 2, "types": {}},
     r"/schema_version: is 2; this tool reads 1"),
    ("an unknown key", {"schema_version": 1, "types": {}, "extra": 1}, r'unknown key "extra"'),
    ("no compatible", {"schema_version": 1, "types": {"t": {"node_name": "x"}}},
     r"/types/t: has no compatible"),
    ("an empty compatible list", {"schema_version": 1, "types": {"t": {"compatible": []}}},
     r"/types/t/compatible: must be a list of one or more strings"),
    ("a compatible that is none", {"schema_version": 1, "types": {"t": {"compatible": ['a" b']}}},
     r'/types/t/compatible/0: "a" b" is no compatible string'),
    ("a node name with an upper-case letter",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"], "node_name": "Serial"}}},
     r'/types/t/node_name: "Serial" is no node name'),
    ("a property gen writes itself",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"], "properties": {"reg": 1}}}},
     r'/types/t/properties/reg: "reg" cannot be a property the map adds'),
    ("a cell beyond 32 bits",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"],
                                           "properties": {"x": 4294967296}}}},
     r"/types/t/properties/x: must be true \(a flag\), a string"),
    ("a negative cell",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"], "properties": {"x": [1, -1]}}}},
     r"/types/t/properties/x: cells must be integers from 0 to 4294967295"),
    ("a string that is not printable ASCII",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"], "properties": {"x": "a\nb"}}}},
     r"/types/t/properties/x: strings of a property must be printable ASCII"),
    ("an unknown key in a version",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"],
                                           "versions": {"1.0": {"versions": {}}}}}},
     r'/types/t/versions/1.0: unknown key "versions"'),
    ("a parameter with no name",
     {"schema_version": 1, "types": {"t": {"compatible": ["a,b"],
                                           "properties": {"x": {"parameter": ""}}}}},
     r'/types/t/properties/x: \{"parameter": NAME\} needs the name of a module parameter'),
]


class TypeMap(unittest.TestCase):
    def write_map(self, folder, content):
        path = os.path.join(folder, "map.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(content if isinstance(content, str) else
                    json.dumps(dict(schema_version=1, types=content)
                               if "schema_version" not in content and "types" not in content
                               else content))
        return path

    def validator(self):
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema is not installed")
        with open(os.path.join(SOURCE, MAP_SCHEMA)) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        return jsonschema.Draft202012Validator(schema)

    def test_merge(self):
        for name, types, present, absent, notes in MERGES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                args = [DUAL, "--processor", "kv_cpu0", "--dts", "-"]
                if types is not None:
                    args += ["--type-map", self.write_map(tmp, types)]
                tree = gen_text(self, *args, notes=notes)
                for text in present:
                    self.assertIn(text, tree)
                for text in absent:
                    self.assertNotIn(text, tree)
                if types is not None:
                    self.validator().validate(dict(schema_version=1, types=types))

    def test_errors_name_the_map_and_write_nothing(self):
        validator = self.validator()
        for name, content, pattern in MAP_ERRORS:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                path = self.write_map(tmp, content)
                status, out, err = run("gen", DUAL, "--processor", "kv_cpu0", "--dts",
                                       os.path.join(tmp, "hw.dts"), "--type-map", path)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.count("\n"), 1, err)
                self.assertRegex(err, "^" + re.escape(path) + ": " + pattern)
                self.assertEqual(os.listdir(tmp), ["map.json"])
                if not isinstance(content, str):  # the schema refuses it too
                    self.assertFalse(validator.is_valid(content), name)

    def test_the_shipped_map_validates_and_is_the_built_in_one(self):
        with open(os.path.join(SOURCE, DEFAULT_MAP)) as f:
            shipped = json.load(f)
        self.validator().validate(shipped)
        with tempfile.TemporaryDirectory() as tmp:
            path = self.write_map(tmp, json.dumps(shipped))
            for design, cpu in [(DUAL, "kv_cpu0"), (FLAT, "kv_cpu"), (BRIDGED, "soc_cpu")]:
                status, alone, err = run("gen", design, "--processor", cpu, "--dts", "-")
                self.assertEqual(run("gen", design, "--processor", cpu, "--dts", "-",
                                     "--type-map", path), (status, alone, err))

    def test_an_unreadable_map(self):
        for path, reason in [("no/such/map.json", "No such file or directory"),
                             ("docs", "Is a directory")]:
            with self.subTest(path):
                status, out, err = run("gen", DUAL, "--processor", "kv_cpu0", "--dts", "-",
                                       "--type-map", path)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err, path + ": cannot read the type map: " + reason + "\n")

    def test_a_map_on_standard_input(self):
        status, tree, err = run("gen", DUAL, "--processor", "kv_cpu0", "--dts", "-",
                                "--type-map", "-", stdin=json.dumps(
                                    {"schema_version": 1,
                                     "types": {"wharf_timer": {"compatible": ["acme,timer"]}}}))
        self.assertEqual((status, err), (0, ""))
        self.assertIn('compatible = "acme,timer";', tree)
        status, _, err = run("gen", DUAL, "--processor", "kv_cpu0", "--dts", "-",
                             "--type-map", "-", stdin="[")
        self.assertEqual(status, 1)
        self.assertRegex(err, r"^<stdin>: not JSON: parse error at line 1, column 2")

    def test_lint_given_the_map_notes_the_same_types(self):
        # (the map given to lint and gen, the instances both name)
        with tempfile.TemporaryDirectory() as tmp:
            mapped = self.write_map(tmp, {"acme_seven_segment": {"compatible": ["acme,7seg"]}})
            for given, instances in [(DEFAULT_MAP, ["sram", "7seg.display"]),
                                     (mapped, ["sram"])]:
                with self.subTest(map=given):
                    status, out, _ = run("lint", BRIDGED, "--type-map", given,
                                         "-Wno-undebugged-processor")
                    self.assertEqual(status, 0)
                    noted = re.findall(r": note: module '([^']+)' of type .* has no entry in the "
                                       r"type map: .* \[unmapped-module-type\]$", out, re.M)
                    self.assertEqual(noted, instances)
                    _, _, err = run("gen", BRIDGED, "--dts", "-", "--type-map", given)
                    self.assertEqual(sorted(re.findall(r"\(([^)]+)\): compatible", err)),
                                     sorted(instances))
            status, out, _ = run("lint", BRIDGED, "-Wno-undebugged-processor")
            self.assertEqual((status, out), (0, ""))  # without a map, no such note

    def test_a_type_the_map_lacks_gets_a_disabled_node_and_a_note(self):
        status, tree, err = run("gen", BRIDGED, "--dts", "-")
        self.assertEqual(status, 0)
        self.assertEqual(err, 'tarvo-hwdb: note: the type map has no entry for module type '
                              'acme_seven_segment (7seg.display): compatible '
                              '"tarvo-hwdb,acme-seven-segment", status "disabled"\n'
                              'tarvo-hwdb: note: the type map has no entry for module type '
                              'wharf_bram_if_cntlr (sram): compatible '
                              '"tarvo-hwdb,wharf-bram-if-cntlr", status "disabled"\n')
        self.assertIn('_7seg_display: acme-seven-segment@44a90000 {\n'
                      '\t\t\t\t\tcompatible = "tarvo-hwdb,acme-seven-segment";\n'
                      '\t\t\t\t\treg = <0x44a90000 0x1000>;\n'
                      '\t\t\t\t\tstatus = "disabled";\n', tree)
        # Every range of the map has its node, mapped or not.
        self.assertEqual(len(re.findall(r"^\t+reg = ", tree, re.M)), 9)


def c_printer(header_name, macros):
    """A C program that prints NAME NUL VALUE NUL for each macro of the header."""
    lines = ["#include <stdio.h>", '#include "%s"' % header_name, "int main(void) {"]
    for name, value in macros:
        if value.startswith('"'):
            lines.append('  printf("%%s%%c%%s%%c", "%s", 0, %s, 0);' % (name, name))
        else:
            lines.append('  if ((%s) < 0) printf("%%s%%c-%%llu%%c", "%s", 0, '
                         '-(unsigned long long)(%s), 0);' % (name, name, name))
            lines.append('  else printf("%%s%%c%%llu%%c", "%s", 0, (unsigned long long)(%s), 0);'
                         % (name, name))
    return "\n".join(lines + ["  return 0;", "}"]) + "\n"


def rust_printer(constants):
    """A Rust program that prints NAME NUL VALUE NUL for each constant (true as 1)."""
    lines = ["mod hw;", "fn main() {"]
    for name, kind in constants:
        value = "hw::%s as u8" % name if kind == "bool" else "hw::%s" % name
        lines.append('    print!("{}\\0{}\\0", "%s", %s);' % (name, value))
    return "\n".join(lines + ["}"]) + "\n"


def printed(text):
    fields = text.split("\0")[:-1]
    return dict(zip(fields[0::2], fields[1::2]))


class RustConstants(unittest.TestCase):
    def setUp(self):
        need(RUSTC, "gcc")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def outputs(self, design, *extra):
        header, rust = os.path.join(self.tmp, "hw.h"), os.path.join(self.tmp, "hw.rs")
        gen_text(self, design, "--header", header, "--rust", rust, *extra)
        with open(header, encoding="utf-8") as f:
            macros = re.findall(r"^#define (\w+) +(.*?)(?: /\*.*\*/)?$", f.read(), re.M)
        with open(rust, encoding="utf-8") as f:
            constants = re.findall(r"^pub const (\w+): ([\w&]+) = ", f.read(), re.M)
        return rust, macros, constants

    def test_compiles_as_a_crate_and_as_a_no_std_module(self):
        rust, _, _ = self.outputs(DUAL)
        tool(self, RUSTC, "--crate-type", "lib", "-D", "warnings", "--edition", "2021",
             "--out-dir", self.tmp, rust)
        lib = os.path.join(self.tmp, "lib.rs")
        with open(lib, "w") as f:
            f.write("#![no_std]\npub mod hw;\n")
        tool(self, RUSTC, "--crate-type", "lib", "-D", "warnings", "--edition", "2021",
             "--crate-name", "board", "--out-dir", self.tmp, lib)

    def test_each_constant_equals_its_macro(self):
        designs = [(DUAL, []), (FLAT, []), (ODD, []), (DUAL, ["--prefix", "board"])]
        designs += [(bench_design(self.tmp, seed), []) for seed in (5, 17)]
        for design, extra in designs:
            with self.subTest(design=os.path.basename(design), extra=extra):
                rust, macros, constants = self.outputs(design, *extra)
                macros = [(n, v) for n, v in macros if v]  # not the include guard
                self.assertEqual([n for n, _ in constants], [n for n, _ in macros])
                exe_c, exe_rs = os.path.join(self.tmp, "print_c"), os.path.join(self.tmp, "print_rs")
                with open(os.path.join(self.tmp, "print.c"), "w") as f:
                    f.write(c_printer("hw.h", macros))
                tool(self, "gcc", "-std=c11", "-w", os.path.join(self.tmp, "print.c"), "-o", exe_c)
                with open(os.path.join(self.tmp, "main.rs"), "w") as f:
                    f.write(rust_printer(constants))
                tool(self, RUSTC, "-D", "warnings", "--edition", "2021", "-o", exe_rs,
                     os.path.join(self.tmp, "main.rs"))
                from_c = printed(subprocess.run([exe_c], capture_output=True, check=True)
                                 .stdout.decode("utf-8"))
                from_rust = printed(subprocess.run([exe_rs], capture_output=True, check=True)
                                    .stdout.decode("utf-8"))
                self.assertEqual(from_rust, from_c)
                self.assertGreater(len(from_c), 20)

    def test_rust_naming_and_types(self):
        rust = gen_text(self, DUAL, "--processor", "kv_cpu0", "--rust", "-")
        for line in ["pub const KV_CPU0_UART0_BASE: usize = 0x4060_0000;",
                     "pub const KV_CPU0_UART0_SIZE: usize = 0x0001_0000;",
                     "pub const KV_CPU0_UART0_BAUDRATE: u32 = 115200;",
                     "pub const KV_CPU0_UART0_EXISTS: bool = true;",
                     'pub const KV_CPU0_DDR3_CTRL_MEMORY_CLASS: &str = "EXT_DRAM";']:
            self.assertIn(line + "\n", rust)


# As Rust's Cortex-M runtime uses the regions: sections into FLASH and RAM, the stack's start
# from RAM's origin and length.
LINK = """INCLUDE memory.x
ENTRY(_start)
_stack_start = ORIGIN(RAM) + LENGTH(RAM);
SECTIONS
{
  .text : { *(.text*) } > FLASH
  .data : { *(.data*) } > RAM AT > FLASH
  .bss : { *(.bss*) } > RAM
}
"""

FIRMWARE = """  .syntax unified
  .thumb
  .text
  .global _start
_start:
  ldr r0, =counter
  b _start
  .data
counter:
  .word 5
"""


class MemoryX(unittest.TestCase):
    def setUp(self):
        need(FIRMWARE_AS, FIRMWARE_LD, "arm-none-eabi-readelf")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def linked(self, design, *args):
        gen_text(self, design, "--memory-x", os.path.join(self.tmp, "memory.x"), *args)
        for name, text in (("link.ld", LINK), ("start.s", FIRMWARE)):
            with open(os.path.join(self.tmp, name), "w") as f:
                f.write(text)
        tool(self, FIRMWARE_AS, "start.s", "-o", "start.o", cwd=self.tmp)
        tool(self, FIRMWARE_LD, "-T", "link.ld", "start.o", "-o", "fw.elf", cwd=self.tmp)
        sections = {}
        for line in tool(self, "arm-none-eabi-readelf", "-S", "-W", "fw.elf",
                         cwd=self.tmp).splitlines():
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)", line)
            if m:
                sections[m.group(1)] = int(m.group(2), 16)
        symbols = {}
        for line in tool(self, "arm-none-eabi-readelf", "-s", "-W", "fw.elf",
                         cwd=self.tmp).splitlines():
            parts = line.split()
            if len(parts) == 8 and parts[0][:-1].isdigit():
                symbols[parts[7]] = int(parts[1], 16)
        self.stack_start = symbols["_stack_start"]
        return sections[".text"], sections[".data"]

    def generated(self):
        """A generated design's first processor, FLASH and RAM its two lowest memories."""
        design = bench_design(self.tmp, 9)
        cpu = processors_of(design)[0]
        memories = sorted((r["base"], r["size"]) for r in
                          json.loads(run("memmap", design, cpu, "--json")[1])["ranges"]
                          if r["kind"] == "memory")
        regions = run("gen", design, "--processor", cpu, "--linker", "-")[1]
        names = re.findall(r"^  (\w+) \(", regions, re.M)  # by origin
        return [(design, ["--processor", cpu, "--flash", names[0], "--ram", names[1]],
                 memories[0][0], memories[1][0])]

    def test_sections_land_at_flash_and_ram(self):
        # (design, gen arguments, FLASH origin, RAM origin)
        for design, args, flash, ram in [
                (DUAL, ["--processor", "kv_cpu0"], 0x60000000, 0x80000000),
                (DUAL, ["--processor", "kv_cpu0", "--flash", "DDR3_CTRL",
                        "--ram", "ILMB_CNTLR_DLMB_CNTLR"], 0x80000000, 0x00000000),
                (FLAT, ["--flash", "LMB_BRAM_CNTLR"], 0x00000000, 0x8C000000),
                (BRIDGED, [], 0x00000000, 0x80000000),
                (BRIDGED, ["--ram", "SRAM"], 0x00000000, 0x10000000)] + self.generated():
            with self.subTest(design=design, args=args):
                self.assertEqual(self.linked(design, *args), (flash, ram))
                # Every region is a memory of the model, at its origin and of its size.
                with open(os.path.join(self.tmp, "memory.x")) as f:
                    regions = re.findall(r"^  \w+ \(\w+\) : ORIGIN = (0x[0-9A-F]+), "
                                         r"LENGTH = (0x[0-9A-F]+)", f.read(), re.M)
                cpu = args[1] if args[:1] == ["--processor"] else processors_of(design)[0]
                memories = {(r["base"], r["size"]) for r in
                            json.loads(run("memmap", design, cpu, "--json")[1])["ranges"]
                            if r["kind"] == "memory"}
                self.assertEqual({(int(o, 16), int(n, 16)) for o, n in regions}, memories)
                ram_size = dict(memories)[ram]
                self.assertEqual(self.stack_start, (ram + ram_size) % 2**32)


def memory(instance, base, high, read_only=False):
    return ('<MEMRANGE INSTANCE="%s" BASEVALUE="%s" HIGHVALUE="%s" MEMTYPE="MEMORY" '
            'IS_INSTRUCTION="TRUE" IS_DATA="TRUE" ACCESS="%s"/>'
            % (instance, base, high, "READ_ONLY" if read_only else "READ_WRITE"))


ROM = memory("rom", "0x00000000", "0x0000FFFF", read_only=True)
# (what, the ranges of cpu's map, gen arguments after the design, status, the message after
# "tarvo-hwdb: " or the design's path)
MEMORY_X_ERRORS = [
    ("no read-only memory", [RAM], [], 1,
     r"memory\.x: FLASH is the executable read-only memory, and there is none \(regions: RAM\); "
     r"name one with --flash REGION$"),
    ("two read-only memories", [ROM, memory("rom2", "0x10000000", "0x1000FFFF", True)],
     ["--ram", "ROM"], 1,
     r"memory\.x: FLASH is the executable read-only memory, and there are 2: ROM and ROM2; "
     r"name one with --flash REGION$"),
    ("two writable memories of one size", [ROM, memory("ram", "0x10000000", "0x1000FFFF"),
                                           memory("big", "0x20000000", "0x2000FFFF")], [], 1,
     r"memory\.x: RAM is the largest writable memory, and there are 2: RAM and BIG; "
     r"name one with --ram REGION$"),
    ("no writable memory", [ROM], [], 1,
     r"memory\.x: RAM is the largest writable memory, and there is none \(regions: ROM\)"),
    ("no memory at all", [uart_range()], [], 1,
     r"memory\.x: the memory map of cpu holds no memory range$"),
    ("a region that is none", [RAM], ["--flash", "ROM"], 2,
     r"--flash 'ROM' is no memory region \(regions: RAM\)$"),
    ("a region the design calls RAM is not the RAM",
     [ROM, memory("ram", "0x10000000", "0x1000FFFF"), memory("big", "0x20000000", "0x2FFFFFFF")],
     [], 1, r"memory\.x: region RAM of the design is not the one chosen for RAM \(BIG\)$"),
]


class Errors(unittest.TestCase):
    def test_memory_x_choices(self):
        for what, ranges, args, status, pattern in MEMORY_X_ERRORS:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                design = os.path.join(tmp, "design.xml")
                text = refusal_design(ranges, {})
                for name in ("rom", "rom2", "big"):
                    text = text.replace("</MODULES>", '  <MODULE INSTANCE="%s" '
                                        'MODTYPE="lanex_bram_if_cntlr" IPTYPE="PERIPHERAL"/>\n'
                                        "  </MODULES>" % name)
                with open(design, "w", encoding="utf-8") as f:
                    f.write(text)
                code, out, err = run("gen", design, "--memory-x", os.path.join(tmp, "memory.x"),
                                     *args)
                self.assertEqual((code, out), (status, ""), err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertRegex(err.rstrip("\n"), pattern)
                self.assertEqual(os.listdir(tmp), ["design.xml"])

    # (arguments after "gen", the message after "tarvo-hwdb: ")
    USAGE = [
        ([DUAL, "--dts", "{out}/hw.dts"],
         r"--dts is one processor's view: name one with --processor \(processors: 'kv_cpu0' "
         r"and 'core_a9'\)$"),
        ([DUAL, "--processor", "kv_cpu0", "--processor", "core_a9", "--memory-x", "{out}/m.x"],
         r"--memory-x is one processor's view"),
        ([DUAL, "--processor", "kv_cpu0", "--dts-overlay", "{out}/o.dtso"],
         r"--dts-overlay needs --overlay-target LABEL"),
        ([DUAL, "--processor", "kv_cpu0", "--dts", "{out}/a.dts", "--overlay-target", "bus"],
         r"--overlay-target is for --dts-overlay$"),
        ([DUAL, "--processor", "kv_cpu0", "--dts-overlay", "{out}/o.dtso", "--overlay-target",
          "soc-bus"], r"--overlay-target 'soc-bus' is no device-tree label"),
        ([DUAL, "--header", "{out}/hw.h", "--type-map", DEFAULT_MAP],
         r"--type-map is for --dts and --dts-overlay$"),
        ([DUAL, "--header", "{out}/hw.h", "--flash", "X"], r"--flash and --ram are for --memory-x$"),
        ([DUAL, "--processor", "kv_cpu0", "--dts", DEFAULT_MAP, "--type-map", DEFAULT_MAP],
         r"output '.*gen-type-map\.json' is the input"),
        ([DUAL], r"gen writes nothing without --header, --linker, --json-out, --rust, --dts, "
                 r"--dts-overlay or --memory-x$"),
    ]

    def test_usage(self):
        for args, pattern in self.USAGE:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as out:
                status, stdout, err = run("gen", *[a.replace("{out}", out) for a in args])
                self.assertEqual((status, stdout), (2, ""), err)
                self.assertRegex(err.rstrip("\n"), "^tarvo-hwdb: " + pattern)
                self.assertEqual(os.listdir(out), [])

    def test_refusals_stop_the_new_outputs_too(self):
        with tempfile.TemporaryDirectory() as out:
            design = os.path.join(out, "design.xml")
            with open(design, "w", encoding="utf-8") as f:
                f.write(refusal_design([RAM, uart_range(instance="uart9")], {}))
            args = ["--dts", "a.dts", "--dts-overlay", "a.dtso", "--overlay-target", "bus",
                    "--rust", "a.rs", "--memory-x", "a.x", "--depfile", "a.d"]
            status, stdout, err = run("gen", design, *args, cwd=out)
            self.assertEqual((status, stdout), (1, ""))
            self.assertIn("[range-names-no-module]", err)
            self.assertEqual(os.listdir(out), ["design.xml"])

    def test_a_label_collision_names_both(self):
        with tempfile.TemporaryDirectory() as out:
            design = os.path.join(out, "design.xml")
            text = refusal_design([RAM, uart_range(instance="uart-0"),
                                   uart_range(instance="uart_0", base="0x40700000",
                                              high="0x4070FFFF")], {})
            text = text.replace('INSTANCE="uart0"', 'INSTANCE="uart-0"').replace(
                "</MODULES>", '  <MODULE INSTANCE="uart_0" MODTYPE="wharf_uartlite"/>\n'
                "  </MODULES>")
            with open(design, "w", encoding="utf-8") as f:
                f.write(text.replace('<PARAMETER NAME="C_BASEADDR" VALUE="0x40600000"/>', ""))
            status, _, err = run("gen", design, "--dts", os.path.join(out, "a.dts"))
            self.assertEqual(status, 1, err)
            self.assertRegex(err, r"design\.xml: label uart_0 stands for both range "
                                  r"uart-0\.BASEADDR .* and range uart_0\.BASEADDR .* in the "
                                  r"device tree of cpu\n$")
            self.assertEqual(os.listdir(out), ["design.xml"])


    def test_two_nodes_at_one_unit_address_are_refused(self):
        # An instruction-only and a data-only register range of two modules at one address:
        # no conflict for the map, but dtc wants one node at a unit address.
        with tempfile.TemporaryDirectory() as out:
            design = os.path.join(out, "design.xml")
            side = ('<MEMRANGE INSTANCE="%s" BASEVALUE="0x40000000" HIGHVALUE="0x4000FFFF" '
                    'MEMTYPE="REGISTER" %s="TRUE"/>')
            text = refusal_design([RAM, side % ("uart0", "IS_INSTRUCTION"),
                                   side % ("gpio", "IS_DATA")], {})
            text = text.replace("</MODULES>", '  <MODULE INSTANCE="gpio" MODTYPE="wharf_gpio"/>\n'
                                "  </MODULES>")
            with open(design, "w", encoding="utf-8") as f:
                f.write(text.replace('<PARAMETER NAME="C_BASEADDR" VALUE="0x40600000"/>', ""))
            status, _, err = run("gen", design, "--dts", os.path.join(out, "a.dts"))
            self.assertEqual(status, 1, err)
            self.assertRegex(err, r"design\.xml: unit address 40000000 under the bus of cpu "
                                  r"stands for both .* in the device tree of cpu\n$")
            self.assertEqual(os.listdir(out), ["design.xml"])


class ByteIdentity(unittest.TestCase):
    SUFFIXES = (".dts", ".dtso", ".rs", ".x")

    def outputs(self, design, cpu, folder, tag):
        paths = [os.path.join(folder, tag + s) for s in self.SUFFIXES]
        status, _, err = run("gen", design, "--processor", cpu, "--dts", paths[0],
                             "--dts-overlay", paths[1], "--overlay-target", "bus", "--rust",
                             paths[2], "--memory-x", paths[3], "--flash", self.flash,
                             "--ram", self.flash)
        self.assertEqual(status, 0, err)
        result = []
        for p in paths:
            with open(p, "rb") as f:
                result.append(f.read())
        return result

    def test_same_bytes_across_runs_and_layouts(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "flat"))
            flat = os.path.join(tmp, "flat", "dual_core.xml")
            to_flat(os.path.join(SOURCE, DUAL), flat)
            pairs = [(os.path.join(SOURCE, DUAL), flat, "kv_cpu0", "FLASH_EMC")]
            for seed in (7,):
                grouped = bench_design(tmp, seed, modules=300)
                other = bench_design(tmp, seed, modules=300, layout="flat")
                cpu = processors_of(grouped)[0]
                memories = re.findall(r"^  (\w+) \(", run("gen", grouped, "--processor", cpu,
                                                          "--linker", "-")[1], re.M)
                pairs.append((grouped, other, cpu, memories[0]))
            for first, second, cpu, flash in pairs:
                self.flash = flash
                with self.subTest(design=os.path.basename(first)):
                    a = self.outputs(first, cpu, tmp, "a")
                    self.assertEqual(a, self.outputs(first, cpu, tmp, "b"))
                    self.assertEqual(a, self.outputs(second, cpu, tmp, "c"))


if __name__ == "__main__":
    main()
