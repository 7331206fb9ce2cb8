// The style sheet and the script of a batch's page, as the page holds them.
#include "report/page_lot.hpp"

namespace Main {

const char* const style_page = R"css(
body { font-family: sans-serif; margin: 1.5em auto; max-width: 72em; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; } h2 { border-bottom: 1px solid #ccc; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; }
td, th { border: 1px solid #ddd; padding: 0.2em 0.5em; vertical-align: top; }
table.numbers td { text-align: right; }
table.params td:first-child { font-family: monospace; }
img.figure { max-width: 100%; border: 1px solid #ddd; }
.note, .verdict { color: #666; font-size: 0.9em; }
#program-list code { display: block; max-height: 6em; overflow: auto; word-break: break-all; }
#program-list tr.chosen { background: #fff6cc; }
#program-list td:nth-child(3), #program-list td:nth-child(4) { width: 45%; }
#viewer svg { max-width: 100%; height: auto; max-height: 90vh; cursor: pointer; }
#viewer g.scores, #viewer g.visit-marks, #viewer g.walk { pointer-events: none; }
#walk-cells { font-family: monospace; font-size: 0.85em; max-height: 5em; overflow: auto; }
)css";

// Picks a program and one of its forms, colours the grid with that form's
// scores, and walks the robot from the cell clicked, one step at a time. The
// walk follows the rules of longemur-check --walk: the program decides from the
// eight wall sensors of the robot's cell; a move into a wall (the border
// included), into a cell already entered (the start may be entered once), or a
// decision that is not a move ends it. The address keeps the choice:
// #program=K&form=found|simplified&start=X,Y.
const char* const script_page = R"js(
"use strict";
const viewer = document.getElementById("viewer");
const svg = viewer.querySelector("svg");
const NS = "http://www.w3.org/2000/svg";
const side = +svg.dataset.cell, ox = +svg.dataset.ox, oy = +svg.dataset.oy;
const palette = viewer.dataset.palette.split(" ");
const nbAdj = +viewer.dataset.nbAdj;
const cells = {}, numbers = {};
for (const r of svg.querySelectorAll("g.cells rect")) cells[r.dataset.x + "," + r.dataset.y] = r;
for (const t of svg.querySelectorAll("g.scores text")) numbers[t.dataset.x + "," + t.dataset.y] = t;
const starts = [...svg.querySelectorAll("g.cells rect.start")];
const rows = [...document.querySelectorAll("#program-list tbody tr")];
const MOVES = { N: [0, -1, "nord"], O: [-1, 0, "ouest"], E: [1, 0, "est"], S: [0, 1, "sud"] };
const OTHERS = { V: "true", F: "false", R: "nothing" };
// The neighbours N, NO, NE, O, E, SO, SE, S: bit k of a reading is sensor k.
const SENSORS = [[0, -1], [-1, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [1, 1], [0, 1]];
let chosen = { index: 0, form: "found" }, timer = null;

const isWall = (x, y) => { const r = cells[x + "," + y]; return !r || r.classList.contains("wall"); };
const isStart = (x, y) => { const r = cells[x + "," + y]; return !!r && r.classList.contains("start"); };
const reading = (x, y) => SENSORS.reduce((m, [dx, dy], k) => m | (isWall(x + dx, y + dy) ? 1 << k : 0), 0);
const toVisit = (x, y) => cells[x + "," + y].dataset.visit === "1";

// The walk from (x, y): the cells entered, the score and the reason of the stop.
function walk(x, y, decisions) {
  const entered = new Map(), path = [];
  let score = 0;
  for (;;) {
    const d = decisions[reading(x, y)], step = `step ${path.length + 1}: `;
    if (!MOVES[d]) return { path, score, stop: step + OTHERS[d] + ", a decision that is not a move" };
    const [dx, dy, name] = MOVES[d], tx = x + dx, ty = y + dy, key = tx + "," + ty;
    if (!isStart(tx, ty))
      return { path, score, target: [tx, ty], stop: `${step}${name} into (${tx},${ty}), a wall` };
    if (entered.has(key))
      return { path, score, target: [tx, ty],
               stop: `${step}${name} into (${tx},${ty}), a cell already entered at step ${entered.get(key)}` };
    path.push([tx, ty]);
    entered.set(key, path.length);
    if (toVisit(tx, ty)) score++;
    x = tx; y = ty;
  }
}

function choose(index, form) {
  chosen = { index, form };
  const row = rows[index];
  rows.forEach((r) => r.classList.toggle("chosen", r === row));
  const scores = row.dataset["scores" + (form === "found" ? "Found" : "Simplified")].split(" ");
  starts.forEach((r, k) => {
    const s = +scores[k], number = numbers[r.dataset.x + "," + r.dataset.y];
    r.dataset.score = s;
    const t = nbAdj > 0 ? Math.min(Math.max(s / nbAdj, 0), 1) : 1;
    r.setAttribute("fill", palette[Math.round(t * (palette.length - 1))]);
    if (number) {
      number.textContent = s;
      number.setAttribute("fill", nbAdj > 0 && s * 5 >= nbAdj * 3 ? "black" : "white");
    }
  });
  const complete = row.dataset["complete" + (form === "found" ? "Found" : "Simplified")];
  svg.querySelector("text.complete").textContent =
    `complete: ${complete} of ${row.dataset.starts} starts score ${nbAdj}` +
    (complete === row.dataset.starts ? " (optimal on this grid)" : " (not optimal on this grid)");
  document.getElementById("viewer-title").textContent =
    `Program ${index + 1}, ${form === "found" ? "as found" : "simplified version"}`;
  clearWalk();
  document.getElementById("walk-text").textContent = "Click a cell to walk from it.";
}

function clearWalk() {
  clearInterval(timer);
  for (const g of svg.querySelectorAll("g.walk")) g.remove();
  for (const r of svg.querySelectorAll("rect.entered")) {
    r.classList.remove("entered");
    delete r.dataset.step;
  }
  document.getElementById("walk-cells").textContent = "";
}

function element(name, attributes, parent) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  parent.appendChild(e);
  return e;
}

// Shows the walk from (x, y): its description at once, its path step by step.
function show(x, y) {
  clearWalk();
  const text = document.getElementById("walk-text");
  if (!isStart(x, y)) {
    const what = isWall(x, y) ? "a wall" : "a free cell of the border";
    text.textContent = `walk from (${x},${y}): no walk, the start is ${what}`;
    return;
  }
  const row = rows[chosen.index];
  const w = walk(x, y, row.dataset["decisions" + (chosen.form === "found" ? "Found" : "Simplified")]);
  const [sx, sy] = w.path.length ? w.path[w.path.length - 1] : [x, y];
  const unit = w.path.length === 1 ? "cell" : "cells";
  text.textContent =
    `walk from (${x},${y}): score ${w.score}, ${w.path.length} ${unit} entered; stop at (${sx},${sy}): ${w.stop}`;
  document.getElementById("walk-cells").textContent =
    "entered: " + (w.path.length ? w.path.map(([a, b]) => `(${a},${b})`).join(" ") : "none");
  const centre = ([a, b]) => `${ox + (a + 0.5) * side},${oy + (b + 0.5) * side}`;
  const width = Math.max(side / 8, 1);
  const g = element("g", { class: "walk", "data-from": x + "," + y }, svg);
  const line = element("polyline", { class: "path", fill: "none", stroke: "#e4002b", "stroke-width": width,
    "stroke-linejoin": "round", "marker-mid": "url(#lg-fleche-0)", "marker-end": "url(#lg-fleche-0)",
    points: centre([x, y]) }, g);
  element("circle", { class: "start", cx: ox + (x + 0.5) * side, cy: oy + (y + 0.5) * side,
    r: Math.max(side * 0.32, 2), fill: "white", "fill-opacity": 0.6, stroke: "#e4002b", "stroke-width": width }, g);
  let step = 0;
  const advance = () => {
    if (step === w.path.length) {
      clearInterval(timer);
      // A cross where the refused move meets the edge of the cell, a square for a decision.
      const [tx, ty] = w.target || [sx, sy], d = Math.max(side * 0.22, 2);
      const mx = ox + ((sx + tx) / 2 + 0.5) * side, my = oy + ((sy + ty) / 2 + 0.5) * side;
      const cross = `M${mx - d},${my - d}L${mx + d},${my + d}M${mx - d},${my + d}L${mx + d},${my - d}`;
      const square = `M${mx - d},${my - d}h${2 * d}v${2 * d}h${-2 * d}z`;
      element("path", { class: "stop", d: w.target ? cross : square, fill: "#e4002b", stroke: "#e4002b",
        "stroke-width": width * 1.5, "stroke-linecap": "round" }, g);
      // Beside the stop, toward the middle of the grid, and kept inside the picture.
      const stop = element("text", { class: "reason", y: my - d - 2, "font-weight": "bold", fill: "#e4002b",
        stroke: "white", "stroke-width": 3, "paint-order": "stroke" }, g);
      stop.textContent = "stop: " + w.stop;
      const length = stop.getComputedTextLength(), room = +svg.getAttribute("width");
      const from = 2 * sx >= +svg.dataset.width ? mx - d - 4 - length : mx + d + 4;
      stop.setAttribute("x", Math.max(2, Math.min(from, room - length - 2)));
      return;
    }
    const [a, b] = w.path[step++], r = cells[a + "," + b];
    r.classList.add("entered");
    r.dataset.step = step;
    line.setAttribute("points", line.getAttribute("points") + " " + centre([a, b]));
  };
  // A whole walk takes at most about four seconds, one step at least 10 ms.
  timer = setInterval(advance, Math.max(10, Math.min(150, 4000 / Math.max(w.path.length, 1))));
}

svg.addEventListener("click", (event) => {
  const r = event.target.closest("rect[data-x]");
  if (!r) return;
  const x = +r.dataset.x, y = +r.dataset.y;
  history.replaceState(null, "", `#program=${chosen.index + 1}&form=${chosen.form}&start=${x},${y}`);
  show(x, y);
});
document.getElementById("program-list").addEventListener("click", (event) => {
  const b = event.target.closest("button[data-form]");
  if (!b) return;
  choose(rows.indexOf(b.closest("tr")), b.dataset.form);
  history.replaceState(null, "", `#program=${chosen.index + 1}&form=${chosen.form}`);
  viewer.scrollIntoView();
});

// The choice the address gives, if any: #program=K&form=found|simplified&start=X,Y.
function fromAddress() {
  const a = new URLSearchParams(location.hash.slice(1));
  const k = Math.min(Math.max(parseInt(a.get("program") || "1", 10) || 1, 1), rows.length) - 1;
  choose(k, a.get("form") === "simplified" ? "simplified" : "found");
  const m = /^(\d+),(\d+)$/.exec(a.get("start") || "");
  if (m) show(+m[1], +m[2]);
}
window.addEventListener("hashchange", fromAddress);
fromAddress();
)js";

}  // namespace Main
