// The tool's HTML report and SVG pictures in headless Chromium: the layout of every picture read
// from the browser (no two labels overlap, each label level with its block, axis addresses apart,
// no text off the canvas, heights that grow with size); the report at 400, 700 and 1,400 px with
// nothing clipped; printed to PDF and read back with pdftotext (every column, no label cut in two);
// the search; every link; the contrast of every text, light and dark; keyboard focus.
//
//   node report.mjs DIR
// DIR holds what tools/tests/test_browser.py (ChromiumRender) writes there: report.html (the
// bundled dual_core example), dense.html and dense.svg (a 200-range processor), large.html (1,000
// modules), hostile.html (names that look like markup), bridge.html (ranges behind a bridge) and
// further *.svg pictures. Screenshots and PDFs (read back with pdftotext) are written into DIR. The browser is TARVOHWDB_CHROMIUM, else chromium on PATH;
// nothing is downloaded.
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


// Clipping at the current width, from the boxes the browser laid out: an element whose content is
// wider than itself must be a scroll box (overflow-x auto or scroll) that lies wholly in the
// window, so its content can be reached; the page itself never scrolls sideways. Runs in the page.
function clippingProblems() {
  const problems = [];
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width + 1)
    problems.push(`the page is ${document.documentElement.scrollWidth} px wide in a ${width} px window`);
  for (const element of document.querySelectorAll("body *")) {
    if (element.closest("svg, script, style, template") || element.closest("[hidden]")) continue;
    const style = getComputedStyle(element);
    if (style.display === "none" || style.display === "inline") continue;
    const box = element.getBoundingClientRect();
    if (element.scrollWidth > element.clientWidth + 1) {
      const scrolls = style.overflowX === "auto" || style.overflowX === "scroll";
      if (!scrolls)
        problems.push(`${element.tagName.toLowerCase()}.${element.className} clips its content ` +
                      `(${element.scrollWidth} in ${element.clientWidth} px)`);
      else if (box.left < -1 || box.right > width + 1)
        problems.push(`scroll box ${element.className} reaches beyond the window: ${box.left}..${box.right}`);
    }
  }
  return problems;
}

// The relative luminance and contrast ratio of WCAG 2.
function contrastProblems() {
  const parse = (c) => {
    const m = /rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/.exec(c);
    return m ? { rgb: [m[1], m[2], m[3]].map(Number), a: m[4] === undefined ? 1 : Number(m[4]) } : null;
  };
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
  const pageBackground = parse(getComputedStyle(document.body).backgroundColor);
  const htmlBackground = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const c = parse(getComputedStyle(e).backgroundColor);
      if (c && c.a > 0.5) return c.rgb;
    }
    return pageBackground && pageBackground.a > 0.5 ? pageBackground.rgb : [255, 255, 255];
  };
  // In a picture: the fill of the topmost shape under the text's centre.
  const svgBackground = (text) => {
    const r = text.getBoundingClientRect();
    const under = document.elementsFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    for (const e of under) {
      if (e.closest("text")) continue;
      if (e instanceof SVGElement && e.tagName !== "svg" && e.tagName !== "g" && e.tagName !== "a") {
        const fill = parse(getComputedStyle(e).fill);
        const opacity = Number(getComputedStyle(e).fillOpacity);
        if (fill && opacity > 0.5) return fill.rgb;
        continue;
      }
      return htmlBackground(e);
    }
    return [255, 255, 255];
  };
  const problems = [];
  let checked = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || element.closest("script, style, title, [hidden]")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const style = getComputedStyle(element);
    const inSvg = element instanceof SVGElement;
    const colour = parse(inSvg ? style.fill : style.color);
    if (!colour) continue;
    if (box.bottom < 0 || box.top > innerHeight || box.right < 0 || box.left > innerWidth) continue;
    // A text scrolled out of its box, or under the sticky header, is not seen.
    let clipped = false;
    for (let e = element.parentElement; e && !clipped; e = e.parentElement) {
      if (getComputedStyle(e).overflowX === "visible" && getComputedStyle(e).overflowY === "visible") continue;
      const b = e.getBoundingClientRect();
      clipped = box.bottom > b.bottom + 1 || box.top < b.top - 1 || box.right > b.right + 1 || box.left < b.left - 1;
    }
    if (clipped) continue;
    const onTop = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (onTop && onTop.closest("header") && !element.closest("header")) continue;
    const background = inSvg ? svgBackground(element) : htmlBackground(element);
    const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
    const large = size >= 24 || (bold && size >= 18.66);
    const r = ratio(colour.rgb, background);
    ++checked;
    if (r < (large ? 3 : 4.5))
      problems.push(`"${node.textContent.trim().slice(0, 30)}" ${r.toFixed(2)}:1 (rgb(${colour.rgb}) on rgb(${background}))`);
  }
  return { problems, checked };
}

