// The tool's HTML report and SVG pictures in headless Chromium: search, links, the picture beside
// or below its table, and the layout of every picture read from the browser (no two labels
// overlap, each label level with its block, axis addresses apart, no text off the canvas).
//
//   node report.mjs DIR
// DIR holds what tools/tests/cli_test.py (ChromiumRender) writes there: report.html (the bundled
// dual_core example), dense.html and dense.svg (a 200-range processor), large.html (1,000
// modules), hostile.html (names that look like markup) and further *.svg pictures. Screenshots are written into DIR. The browser is
// TARVOHWDB_CHROMIUM, else chromium on PATH; nothing is downloaded.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const dir = path.resolve(process.argv[2] ?? ".");
const fileUrl = (name) => pathToFileURL(path.join(dir, name)).href;

function chromiumPath() {
  if (process.env.TARVOHWDB_CHROMIUM) return process.env.TARVOHWDB_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no chromium on PATH; set TARVOHWDB_CHROMIUM");
}

// The flags that keep Chromium quick and quiet on a machine without a network; the sandbox
// cannot start as root.
function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tarvo-hwdb-chromium-"));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--hide-scrollbars"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer
    .launch({ executablePath: chromiumPath(), headless: true, userDataDir: profile, args })
    .then((browser) => ({ browser, profile }));
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok    ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`FAIL  ${name}\n      ${String(error.stack ?? error).split("\n").join("\n      ")}`);
  }
}

// Layout problems of one picture (an <svg> in the page, found by selector), from the boxes the
// browser laid out. Runs in the page.
function pictureProblems(selector) {
  const svg = document.querySelector(selector);
  const origin = svg.getBoundingClientRect();
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { top: r.top - origin.top, bottom: r.bottom - origin.top,
             left: r.left - origin.left, right: r.right - origin.left };
  };
  const union = (boxes) => ({
    top: Math.min(...boxes.map((b) => b.top)), bottom: Math.max(...boxes.map((b) => b.bottom)),
    left: Math.min(...boxes.map((b) => b.left)), right: Math.max(...boxes.map((b) => b.right)),
  });
  const meet = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                         a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const problems = [];
  const width = origin.width, height = origin.height;
  for (const text of svg.querySelectorAll("text")) {
    const b = box(text);
    if (b.left < -0.5 || b.top < -0.5 || b.right > width + 0.5 || b.bottom > height + 0.5)
      problems.push(`text "${text.textContent}" leaves the ${width}x${height} canvas: ` +
                    JSON.stringify(b));
  }
  const labels = [...svg.querySelectorAll("g.label")].map((g) => ({
    row: g.dataset.row, box: union([...g.querySelectorAll("text")].map(box)),
  }));
  const blocks = new Map([...svg.querySelectorAll("g.range")].map(
    (g) => [g.dataset.row, box(g.querySelector("rect"))]));
  if (labels.length !== blocks.size)
    problems.push(`${labels.length} labels for ${blocks.size} blocks`);
  for (const label of labels) {
    const block = blocks.get(label.row);
    const centre = (label.box.top + label.box.bottom) / 2;
    if (!block || centre < block.top || centre > block.bottom)
      problems.push(`label #${label.row} (centre ${centre}) is not level with its block ` +
                    JSON.stringify(block));
  }
  const pairwise = (items, what) => {
    for (let i = 0; i < items.length; ++i)
      for (let j = i + 1; j < items.length; ++j)
        if (meet(items[i].box, items[j].box))
          problems.push(`${what} ${items[i].name} and ${items[j].name} overlap`);
  };
  pairwise(labels.map((l) => ({ name: `#${l.row}`, box: l.box })), "labels");
  pairwise([...svg.querySelectorAll("text.tick, text.gap")].map(
    (t) => ({ name: t.textContent, box: box(t) })), "axis texts");
  return { problems, labels: labels.length, width, height };
}

const { browser, profile } = await launch();
const page = await browser.newPage();
const visibleRows = (selector) => page.$$eval(selector, (rows) =>
  rows.filter((tr) => !tr.hidden && !tr.querySelector("th")).map((tr) => tr.id || tr.dataset.instance || tr.cells[0].textContent));
