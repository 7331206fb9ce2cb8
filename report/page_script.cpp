// The style sheet and the script of a batch's page, as the page holds them.
#include "report/page_lot.hpp"

namespace Rapport {

// Holds the page's style sheet and script as raw string literals. The script works only from the
// markup around it: it indexes the grid's cells by "x,y", and takes each form's scores, decisions
// and complete counts from data attributes of the table rows. A choice from a button or the
// address goes through choose, which recolours the starts, then show, which computes the walk and
// draws it whole. All of these share chosen, current and timer, and choose must come before show,
// since show reads the decisions of the chosen row. Scores are matched to starts by position
// alone, so both orders must agree.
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
#program-list tr.chosen, #descent-list tr.chosen { background: #fff6cc; }
#descent-list code { display: inline-block; max-width: 40em; max-height: 3em; overflow: auto; word-break: break-all; vertical-align: top; }
#descent-list tr.descent-head th { text-align: left; background: #f4f4f4; }
td.glyphs { max-width: 30em; }
svg.glyph { margin: 1px; vertical-align: middle; }
#program-list td:nth-child(3), #program-list td:nth-child(4) { width: 45%; }
#viewer svg { display: block; width: 100%; height: auto; max-height: 90vh; cursor: pointer; }
#viewer g.scores, #viewer g.visit-marks, #viewer g.walks { pointer-events: none; }
#replay pre { white-space: pre-wrap; word-break: break-all; background: #f4f4f4; padding: 0.4em; }
#walk-cells { font-family: monospace; font-size: 0.85em; max-height: 5em; overflow: auto; }
)css";

// Picks a program and one of its forms, colours the grid with that form's
// scores, and draws the walk of the robot from the cell clicked, whole; the
// Animate button plays it step by step (or, when the reader asks for reduced
// motion, one step a press). The walk follows the rules of longemur-check
// --walk: the program decides from the eight wall sensors of the robot's
// cell; a move into a wall (the border included), into a cell already entered
// (the start may be entered once), or a decision that is not a move ends it.
// The address keeps the choice: #program=K&form=found|simplified&start=X,Y,
// or, for a step of a line of descent (the analysis's section), #step=K&start=X,Y.
const char* const script_page = R"js(
"use strict";
const viewer = document.getElementById("viewer");
const svg = viewer.querySelector("svg");
const layer = svg.querySelector("g.walks");
const NS = "http://www.w3.org/2000/svg";
const RED = "#e4002b";
const side = +svg.dataset.cell, ox = +svg.dataset.ox, oy = +svg.dataset.oy;
const palette = viewer.dataset.palette.split(" ");
const nbAdj = +viewer.dataset.nbAdj;
const cells = {}, numbers = {};
for (const r of svg.querySelectorAll("g.cells rect")) cells[r.dataset.x + "," + r.dataset.y] = r;
for (const t of svg.querySelectorAll("g.scores text")) numbers[t.dataset.x + "," + t.dataset.y] = t;
const starts = [...svg.querySelectorAll("g.cells rect.start")];
const nbPrograms = document.querySelectorAll("#program-list tbody tr").length;
// The programs, then the steps of the lines of descent, if any.
const rows = [...document.querySelectorAll("#program-list tbody tr, #descent-list tbody tr[data-starts]")];
const animateButton = document.getElementById("animate");
const reduced = window.matchMedia("(prefers-reduced-motion: reduce)");
const MOVES = { N: [0, -1, "nord"], O: [-1, 0, "ouest"], E: [1, 0, "est"], S: [0, 1, "sud"] };
const OTHERS = { V: "true", F: "false", R: "nothing" };
// The neighbours N, NO, NE, O, E, SO, SE, S: bit k of a reading is sensor k.
const SENSORS = [[0, -1], [-1, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [1, 1], [0, 1]];
// current: the walk shown, { x, y, w } and what of it is drawn.
let chosen = { index: 0, form: "found" }, timer = null, current = null;

const isWall = (x, y) => { const r = cells[x + "," + y]; return !r || r.classList.contains("wall"); };
const isStart = (x, y) => { const r = cells[x + "," + y]; return !!r && r.classList.contains("start"); };
const reading = (x, y) => SENSORS.reduce((m, [dx, dy], k) => m | (isWall(x + dx, y + dy) ? 1 << k : 0), 0);
const toVisit = (x, y) => cells[x + "," + y].dataset.visit === "1";
const formKey = () => (chosen.form === "found" ? "Found" : "Simplified");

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
  const scores = row.dataset["scores" + formKey()].split(" ");
  starts.forEach((r, k) => {
    const s = +scores[k], number = numbers[r.dataset.x + "," + r.dataset.y];
    const t = nbAdj > 0 ? Math.min(Math.max(s / nbAdj, 0), 1) : 1;
    const colour = palette[Math.round(t * (palette.length - 1))];
    r.dataset.score = s;
    r.setAttribute("fill", colour);
    if (number) {
      number.textContent = s;
      number.setAttribute("fill", nbAdj > 0 && s * 5 >= nbAdj * 3 ? "black" : "white");
      number.setAttribute("stroke", colour);  // the halo that keeps it clear of the walk
    }
  });
  const complete = row.dataset["complete" + formKey()];
  svg.querySelector("text.complete").textContent =
    `complete: ${complete} of ${row.dataset.starts} starts score ${nbAdj}` +
    (complete === row.dataset.starts ? " (optimal on this grid)" : " (not optimal on this grid)");
  document.getElementById("viewer-title").textContent = index < nbPrograms
    ? `Program ${index + 1}, ${form === "found" ? "as found" : "simplified version"}`
    : `Ancestor: ${row.dataset.title}`;
}