const { browser, profile } = await launch();
const page = await browser.newPage();
const errors = [];
page.on("pageerror", (error) => errors.push(String(error)));
const visibleRows = (selector) => page.$$eval(selector, (rows) =>
  rows.filter((tr) => !tr.hidden && tr.parentElement.tagName === "TBODY" && tr.offsetParent !== null)
      .map((tr) => tr.id || tr.dataset.instance || tr.cells[0].textContent));
const search = async (text) => {
  await page.click("#search", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (text) await page.type("#search", text);
};
const open = async (name, width, scheme = "light") => {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  await page.setViewport({ width, height: 1000 });
  await page.goto(fileUrl(name), { waitUntil: "load" });
};
// Every section laid out and every picture drawn, as a reader scrolling down finds them.
const scrollThrough = () => page.evaluate(async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  for (let y = 0; y < document.documentElement.scrollHeight; y += innerHeight / 2) {
    window.scrollTo(0, y);
    await frame();
  }
  window.scrollTo(0, 0);
  await frame();
});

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

await check("dense report: the embedded picture's layout; a larger range is never drawn shorter",
  async () => {
    await open("dense.html", 1920);
    await page.evaluate(() => document.querySelector("#p1 figure").scrollIntoView());
    await page.waitForSelector("#p1-map svg");
    const found = await page.evaluate(pictureProblems, "#p1-map svg");
    assert.deepEqual(found.problems, []);
    assert.equal(found.labels, 199);  // and one broken range, listed under the picture
    const blocks = await page.$$eval("#p1 table.memmap tbody tr[data-base]", (rows) => rows.map((tr) => ({
      row: tr.id, size: parseInt(tr.dataset.high, 16) - parseInt(tr.dataset.base, 16) + 1,
      height: document.getElementById(tr.id.replace("-row-", "-block-")).querySelector("rect.block")
        .getBoundingClientRect().height })));
    assert.equal(blocks.length, 199);
    const shorter = [];
    for (const a of blocks)
      for (const b of blocks)
        if (a.size > b.size && a.height < b.height - 0.5) shorter.push(`${a.row} ${a.size} B ${a.height} px < ${b.row} ${b.size} B ${b.height} px`);
    assert.deepEqual(shorter.slice(0, 5), []);
    // The README's picture of a dense map in the report: its first rows beside its picture.
    await page.evaluate(() => { document.querySelector("#p1-map").scrollIntoView(); window.scrollBy(0, -80); });
    await page.screenshot({ path: path.join(dir, "dense-report.png") });
  });