const search = async (text) => {
  await page.click("#search", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (text) await page.type("#search", text);
};

for (const name of fs.readdirSync(dir).filter((f) => f.endsWith(".svg")).sort()) {
  await check(`picture ${name}: labels level with blocks, nothing overlaps or leaves the canvas`,
    async () => {
      await page.setViewport({ width: 1600, height: 1000 });
      await page.goto(fileUrl(name));
      const found = await page.evaluate(pictureProblems, "svg");
      assert.deepEqual(found.problems, []);
      assert.ok(found.labels > 0);
      await page.screenshot({ path: path.join(dir, name.replace(/\.svg$/, ".png")),
                              fullPage: true });
    });
}

await check("dense picture: the README's view of its top", async () => {
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(fileUrl("dense.svg"));
  const width = await page.$eval("svg", (svg) => svg.getBoundingClientRect().width);
  await page.screenshot({ path: path.join(dir, "dense-map-top.png"),
                          clip: { x: 0, y: 0, width, height: 1100 } });
});

await check("report: every link in the page has its target", async () => {
  await page.setViewport({ width: 1700, height: 1000 });
  await page.goto(fileUrl("report.html"));
  const dangling = await page.$$eval("a[href]", (links) => links
    .map((a) => a.getAttribute("href"))
    .filter((href) => !href.startsWith("#") || !document.getElementById(href.slice(1))));
  assert.deepEqual(dangling, []);
  const contents = await page.$$eval("nav a", (links) => links.map((a) => a.textContent));
  assert.deepEqual(contents, ["Design and FPGA", "Processors", "kv_cpu0", "memory map",
                              "core_a9", "memory map", "Modules", "Debug modules"]);
});

await check("report: the processor table links to each processor's section", async () => {
  await page.click("table.processors a[href='#p2']");
  await page.waitForFunction(() => location.hash === "#p2");
  const { top, scrolled } = await page.$eval("#p2", (s) => ({
    top: s.getBoundingClientRect().top, scrolled: window.scrollY }));
  assert.ok(scrolled > 0 && top >= 0 && top < 900, `section top at ${top}`);
  assert.match(await page.$eval("#p2 h3", (h) => h.textContent), /core_a9/);
});

await check("report: a wide window shows each picture beside its table", async () => {
  await page.setViewport({ width: 1800, height: 1000 });
  await page.goto(fileUrl("report.html"));
  const maps = await page.$$eval(".map", (maps) => maps.map((m) => {
    const t = m.querySelector("table").getBoundingClientRect();
    const f = m.querySelector("figure").getBoundingClientRect();
    return { table: t.right, figure: f.left, tops: Math.abs(t.top - f.top) };
  }));
  assert.equal(maps.length, 2);
  for (const m of maps) assert.ok(m.figure >= m.table && m.tops < 16, JSON.stringify(m));
  // The README's picture: from the top of the page to the end of the first processor.
  const bottom = await page.$eval("#p1", (s) => s.getBoundingClientRect().bottom + window.scrollY);
  await page.screenshot({ path: path.join(dir, "report.png"), captureBeyondViewport: true,
                          clip: { x: 0, y: 0, width: 1800, height: Math.ceil(bottom) } });
});

await check("report: a narrow window shows each picture below its table", async () => {
  await page.setViewport({ width: 900, height: 1000 });
  const maps = await page.$$eval(".map", (maps) => maps.map((m) => ({
    table: m.querySelector("table").getBoundingClientRect().bottom,
    figure: m.querySelector("figure").getBoundingClientRect().top,
  })));
  for (const m of maps) assert.ok(m.figure >= m.table, JSON.stringify(m));
  await page.screenshot({ path: path.join(dir, "report-narrow.png") });
});

await check("report: an address finds the ranges that hold it, and their modules", async () => {
  await page.setViewport({ width: 1700, height: 1000 });
  await page.goto(fileUrl("report.html"));
  await search("0x4060_1234");
  assert.deepEqual(await visibleRows("table.memmap tr"), ["p1-row-4", "p2-row-1"]);
  assert.deepEqual(await visibleRows("table.modules tr"), ["uart0"]);
  assert.match(await page.$eval("#found", (f) => f.textContent), /^3 of \d+ rows$/);
  const lit = await page.$$eval("g.range, g.label", (gs) => gs
    .filter((g) => !g.classList.contains("dim")).map((g) => g.id));
  assert.deepEqual(lit, ["p1-block-4", "p1-label-4", "p2-block-1", "p2-label-1"]);
  await page.screenshot({ path: path.join(dir, "report-search.png") });
});

await check("report: text finds instances and types in every table", async () => {
  await search("gpio");
  assert.deepEqual(await visibleRows("table.memmap tr"), ["p1-row-3"]);
  assert.deepEqual(await visibleRows("table.modules tr"), ["gpio_leds"]);
  await search("LANEX_BRAM");
  assert.deepEqual(await visibleRows("table.modules tr"), ["dlmb_cntlr", "ilmb_cntlr"]);
  await search("jtag");
  assert.deepEqual(await visibleRows("table.debug tr"), ["jtag_ctrl"]);
  assert.deepEqual(await visibleRows("table.processors tr"), ["core_a9"]);
  await page.keyboard.press("Escape");
  assert.equal((await visibleRows("table.memmap tr")).length, 10);
  await page.$eval("#search", (box) => box.blur());
  await page.keyboard.press("/");
  await page.keyboard.type("timer0");
  assert.deepEqual(await visibleRows("table.modules tr"), ["timer0"]);
  await search("");
  assert.equal((await visibleRows("table.modules tr")).length, 13);
});

await check("report: a block links to its table row, and the row back to the block", async () => {
  await page.click("#p1-block-3 rect");
  await page.waitForFunction(() => location.hash === "#p1-row-3");
  const row = await page.$eval("#p1-row-3", (tr) => ({
    target: tr.matches(":target"), text: tr.textContent, top: tr.getBoundingClientRect().top,
  }));
  assert.ok(row.target && row.text.includes("gpio_leds"), JSON.stringify(row));
  assert.ok(row.top >= 0 && row.top < 1000, `row top at ${row.top}`);
  await page.click("#p1-row-3 a");
  await page.waitForFunction(() => location.hash === "#p1-block-3");
  const block = await page.$eval("#p1-block-3", (g) => g.getBoundingClientRect().top);
  assert.ok(block >= 0 && block < 1000, `block top at ${block}`);
});

await check("dense report: the embedded picture's layout, and a search inside a bridge",
  async () => {
    await page.setViewport({ width: 1920, height: 1100 });
    await page.goto(fileUrl("dense.html"));
    const found = await page.evaluate(pictureProblems, "#p1-map svg");
    assert.deepEqual(found.problems, []);
    assert.equal(found.labels, 199);  // and one broken range, listed under the picture
    await search("0x44A1_0004");
    const hits = await page.$$eval("table.memmap tr", (rows) => rows
      .filter((tr) => !tr.hidden && !tr.querySelector("th"))
      .map((tr) => tr.dataset.module));
    assert.deepEqual(hits, ["periph_bridge", "bridged_1"]);
    await page.screenshot({ path: path.join(dir, "dense-report-search.png") });
  });

await check("hostile report: names that look like markup run nothing", async () => {
  const dialogs = [];
  const onDialog = (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); };
  page.on("dialog", onDialog);
  await page.goto(fileUrl("hostile.html"), { waitUntil: "load" });
  await search("<script>");
  const shown = await visibleRows("table.modules tr");
  page.off("dialog", onDialog);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(shown, ["<script>cpu&\"'"]);
  assert.equal(await page.$$eval("img", (images) => images.length), 0);
});

await check("1,000-module report: opens, and the search works", async () => {
  await page.setViewport({ width: 1700, height: 1000 });
  const started = Date.now();
  await page.goto(fileUrl("large.html"), { waitUntil: "load" });
  const wall = Date.now() - started;
  const timing = await page.evaluate(() => {
    const n = performance.getEntriesByType("navigation")[0];
    return { load: Math.round(n.loadEventEnd), bytes: n.decodedBodySize };
  });
  console.log(`      large.html: ${(timing.bytes / 1048576).toFixed(1)} MiB, load event at ` +
              `${timing.load} ms (${wall} ms from the client)`);
  await search("uart_1");
  const shown = await visibleRows("table.modules tr");
  assert.ok(shown.length > 0 && shown.every((i) => i.includes("uart_1")), shown.join(" "));
});

await browser.close();
fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
const failed = results.filter((r) => !r).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
