// The HTML report of a large design in headless Chromium: how long the page takes to its load
// event and how long the search takes per keystroke, with the page's size and the time the tool
// takes to write it.
//
//   node bench/report_times.mjs TOOL DESIGN.xml [ROUNDS]
//
// TOOL is a built tarvo-hwdb, DESIGN.xml a description (bench/gen_description.py --modules 10000
// writes the one the report's targets name). Each round opens the page in a fresh tab; a keystroke
// is timed from the input event to the end of the layout it causes (the next frame's work, forced
// at once). The browser is TARVOHWDB_CHROMIUM, else chromium on PATH; puppeteer-core comes from
// tests/node/browser (scripts/deps test installs it). Prints one JSON line per figure and a summary.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(path.join(root, "tests/node/browser/package.json"));
const puppeteer = require("puppeteer-core");

const [tool, design, roundsText] = process.argv.slice(2);
if (!tool || !design) {
  console.error("usage: node bench/report_times.mjs TOOL DESIGN.xml [ROUNDS]");
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
// What an engineer types: a name letter by letter, an address, a type, a word of a parameter.
const QUERIES = ["uart_1", "0x4060_1234", "wharf_gpio", "baudrate"];

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tarvo-hwdb-report-bench-"));
const page = path.join(work, "report.html");
let generation = Infinity;
for (let i = 0; i < 3; ++i) {
  const started = process.hrtime.bigint();
  execFileSync(tool, ["report", design, "--html", page], { stdio: ["ignore", "ignore", "inherit"] });
  generation = Math.min(generation, Number(process.hrtime.bigint() - started) / 1e9);
}
const bytes = fs.statSync(page).size;

const chromium = process.env.TARVOHWDB_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"],
               { encoding: "utf8" }).trim();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tarvo-hwdb-chromium-"));
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
                                         userDataDir: profile, args });

const loads = [], keystrokes = [];
for (let round = 0; round < rounds; ++round) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1600, height: 1000 });
  await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
  loads.push(await tab.evaluate(() =>
    performance.getEntriesByType("navigation")[0].loadEventEnd));
  // The page may build its search index after the load; the first keystroke waits for it.
  await new Promise((resolve) => setTimeout(resolve, 300));
  for (const query of QUERIES) {
    const times = await tab.evaluate((query) => {
      const box = document.getElementById("search");
      const out = [];
      for (let n = 1; n <= query.length; ++n) {
        const started = performance.now();
        box.value = query.slice(0, n);
        box.dispatchEvent(new Event("input", { bubbles: true }));
        void document.body.getBoundingClientRect();  // the style and layout the change caused
        out.push(performance.now() - started);
      }
      box.value = "";
      box.dispatchEvent(new Event("input", { bubbles: true }));
      return out;
    }, query);
    keystrokes.push(...times.map((ms) => ({ query, ms })));
  }
  await tab.close();
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
fs.rmSync(work, { recursive: true, force: true });

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[(s.length - 1) >> 1]; };
const worst = keystrokes.reduce((a, b) => (b.ms > a.ms ? b : a));
const summary = {
  design: path.basename(design), rounds, report_mib: +(bytes / 1048576).toFixed(2),
  generation_s: +generation.toFixed(3),
  load_event_ms: { best: Math.round(Math.min(...loads)), median: Math.round(median(loads)),
                   worst: Math.round(Math.max(...loads)) },
  keystroke_ms: { median: +median(keystrokes.map((k) => k.ms)).toFixed(1),
                  worst: +worst.ms.toFixed(1), worst_query: worst.query },
};
console.log(JSON.stringify(summary));