// At each width, for the bundled example and the dense map: nothing clipped, in light and dark.
const widths = [400, 700, 1400];
for (const name of ["report.html", "dense.html"]) {
  for (const width of widths) {
    await check(`${name} at ${width} px: nothing clipped, every scroll box reachable`, async () => {
      await open(name, width);
      await scrollThrough();
      const sections = await page.$$eval("main section", (s) => s.length);
      const problems = [];
      for (let i = 0; i < sections; ++i) {
        await page.evaluate((i) => document.querySelectorAll("main section")[i].scrollIntoView(), i);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
        problems.push(...await page.evaluate(clippingProblems));
      }
      assert.deepEqual([...new Set(problems)], []);
      if (name === "report.html")
        await page.screenshot({ path: path.join(dir, `report-${width}.png`) });
    });
  }
}

await check("report: the picture beside its table from 1,400 px, below it under that", async () => {
  for (const [width, beside] of [[1400, true], [1920, true], [1300, false], [700, false]]) {
    await open("report.html", width);
    const maps = await page.$$eval(".map", (maps) => maps.map((m) => {
      const t = m.querySelector(".ranges").getBoundingClientRect();
      const f = m.querySelector("figure").getBoundingClientRect();
      return { tableRight: t.right, tableBottom: t.bottom, left: f.left, top: f.top,
               tops: Math.abs(t.top - f.top) };
    }));
    assert.equal(maps.length, 2);
    for (const m of maps)
      assert.ok(beside ? m.left >= m.tableRight - 1 && m.tops < 40 : m.top >= m.tableBottom,
                `${width} px: ${JSON.stringify(m)}`);
  }
  // The README's picture: the top of the page at 1,920 px, to the end of the first processor.
  await open("report.html", 1920);
  await scrollThrough();
  const bottom = await page.$eval("#p1", (s) => s.getBoundingClientRect().bottom + window.scrollY);
  await page.screenshot({ path: path.join(dir, "report.png"), captureBeyondViewport: true,
                          clip: { x: 0, y: 0, width: 1920, height: Math.min(Math.ceil(bottom), 1600) } });
});

await check("report: the contents stay beside the page on a wide window, folded on a narrow one",
  async () => {
    for (const [width, open_] of [[1400, true], [700, false]]) {
      await open("report.html", width);
      const state = await page.$eval("#toc", (d) => ({ open: d.open, left: d.getBoundingClientRect().left,
        main: document.querySelector("main").getBoundingClientRect().left }));
      assert.equal(state.open, open_, `${width} px`);
      if (open_) assert.ok(state.main > state.left + 200, JSON.stringify(state));
    }
    // A processor opens to its map, and the map to its ranges.
    await open("report.html", 1400);
    // The marker folds and unfolds; the name in the summary is a link.
    const marker = { offset: { x: 4, y: 8 } };
    await page.click('nav li[data-section="p1"] > details > summary', marker);
    await page.click('nav li[data-section="p1"] details details > summary', marker);
    await page.waitForSelector('nav ul[data-ranges="p1"] a');
    const ranges = await page.$$eval('nav ul[data-ranges="p1"] a', (a) => a.map((x) => x.getAttribute("href")));
    assert.equal(ranges.length, 8);
    assert.equal(ranges[3], "#p1-row-4");
    await page.click('nav > details > ul > li[data-part="modules"] > details > summary', marker);
    await page.click('nav li[data-type="wharf_uartlite"] > details > summary', marker);
    await page.waitForSelector('nav li[data-type="wharf_uartlite"] a');
    assert.deepEqual(await page.$$eval('nav li[data-type="wharf_uartlite"] a', (a) => a.map((x) => x.textContent)), ["uart0"]);
  });