function clearWalk() {
  clearInterval(timer);
  timer = null;
  for (const g of svg.querySelectorAll("g.walk")) g.remove();
  for (const r of svg.querySelectorAll("rect.entered")) {
    r.classList.remove("entered");
    delete r.dataset.step;
  }
}

function element(name, attributes, parent) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  parent.appendChild(e);
  return e;
}

const centre = ([a, b]) => [ox + (a + 0.5) * side, oy + (b + 0.5) * side];
const width = Math.max(side / 8, 1);
// An arrowhead along the move from cell p to cell q, on the edge between them.
function head(p, q) {
  const [px, py] = centre(p), [qx, qy] = centre(q), a = Math.max(width * 1.3, 2);
  const dx = Math.sign(qx - px), dy = Math.sign(qy - py), mx = (px + qx) / 2, my = (py + qy) / 2;
  return `M${mx + dx * a},${my + dy * a}L${mx - dx * a - dy * a},${my - dy * a + dx * a}` +
         `L${mx - dx * a + dy * a},${my - dy * a - dx * a}z`;
}

// Draws the first n steps of the current walk, and its stop when n is the whole walk.
function draw(n) {
  clearWalk();
  const { x, y } = current;
  const [cx, cy] = centre([x, y]);
  const g = element("g", { class: "walk", "data-from": x + "," + y }, layer);
  const line = { fill: "none", "stroke-linejoin": "round", "stroke-linecap": "round" };
  current.drawn = {
    g, step: 0, points: [cx + "," + cy], heads: [],
    under: element("polyline", { ...line, stroke: "white", "stroke-width": width + 2 }, g),
    line: element("polyline", { ...line, class: "path", stroke: RED, "stroke-width": width }, g),
    arrows: element("path", { class: "arrows", fill: RED, stroke: "white",
                              "stroke-width": Math.max(width / 4, 0.5) }, g),
  };
  element("circle", { class: "start", cx, cy, r: Math.max(side * 0.4, 2), fill: "none",
                      stroke: RED, "stroke-width": width }, g);
  while (current.drawn.step < n) step();
  render();
}

// One more step of the current walk drawn: the cell entered marked with its
// step, then the stop after the last one.
function step() {
  const { x, y, w, drawn } = current;
  const from = drawn.step ? w.path[drawn.step - 1] : [x, y], to = w.path[drawn.step++];
  drawn.points.push(centre(to).join(","));
  drawn.heads.push(head(from, to));
  const r = cells[to[0] + "," + to[1]];
  r.classList.add("entered");
  r.dataset.step = drawn.step;
}

function render() {
  const { w, drawn } = current;
  drawn.under.setAttribute("points", drawn.points.join(" "));
  drawn.line.setAttribute("points", drawn.points.join(" "));
  drawn.arrows.setAttribute("d", drawn.heads.join(""));
  if (drawn.step < w.path.length || drawn.g.querySelector("g.stop")) return;
  // A cross where the refused move meets the edge of the cell, a square in the
  // cell's corner for a decision.
  const [sx, sy] = w.path.length ? w.path[w.path.length - 1] : [current.x, current.y];
  const [tx, ty] = w.target || [sx, sy];
  const [ax, ay] = centre([sx, sy]), [bx, by] = centre([tx, ty]);
  const stop = element("g", { class: "stop", "data-x": sx, "data-y": sy }, drawn.g);
  element("title", {}, stop).textContent = w.stop;
  if (w.target) {
    const mx = (ax + bx) / 2, my = (ay + by) / 2, d = Math.max(side * 0.16, 2);
    element("path", { d: `M${mx - d},${my - d}L${mx + d},${my + d}M${mx - d},${my + d}L${mx + d},${my - d}`,
                      stroke: RED, "stroke-width": width * 1.5, "stroke-linecap": "round" }, stop);
  } else {
    const d = Math.max(side * 0.12, 1.5);
    element("rect", { x: ax + side * 0.3 - d, y: ay + side * 0.3 - d, width: 2 * d, height: 2 * d,
                      fill: RED, stroke: "white", "stroke-width": 1 }, stop);
  }
}

