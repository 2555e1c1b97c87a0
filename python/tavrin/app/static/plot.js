// Line plots as SVG, drawn in the page: axes with rounded ticks, one polyline per curve, a legend.
// Written here rather than taken from a charting library: the app ships no third-party script, and an
// overlay of two time series needs no more than this.
"use strict";

const SVG_NS = "http://www.w3.org/2000/svg";

function niceStep(span, count) {
  const raw = span / Math.max(1, count);
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 2.5, 5, 10]) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

function ticks(lo, hi, count) {
  if (!(hi > lo)) { hi = lo + 1; lo = lo - 1; }
  const step = niceStep(hi - lo, count);
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  return {values: out, step: step};
}

function tickText(v, step) {
  const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
  return v.toFixed(Math.min(digits, 6));
}

function el(name, attrs, text) {
  const node = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = text;
  return node;
}

// curves: [{label, x: [...], y: [...], colour, dash}]
function drawLines(container, curves, xlabel, ylabel, title) {
  const width = Math.max(600, Math.min(container.clientWidth - 20, 1200)), height = 460;
  const m = {left: 70, right: 20, top: 36, bottom: 50};
  let xs = [], ys = [];
  for (const c of curves) {
    c.x.forEach((x, i) => { const y = c.y[i]; if (x !== null && y !== null && isFinite(x) && isFinite(y)) { xs.push(x); ys.push(y); } });
  }
  const svg = el("svg", {width: width, height: height, viewBox: `0 0 ${width} ${height}`, class: "plot"});
  svg.appendChild(el("rect", {x: 0, y: 0, width: width, height: height, fill: "#ffffff"}));
  if (!xs.length) {
    svg.appendChild(el("text", {x: width / 2, y: height / 2, "text-anchor": "middle", fill: "#6a7b8c"}, "no values to draw"));
    container.replaceChildren(svg);
    return svg;
  }
  let xlo = Math.min(...xs), xhi = Math.max(...xs), ylo = Math.min(...ys), yhi = Math.max(...ys);
  if (yhi - ylo < 1e-9) { ylo -= 1; yhi += 1; }
  const pad = 0.05 * (yhi - ylo); ylo -= pad; yhi += pad;
  const xt = ticks(xlo, xhi, 8), yt = ticks(ylo, yhi, 6);
  xlo = Math.min(xlo, xt.values[0]); xhi = Math.max(xhi, xt.values[xt.values.length - 1]);
  ylo = Math.min(ylo, yt.values[0]); yhi = Math.max(yhi, yt.values[yt.values.length - 1]);
  const pw = width - m.left - m.right, ph = height - m.top - m.bottom;
  const X = x => m.left + (x - xlo) / (xhi - xlo || 1) * pw;
  const Y = y => m.top + ph - (y - ylo) / (yhi - ylo || 1) * ph;
  for (const v of yt.values) {
    svg.appendChild(el("line", {x1: m.left, x2: m.left + pw, y1: Y(v), y2: Y(v), stroke: "#e3e9ef"}));
    svg.appendChild(el("text", {x: m.left - 6, y: Y(v) + 4, "text-anchor": "end", "font-size": 11, fill: "#33475b"}, tickText(v, yt.step)));
  }
  for (const v of xt.values) {
    svg.appendChild(el("line", {x1: X(v), x2: X(v), y1: m.top, y2: m.top + ph, stroke: "#e3e9ef"}));
    svg.appendChild(el("text", {x: X(v), y: m.top + ph + 16, "text-anchor": "middle", "font-size": 11, fill: "#33475b"}, tickText(v, xt.step)));
  }
  svg.appendChild(el("rect", {x: m.left, y: m.top, width: pw, height: ph, fill: "none", stroke: "#5a6b7c"}));
  svg.appendChild(el("text", {x: m.left + pw / 2, y: height - 10, "text-anchor": "middle", "font-size": 12, fill: "#1d2733"}, xlabel));
  svg.appendChild(el("text", {x: 16, y: m.top + ph / 2, "text-anchor": "middle", "font-size": 12, fill: "#1d2733",
                              transform: `rotate(-90 16 ${m.top + ph / 2})`}, ylabel));
  if (title) svg.appendChild(el("text", {x: m.left, y: 20, "font-size": 13, "font-weight": "bold", fill: "#17324d"}, title));
  curves.forEach((c, k) => {
    const pts = [];
    c.x.forEach((x, i) => { const y = c.y[i]; if (x !== null && y !== null && isFinite(x) && isFinite(y)) pts.push(`${X(x).toFixed(1)},${Y(y).toFixed(1)}`); });
    const line = el("polyline", {points: pts.join(" "), fill: "none", stroke: c.colour, "stroke-width": 2.2, class: "curve"});
    if (c.dash) line.setAttribute("stroke-dasharray", c.dash);
    svg.appendChild(line);
    const ly = m.top + 16 + 18 * k;
    svg.appendChild(el("line", {x1: m.left + 12, x2: m.left + 42, y1: ly, y2: ly, stroke: c.colour, "stroke-width": 2.2,
                                "stroke-dasharray": c.dash || ""}));
    svg.appendChild(el("text", {x: m.left + 48, y: ly + 4, "font-size": 12, fill: "#1d2733"}, c.label));
  });
  container.replaceChildren(svg);
  return svg;
}

window.drawLines = drawLines;