await check("report: every link in the page has its target, and lands below the header", async () => {
  for (const name of ["report.html", "dense.html", "hostile.html"]) {
    await open(name, 1400);
    await scrollThrough();
    await page.$$eval("nav details", (all) => all.forEach((d) => { d.open = true; }));
    const links = await page.$$eval("a[href]", (links) => links.map((a) => a.getAttribute("href")));
    assert.ok(links.length > 10, name);
    const dangling = await page.$$eval("a[href]", (links) => links
      .map((a) => a.getAttribute("href"))
      .filter((href) => !href.startsWith("#") || !document.getElementById(href.slice(1))));
    assert.deepEqual(dangling, [], name);
  }
  // Every kind of link: range to module, peripheral to module, debug to processor, processor to
  // debug module, a range behind a bridge to its window, the window to what it holds.
  await open("report.html", 400);
  await scrollThrough();
  for (const [selector, target] of [
    ["#p1-row-4 td:nth-child(8) a", "m9"],
    ["#p1 p.peripherals a:last-child", "m9"],
    ["table.debug tr#d2 td:nth-child(4) a", "p2"],
    ["table.processors tbody tr:first-child td:nth-child(5) a", "d1"],
    ["table.modules tr#m1 td:first-child a", "p1"],
    ["#p1-row-1 td:nth-child(12) a", "p1-row-2"],
  ]) {
    const href = await page.$eval(selector, (a) => a.getAttribute("href"));
    assert.equal(href, "#" + target, selector);
    await page.$eval(selector, (a) => a.click());
    await page.waitForFunction((t) => location.hash === "#" + t, {}, target);
    const { top, header } = await page.evaluate((t) => ({
      top: document.getElementById(t).getBoundingClientRect().top,
      header: document.querySelector("header").getBoundingClientRect().bottom }), target);
    assert.ok(top >= header - 1 && top < 1000, `${target}: top ${top}, header ends at ${header}`);
  }
});

await check("bridge report: a range behind a bridge links to its window, and back", async () => {
  await open("bridge.html", 1400);
  assert.equal(await page.$eval("#p1-row-2 td:nth-child(12) a", (a) => a.getAttribute("href")), "#p1-row-1");
  assert.deepEqual(await page.$$eval("#p1-row-1 td:nth-child(12) a", (a) => a.map((x) => x.getAttribute("href"))),
                   ["#p1-row-2", "#p1-row-3", "#p1-row-4", "#p1-row-5"]);
});

await check("report: a click anywhere on a block selects it; block and row link both ways", async () => {
  await open("report.html", 1920);
  await page.waitForSelector("#p1-block-8");
  for (const [block, at] of [["#p1-block-8", 0.5], ["#p1-block-8", 0.9], ["#p1-block-3", 0.5]]) {
    const r = await page.$eval(`${block} rect.block`, (rect) => {
      rect.scrollIntoView({ block: "center" });
      const b = rect.getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top, h: b.height };
    });
    await page.mouse.click(r.x, r.y + r.h * at);
    const row = block.replace("-block-", "-row-");
    await page.waitForFunction((row) => location.hash === row, {}, row);
    assert.ok(await page.$eval(row, (tr) => tr.matches(":target")));
  }
  await page.click("#p1-row-3 a");
  await page.waitForFunction(() => location.hash === "#p1-block-3");
  const block = await page.$eval("#p1-block-3", (g) => g.getBoundingClientRect().top);
  assert.ok(block >= 0 && block < 1000, `block top at ${block}`);
});

await check("report: keyboard focus is visible on links and blocks", async () => {
  await open("report.html", 1400);
  await page.keyboard.press("Tab");
  const styles = [];
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press("Tab");
    styles.push(await page.evaluate(() => {
      const e = document.activeElement;
      const rect = e.closest("svg") && e.querySelector("rect.block");
      return { tag: e.tagName, outline: getComputedStyle(e).outlineStyle,
               stroke: rect ? getComputedStyle(rect).strokeWidth : null };
    }));
  }
  const invisible = styles.filter((s) => s.stroke === null ? s.outline === "none" : parseFloat(s.stroke) < 3);
  assert.deepEqual(invisible, []);
});

