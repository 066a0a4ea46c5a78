// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/StatusPage.h"

namespace kl::status {
namespace {

// @LANG@ and @TEXTS@ are filled in per request.
constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="@LANG@">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>KL709R</title>
<style>
:root { color-scheme: light dark; --fg: #1b1f24; --bg: #f4f5f7; --card: #fff; --dim: #68707a;
  --on: #1fa64a; --relay: #e0362c; --off: #c9ced4; --line: #1f6fd1; --band: rgba(31,111,209,.22); }
@media (prefers-color-scheme: dark) { :root { --fg: #e8eaed; --bg: #15171a; --card: #202328;
  --dim: #9aa1a9; --off: #3a3f46; --band: rgba(90,160,255,.28); --line: #5aa0ff; } }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.35 system-ui, sans-serif; color: var(--fg); background: var(--bg); }
main { max-width: 56rem; margin: 0 auto; padding: .75rem; display: grid; gap: .75rem; }
section { background: var(--card); border-radius: .75rem; padding: .75rem 1rem; }
header { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: center; gap: .5rem; }
h1 { font-size: 1.1rem; margin: 0; }
.badge { padding: .2rem .6rem; border-radius: 1rem; background: var(--off); font-size: .9rem; }
.badge.connected { background: var(--on); color: #fff; }
.badge.bad { background: var(--relay); color: #fff; }
.label { color: var(--dim); font-size: .9rem; }
#value { font: 700 clamp(3rem, 17vw, 7.5rem)/1.05 ui-monospace, monospace; text-align: right;
  overflow-wrap: anywhere; }
.minmax { display: flex; justify-content: space-between; gap: 1rem; font-size: 1.2rem; }
.lamps { display: flex; flex-wrap: wrap; gap: 1.25rem; }
.lamp { display: flex; align-items: center; gap: .4rem; font-weight: 600; }
.lamp i { width: 1.6rem; height: 1.6rem; border-radius: 50%; background: var(--off);
  box-shadow: inset 0 0 0 2px rgba(0,0,0,.15); }
.lamp.relay.on i { background: var(--relay); }
.lamp.input.on i { background: var(--on); }
.facts { display: grid; grid-template-columns: repeat(auto-fit, minmax(10rem, 1fr)); gap: .5rem; }
.facts b { display: block; font-size: 1.3rem; }
canvas { width: 100%; height: 14rem; display: block; }
</style>
</head>
<body>
<main>
<header><h1 id="title"></h1><span id="link" class="badge"></span></header>
<section>
  <div class="label" id="valueLabel"></div>
  <div id="value">—</div>
  <div class="minmax"><span><span class="label" id="minLabel"></span> <span id="min">—</span></span>
    <span><span class="label" id="maxLabel"></span> <span id="max">—</span></span></div>
</section>
<section class="lamps-section">
  <div class="label" id="relaysLabel"></div>
  <div class="lamps"><span class="lamp relay" id="pk1"><i></i>PK1</span>
    <span class="lamp relay" id="pk2"><i></i>PK2</span></div>
  <div class="label" id="inputsLabel"></div>
  <div class="lamps"><span class="lamp input" id="din1"><i></i>DIN1</span>
    <span class="lamp input" id="din2"><i></i>DIN2</span></div>
</section>
<section class="facts">
  <div><span class="label" id="recordsLabel"></span><b id="records">—</b></div>
  <div><span class="label" id="lastRecordLabel"></span><b id="lastRecord">—</b></div>
  <div><span class="label" id="deviceLabel"></span><b id="device">—</b></div>
  <div><span class="label" id="healthLabel"></span><b id="health">—</b></div>
</section>
<section>
  <div class="label" id="lastHourLabel"></div>
  <canvas id="chart" data-columns="0"></canvas>
</section>
</main>
<script>
"use strict";
const T = @TEXTS@;
const $ = (id) => document.getElementById(id);
for (const [id, key] of [["title", "title"], ["valueLabel", "value"], ["minLabel", "min"],
    ["maxLabel", "max"], ["relaysLabel", "relays"], ["inputsLabel", "inputs"],
    ["recordsLabel", "records"], ["lastRecordLabel", "lastRecord"], ["deviceLabel", "device"],
    ["healthLabel", "health"], ["lastHourLabel", "lastHour"]]) $(id).textContent = T[key];
document.title = T.title;
let chart = { start: 0, step: 10000, columns: [] };
let updates = 0;

function lamp(id, on) { $(id).classList.toggle("on", !!on); }

function showLink(link, fileFailing) {
  const badge = $("link");
  badge.textContent = fileFailing ? T.fileFailing : (T[link] || T.recorderGone);
  badge.className = "badge " + (fileFailing || link !== "connected" ? "bad" : "connected");
}

function addToChart(time, v) {
  if (v === null || v === undefined || !chart.columns.length) return;
  let i = Math.floor((time - chart.start) / chart.step);
  const n = chart.columns.length;
  if (i >= n) {
    const shift = Math.min(n, i - n + 1);
    chart.columns.splice(0, shift);
    for (let k = 0; k < shift; k++) chart.columns.push(null);
    chart.start += (i - n + 1) * chart.step;
    i = n - 1;
  }
  if (i < 0) return;
  const c = chart.columns[i];
  chart.columns[i] = c ? [Math.min(c[0], v), Math.max(c[1], v), v] : [v, v, v];
}

function draw() {
  const canvas = $("chart");
  const ratio = window.devicePixelRatio || 1;
  const w = canvas.clientWidth, h = canvas.clientHeight;
  canvas.width = Math.round(w * ratio); canvas.height = Math.round(h * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, w, h);
  const css = getComputedStyle(document.documentElement);
  const cols = chart.columns, n = cols.length;
  let lo = Infinity, hi = -Infinity, drawn = 0;
  for (const c of cols) if (c) { lo = Math.min(lo, c[0]); hi = Math.max(hi, c[1]); }
  if (!n || lo > hi) { canvas.dataset.columns = "0"; return; }
  if (lo === hi) { lo -= 1; hi += 1; }
  const pad = (hi - lo) * 0.08; lo -= pad; hi += pad;
  const left = 56, top = 8, pw = w - left - 8, ph = h - top - 22;
  const x = (i) => left + (i + 0.5) * pw / n;
  const y = (v) => top + (hi - v) * ph / (hi - lo);
  g.fillStyle = css.getPropertyValue("--dim"); g.font = "12px system-ui, sans-serif";
  g.strokeStyle = css.getPropertyValue("--off"); g.lineWidth = 1;
  for (let k = 0; k <= 4; k++) {
    const v = lo + (hi - lo) * k / 4, yy = Math.round(y(v)) + 0.5;
    g.beginPath(); g.moveTo(left, yy); g.lineTo(left + pw, yy); g.stroke();
    g.fillText(v.toPrecision(4), 2, yy + 4);
  }
  for (let k = 0; k <= 4; k++) {
    const t = new Date(chart.start + chart.step * n * k / 4);
    const label = t.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
    g.textAlign = k === 0 ? "left" : k === 4 ? "right" : "center";
    g.fillText(label, left + pw * k / 4, h - 4);
  }
  g.textAlign = "left";
  g.fillStyle = css.getPropertyValue("--band");
  g.strokeStyle = css.getPropertyValue("--line"); g.lineWidth = 2;
  g.beginPath();
  let open = false;
  cols.forEach((c, i) => {
    if (!c) { open = false; return; }
    drawn++;
    g.fillRect(x(i) - pw / n / 2, y(c[1]), Math.max(1, pw / n), Math.max(1, y(c[0]) - y(c[1])));
    if (open) g.lineTo(x(i), y(c[2])); else g.moveTo(x(i), y(c[2]));
    open = true;
  });
  g.stroke();
  canvas.dataset.columns = String(drawn);
}

function live(d) {
  showLink(d.link, d.fileFailing);
  $("records").textContent = d.records + (d.failed ? " (" + T.failed + ": " + d.failed + ")" : "");
  $("lastRecord").textContent = d.lastRecord ? new Date(d.lastRecord).toLocaleTimeString() : "—";
  $("device").textContent = d.device || "—";
  $("health").textContent = d.health;
  if (d.value !== undefined) {
    $("value").textContent = d.value;
    $("min").textContent = d.min; $("max").textContent = d.max;
    lamp("pk1", d.pk1); lamp("pk2", d.pk2); lamp("din1", d.din1); lamp("din2", d.din2);
    addToChart(d.time, d.number);
  }
  document.body.dataset.updates = String(++updates);
  draw();
}

const events = new EventSource("events");
events.addEventListener("history", (e) => { chart = JSON.parse(e.data); draw(); });
events.addEventListener("live", (e) => live(JSON.parse(e.data)));
events.onerror = () => showLink("", false);
window.addEventListener("resize", draw);
</script>
</body>
</html>
)PAGE";

// The next search starts just past the inserted value, so a value holding the placeholder is not
// replaced again and the loop cannot repeat forever. For example, "@LANG@" found at 17 and
// replaced by "en" resumes the search at 19.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

// The result is the whole page. The language tag fills the html lang attribute, and the texts
// become the script's T object.
std::string StatusPageHtml(std::string_view languageTag, const std::string& textsJson) {
  std::string page(kPage);
  // The language tag first: a text holding "@LANG@" then stays as it is.
  ReplaceAll(page, "@LANG@", languageTag);
  // textsJson lands as the expression in "const T = ...;", so it must be a JavaScript object
  // literal, as PageTextsJson gives. The script sets the labels from T and shows T[link] on the
  // link badge, falling back to T.recorderGone for an unknown link, such as after a stream error.
  ReplaceAll(page, "@TEXTS@", textsJson);
  // The page then opens the relative "events" stream. A history event replaces the whole chart.
  // Each live event updates the values and lamps and adds its number to the chart's last columns,
  // shifting older columns out as time passes the chart's end.
  return page;
}

}  // namespace kl::status