function setAnimateLabel() {
  animateButton.textContent = reduced.matches ? "Next step" : "Animate";
}

// Plays the current walk from its start; under reduced motion, draws one more
// step at each press, from the start again once it is whole.
function animate() {
  if (!current) return;
  const length = current.w.path.length;
  if (reduced.matches) {
    if (timer !== null || current.drawn.step >= length) draw(0);
    else { step(); render(); }
    return;
  }
  draw(0);
  // A whole walk takes at most about four seconds, one step at least 10 ms.
  timer = setInterval(() => {
    if (current.drawn.step >= length) { clearInterval(timer); timer = null; return; }
    step();
    render();
  }, Math.max(10, Math.min(150, 4000 / Math.max(length, 1))));
}

// Shows the walk from (x, y): its description, and its path drawn whole.
function show(x, y) {
  clearWalk();
  current = null;
  const text = document.getElementById("walk-text");
  const cellsText = document.getElementById("walk-cells");
  if (!isStart(x, y)) {
    const what = isWall(x, y) ? "a wall" : "a free cell of the border";
    text.textContent = `walk from (${x},${y}): no walk, the start is ${what}`;
    cellsText.textContent = "";
    return;
  }
  const w = walk(x, y, rows[chosen.index].dataset["decisions" + formKey()]);
  const [sx, sy] = w.path.length ? w.path[w.path.length - 1] : [x, y];
  const unit = w.path.length === 1 ? "cell" : "cells";
  text.textContent =
    `walk from (${x},${y}): score ${w.score}, ${w.path.length} ${unit} entered; stop at (${sx},${sy}): ${w.stop}`;
  cellsText.textContent =
    "entered: " + (w.path.length ? w.path.map(([a, b]) => `(${a},${b})`).join(" ") : "none");
  current = { x, y, w };
  draw(w.path.length);
}

// The start shown when the address names none: the one the page was written with.
function firstStart() {
  const m = /^(\d+),(\d+)$/.exec(document.getElementById("walk-text").dataset.start || "");
  return m ? [+m[1], +m[2]] : starts.length ? [+starts[0].dataset.x, +starts[0].dataset.y] : null;
}

// The address of the choice, with the start when there is one.
const address = (start) =>
  (chosen.index < nbPrograms ? `#program=${chosen.index + 1}&form=${chosen.form}`
                             : `#step=${chosen.index - nbPrograms + 1}`) +
  (start ? `&start=${start[0]},${start[1]}` : "");
svg.addEventListener("click", (event) => {
  const r = event.target.closest("rect[data-x]");
  if (!r) return;
  const x = +r.dataset.x, y = +r.dataset.y;
  history.replaceState(null, "", address([x, y]));
  show(x, y);
});
function onShow(event) {
  const b = event.target.closest("button[data-form]");
  if (!b) return;
  choose(rows.indexOf(b.closest("tr")), b.dataset.form);
  const start = current ? [current.x, current.y] : firstStart();
  if (start) show(...start);
  history.replaceState(null, "", address(start));
  viewer.scrollIntoView();
}
document.getElementById("program-list").addEventListener("click", onShow);
const descentList = document.getElementById("descent-list");
if (descentList) descentList.addEventListener("click", onShow);
animateButton.addEventListener("click", animate);
document.getElementById("whole").addEventListener("click", () => {
  if (current) draw(current.w.path.length);
});
reduced.addEventListener("change", setAnimateLabel);
setAnimateLabel();

// The choice the address gives, if any: #program=K&form=found|simplified&start=X,Y,
// or #step=K&start=X,Y.
function fromAddress() {
  const a = new URLSearchParams(location.hash.slice(1));
  const steps = rows.length - nbPrograms;
  const step = parseInt(a.get("step") || "0", 10) || 0;
  if (step >= 1 && steps > 0) {
    choose(nbPrograms + Math.min(step, steps) - 1, "found");
  } else {
    const k = Math.min(Math.max(parseInt(a.get("program") || "1", 10) || 1, 1), nbPrograms) - 1;
    choose(k, a.get("form") === "simplified" ? "simplified" : "found");
  }
  const m = /^(\d+),(\d+)$/.exec(a.get("start") || "");
  const start = m ? [+m[1], +m[2]] : firstStart();
  if (start) show(...start);
}
window.addEventListener("hashchange", fromAddress);
fromAddress();
)js";

}  // namespace Rapport