// What the search shows, as cases: the query, the range rows and module rows shown, the count.
const searchCases = [
  ["report.html", "0x4060_1234", ["p1-row-4", "p2-row-1"], ["m9"], "3 hits in 2 processors"],
  ["report.html", "1080037940", ["p1-row-4", "p2-row-1"], ["m9"], "3 hits in 2 processors"],
  ["report.html", "gpio", ["p1-row-3"], ["m10"], "2 hits in 1 processor"],
  ["report.html", "LANEX_BRAM", [], ["m5", "m6"], "2 hits in 0 processors"],
  ["report.html", "c_baudrate", [], ["m9"], "1 hit in 0 processors"],
  ["dense.html", "0x44A1_0004", ["p1-row-179", "p1-row-180"], ["m5", "m114"], "4 hits in 1 processor"],
];
await check("search: what it shows, and what it hides", async () => {
  for (const [name, query, ranges, modules, count] of searchCases) {
    await open(name, 1400);
    await search(query);
    assert.deepEqual(await visibleRows("table.memmap tr"), ranges, query);
    assert.deepEqual(await visibleRows("table.modules tr"), modules, query);
    assert.equal(await page.$eval("#found", (f) => f.textContent), count, query);
  }
  // Sections, pictures, peripheral lists and contents entries without a hit are hidden.
  await open("report.html", 1400);
  await search("gpio");
  const shown = await page.evaluate(() => ({
    sections: [...document.querySelectorAll("section")].filter((s) => !s.hidden && s.offsetParent).map((s) => s.id),
    nav: [...document.querySelectorAll("nav li[data-section], nav li[data-part], nav li[data-type]")]
      .filter((li) => !li.hidden).map((li) => li.dataset.section || li.dataset.part || li.dataset.type),
    figures: [...document.querySelectorAll("figure")].filter((f) => !f.hidden).length,
  }));
  assert.deepEqual(shown, { sections: ["processors", "p1", "modules"],
                            nav: ["processors", "p1", "modules", "wharf_gpio"], figures: 1 });
  await page.keyboard.press("Escape");
  assert.equal((await visibleRows("table.memmap tr")).length, 10);
  assert.equal(await page.$eval("#found", (f) => f.textContent), "");
  await page.$eval("#search", (box) => box.blur());
  await page.keyboard.press("/");
  await page.keyboard.type("timer0");
  assert.deepEqual(await visibleRows("table.modules tr"), ["m11"]);
  // A parameter's hit is marked in the module's parameters.
  await search("c_baudrate");
  await page.click("#m9 button.params");
  assert.deepEqual(await page.$$eval("#m9 table.parameters tr.hit", (r) => r.map((tr) => tr.cells[0].textContent)), ["C_BAUDRATE"]);
});

await check("search: Enter and Shift+Enter go from hit to hit, the exact name first", async () => {
  await open("dense.html", 1400);
  await search("gpio_1");
  assert.match(await page.$eval("#found", (f) => f.textContent), /^\d+ hits in 1 processor$/);
  const steps = [];
  for (const key of ["Enter", "Enter", "Enter", "Shift+Enter"]) {
    if (key === "Shift+Enter") {
      await page.keyboard.down("Shift");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Shift");
    } else {
      await page.keyboard.press("Enter");
    }
    steps.push(await page.evaluate(() => {
      const tr = document.querySelector("tr.current"), r = tr.getBoundingClientRect();
      const block = document.getElementById(tr.id.replace("-row-", "-block-"));
      return { row: tr.id, module: tr.dataset.module || tr.dataset.instance, top: r.top,
               header: document.querySelector("header").getBoundingClientRect().bottom,
               outlined: block ? block.classList.contains("current") : null,
               found: document.getElementById("found").textContent };
    }));
  }
  assert.deepEqual(steps.map((s) => s.module), ["gpio_1", "gpio_1", "gpio_13", "gpio_1"]);
  assert.equal(steps[0].outlined, true);
  for (const s of steps) assert.ok(s.top >= s.header && s.top < 1000, JSON.stringify(s));
  assert.match(steps[1].found, /^2 of \d+ hits/);
});

await check("report: every text readable (4.5:1, large text 3:1), light and dark", async () => {
  for (const scheme of ["light", "dark"]) {
    for (const name of ["report.html", "dense.html"]) {
      await open(name, 1400, scheme);
      const problems = [];
      let checked = 0;
      const height = await page.evaluate(() => document.documentElement.scrollHeight);
      for (let y = 0; y < height; y += 900) {
        await page.evaluate((y) => window.scrollTo(0, y), y);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
        const found = await page.evaluate(contrastProblems);
        problems.push(...found.problems);
        checked += found.checked;
      }
      assert.ok(checked > 50, `${name}: ${checked} texts`);
      assert.deepEqual([...new Set(problems)].slice(0, 10), [], `${name}, ${scheme}`);
    }
  }
});

// Printed: every column header on the page, and no label of a picture cut by a page break (a cut
// label's line would be printed on both pages).
await check("report printed to PDF: every column, no label split across pages", async () => {
  const headers = { memmap: ["#", "base", "high", "size", "kind", "access", "perm", "module",
                             "range", "memory", "overlaps", "note"],
                    modules: ["instance", "type", "version", "class", "memory", "parameters"] };
  for (const name of ["report.html", "dense.html"]) {
    await open(name, 1400);
    const pdf = path.join(dir, name.replace(/\.html$/, ".pdf"));
    await page.pdf({ path: pdf, printBackground: true, preferCSSPageSize: true });
    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    const pages = text.split("\f");
    for (const [table, names] of Object.entries(headers)) {
      const line = new RegExp("^\\s*" + names.map((n) => n.replace("#", "\\#")).join("\\s+") + "\\s*$", "m");
      assert.match(text, line, `${name}: the ${table} table's header`);
    }
    const labels = await page.$$eval("#p1 table.memmap tbody tr[data-base]", (rows) => rows.map((tr) => ({
      row: tr.cells[0].textContent, module: tr.dataset.module,
      addresses: `${tr.cells[1].textContent} - ${tr.cells[2].textContent}` })));
    for (const label of labels) {
      const on = pages.map((p, i) => [p, i]).filter(([p]) => p.includes(label.addresses)).map(([, i]) => i);
      const titled = on.filter((i) => pages[i].includes(`${label.row} ${label.module.slice(0, 39)}`));
      assert.ok(on.length >= 1 && titled.length >= 1, `${name} ${label.row}: printed on pages ${on}`);
    }
    // Each label's address line as often as the maps hold it (one range may be in two maps).
    const held = await page.$$eval("table.memmap tbody tr[data-base]", (rows) => rows.map((tr) =>
      `${tr.cells[1].textContent} - ${tr.cells[2].textContent}`));
    const printed = text.split("\n").filter((l) => / - 0x/.test(l));
    const cut = [...new Set(held)].filter((a) => printed.filter((l) => l.includes(a)).length !==
                                                 held.filter((h) => h === a).length);
    assert.deepEqual(cut, [], `${name}: label lines printed more often than held (cut by a page break)`);
  }
});

await check("hostile report: names that look like markup run nothing", async () => {
  const dialogs = [];
  const onDialog = (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); };
  page.on("dialog", onDialog);
  await open("hostile.html", 1400);
  await search("<script>");
  const shown = await page.$$eval("table.modules tbody tr", (rows) => rows.filter((tr) => !tr.hidden).map((tr) => tr.dataset.instance));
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
  const shown = await page.$$eval("table.modules tbody tr", (rows) => rows.filter((tr) => !tr.hidden).map((tr) => tr.dataset.instance));
  assert.ok(shown.length > 0 && shown.every((i) => i.includes("uart_1")), shown.join(" "));
  assert.match(await page.$eval("#found", (f) => f.textContent), /^\d+ hits in \d+ processors?$/);
});

await check("no script error on any page", async () => {
  assert.deepEqual(errors, []);
});

await browser.close();
fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
const failed = results.filter((r) => !r).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
