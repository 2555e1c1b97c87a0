// The app's page: case set-up (form and text, checked on every edit), runs with live progress, the runs of
// the workspace, overlays of two runs and the report pages.
"use strict";

const $ = sel => document.querySelector(sel);
const state = {path: "", kind: null, saved: true, form: null, error: null, jobs: new Map(), runs: [], seq: 0};
window.tavrinProgressSeen = [];  // progress lines shown while a job ran, for whoever checks what was seen

async function api(method, url, body) {
  const options = {method: method, headers: {}, credentials: "same-origin"};
  if (body instanceof FormData) {
    options.body = body;
  } else if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(url, options);
  let data = {};
  try { data = await response.json(); } catch (e) { data = {message: `${response.status} ${response.statusText}`}; }
  if (!response.ok) throw new Error(data.message || `${response.status}`);
  return data;
}

function debounce(fn, ms) {
  let timer = null;
  return (...args) => { clearTimeout(timer); timer = setTimeout(() => fn(...args), ms); };
}

function node(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (k === "dataset") Object.assign(e.dataset, v);
    else if (v !== null && v !== undefined && v !== false) e.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

function status(el, text, cls) {
  el.textContent = text;
  el.className = "status" + (cls ? " " + cls : "");
}

// --- tabs ---------------------------------------------------------------------------------------------------

function showTab(name) {
  document.querySelectorAll(".tab").forEach(t => t.classList.toggle("active", t.dataset.tab === name));
  document.querySelectorAll(".page").forEach(p => p.classList.toggle("active", p.id === "page-" + name));
  if (name === "runs") refreshRuns();
  if (name === "compare") refreshRuns().then(fillCompare);
}

// --- the case -----------------------------------------------------------------------------------------------

async function loadState() {
  const s = await api("GET", "/api/state");
  $("#workspace").textContent = s.workspace;
  $("#cores").textContent = `${s.cores} core${s.cores === 1 ? "" : "s"} for runs`;
  const item = (source, name, title, kind) => node("li", {}, node("button", {
    type: "button", dataset: {source: source, name: name}, onclick: () => openCase(source, name)},
    name, node("small", {}, `${kind || ""}${title ? " · " + title : ""}`)));
  $("#examples").replaceChildren(...s.examples.map(e => item("example", e.name, e.title, e.kind)));
  $("#templates").replaceChildren(...s.templates.map(e => item("template", e.name, e.title, e.kind)));
  $("#files").replaceChildren(...(s.files.length ? s.files.map(f => item("file", f.path, "", f.kind))
                                                 : [node("li", {class: "empty"}, "none yet")]));
}

async function openCase(source, name) {
  try {
    const r = await api("POST", "/api/open", {source: source, name: name});
    setCase(r);
    if (source === "example") loadState();
  } catch (e) {
    status($("#case-status"), e.message, "bad");
  }
}

function setCase(r) {
  state.path = r.path;
  $("#case-path").value = r.path;
  setText(r.text);
  state.saved = !!r.saved;
  applyChecked(r, true);
  $("#save").disabled = false;
}

function setText(text) {
  const ed = $("#editor");
  const top = ed.scrollTop, start = ed.selectionStart, end = ed.selectionEnd;
  ed.value = text;
  ed.scrollTop = top;
  if (document.activeElement === ed) ed.setSelectionRange(start, end);
  drawGutter();
}

function applyChecked(r, rebuild) {
  state.kind = r.form ? r.form.kind : null;
  $("#case-kind").textContent = state.kind ? {fill: "fill", defuel: "defueling", table: "table"}[state.kind] : "";
  $("#editor-title").textContent = state.kind === "table" ? "Matrix file text" : "Case file text";
  $("#editor-hint").textContent = state.kind === "table" ? "(the file tavrin table reads: a base case and its axes)"
                                                         : "(the file the command line reads; the form changes it in place)";
  const paths = r.form ? r.form.fields.map(f => f.path).join("|") : "";
  if (rebuild || paths !== state.formPaths) renderForm(r.form);
  else updateForm(r.form);
  state.formPaths = paths;
  showError(r.error);
  updateRunBar();
}

function renderForm(form) {
  const el = $("#form");
  el.replaceChildren();
  if (!form || !form.fields.length) return;
  let group = null, set = null;
  for (const f of form.fields) {
    if (f.group !== group) {
      group = f.group;
      set = node("fieldset", {}, node("legend", {}, group));
      el.append(set);
    }
    const id = "f-" + f.path.replace(/[^\w]/g, "_");
    let input;
    if (f.choices.length) {
      input = node("select", {id: id, dataset: {path: f.path}});
      for (const c of f.choices) input.append(node("option", {value: c}, c));
      if (!f.choices.includes(f.value)) input.prepend(node("option", {value: f.value}, f.value || "(not set)"));
      input.value = f.value;
      input.addEventListener("change", () => edit(f.keys, input.value));
    } else {
      input = node("input", {id: id, dataset: {path: f.path}, value: f.value, spellcheck: "false",
                             placeholder: f.optional ? "(not set: the case's default)" : ""});
      const later = debounce(() => edit(f.keys, input.value), 700);
      input.addEventListener("input", later);
      input.addEventListener("change", () => edit(f.keys, input.value));
      input.addEventListener("keydown", ev => { if (ev.key === "Enter") edit(f.keys, input.value); });
    }
    input.title = f.help || "";
    input.dataset.keys = JSON.stringify(f.keys);
    input.dataset.value = f.value;
    set.append(node("div", {class: "field", dataset: {path: f.path}},
      node("label", {for: id}, f.label), input, node("div", {class: "field-msg", dataset: {path: f.path}})));
  }
}

function updateForm(form) {
  for (const f of form.fields) {
    const input = document.querySelector(`#form [data-path="${CSS.escape(f.path)}"]:is(input,select)`);
    if (input && document.activeElement !== input) input.value = f.value;
    if (input) input.dataset.value = f.value;
  }
}

// Edits and checks run one after the other, each on the text as the one before left it: a quick change of
// two fields must not lose the first.
state.chain = Promise.resolve();
function queued(task) {
  state.chain = state.chain.then(task, task);
  return state.chain;
}

function edit(keys, value) {
  return queued(async () => {
    const input = document.querySelector(`#form [data-keys='${CSS.escape(JSON.stringify(keys))}']`);
    if (input && input.dataset.value === value.trim()) return;  // nothing changed (an input event, then a change)
    try {
      // The text may be typed in while the edit is on its way: the edit is then made again on the text as
      // it is now, so that neither the typing nor the field's value is lost.
      let sent, r;
      do {
        sent = $("#editor").value;
        r = await api("POST", "/api/edit", {path: $("#case-path").value, text: sent, keys: keys, value: value});
      } while ($("#editor").value !== sent);
      setText(r.text);
      state.saved = false;
      applyChecked(r, false);
    } catch (e) {
      showError({path: keys.join("."), text: e.message, message: e.message, line: null});
    }
  });
}

const checkText = debounce(() => queued(async () => {
  try {
    const r = await api("POST", "/api/check", {path: $("#case-path").value, text: $("#editor").value});
    applyChecked(r, false);
  } catch (e) {
    status($("#case-status"), e.message, "bad");
  }
}), 500);

function showError(err) {
  state.error = err;
  document.querySelectorAll("#form .field.bad").forEach(f => f.classList.remove("bad"));
  document.querySelectorAll("#form .field-msg").forEach(m => { m.textContent = ""; });
  const note = $("#line-note");
  note.hidden = true;
  $("#line-msgs").textContent = "";
  if (!err) {
    status($("#case-status"), state.kind ? (state.saved ? "valid, saved" : "valid, not saved") : "", "ok");
    drawGutter();
    return;
  }
  status($("#case-status"), state.saved ? "1 problem" : "1 problem, not saved", "bad");
  let shownAtField = false;
  if (err.path) {
    const field = document.querySelector(`#form .field[data-path="${CSS.escape(err.path)}"]`);
    if (field) {
      field.classList.add("bad");
      field.querySelector(".field-msg").textContent = err.text;
      shownAtField = true;
    }
  }
  $("#line-msgs").textContent = (err.line ? `line ${err.line}: ` : "") + (err.path && !shownAtField ? err.path + ": " : "") + err.text;
  drawGutter();
}

function drawGutter() {
  const ed = $("#editor");
  const lines = ed.value.split("\n").length;
  const bad = state.error && state.error.line;
  const g = $("#gutter");
  g.replaceChildren();
  for (let i = 1; i <= lines; i++) {
    g.append(i === bad ? node("span", {class: "bad", dataset: {line: i}}, String(i)) : String(i), "\n");
  }
  g.scrollTop = ed.scrollTop;
  placeNote();
}

function placeNote() {
  const note = $("#line-note"), ed = $("#editor");
  const err = state.error;
  if (!err || !err.line) { note.hidden = true; return; }
  const top = 6 + (err.line - 1) * 18 - ed.scrollTop;
  note.hidden = top < 0 || top > ed.clientHeight - 18;
  note.style.top = top + "px";
  // Beside the end of the line where there is room, else at the right edge over it.
  const text = ed.value.split("\n")[err.line - 1] || "";
  const ctx = (placeNote.canvas ||= document.createElement("canvas")).getContext("2d");
  ctx.font = getComputedStyle(ed).font;
  const left = ed.offsetLeft + 6 + ctx.measureText(text).width + 24 - ed.scrollLeft;
  const room = ed.offsetLeft + ed.clientWidth - left;
  if (room > 260) { note.style.left = left + "px"; note.style.right = "auto"; note.style.maxWidth = room - 12 + "px"; }
  else { note.style.left = "auto"; note.style.right = "18px"; note.style.maxWidth = "60%"; }
  note.textContent = (err.path ? err.path + ": " : "") + err.text;
  note.dataset.line = err.line;
}

async function save() {
  await state.chain;
  try {
    const r = await api("POST", "/api/save", {path: $("#case-path").value, text: $("#editor").value});
    state.path = r.path;
    state.saved = true;
    applyChecked(r, false);
    loadState();
    return true;
  } catch (e) {
    status($("#case-status"), e.message, "bad");
    return false;
  }
}

function updateRunBar() {
  const run = $("#run");
  const labels = {fill: "Run fill", defuel: "Run defueling", table: "Run table"};
  run.textContent = labels[state.kind] || "Run";
  run.disabled = !state.kind || !!state.error;
  $("#replay-box").hidden = state.kind !== "fill";
  $("#replay").disabled = !!state.error;
}

async function startRun(kind, extra) {
  await state.chain;  // the edits typed so far are in the text
  if (!state.saved || $("#case-path").value !== state.path) {
    if (!(await save())) return;
  }
  try {
    const job = await api("POST", "/api/run", Object.assign({kind: kind, path: state.path}, extra || {}));
    status($("#run-status"), `job ${job.id} started`, "ok");
    state.jobs.set(job.id, job);
    renderJobs([...state.jobs.values()]);
    showTab("runs");
    poll();
  } catch (e) {
    status($("#run-status"), e.message, "bad");
  }
}

async function replay() {
  let log = $("#log-select").value;
  const file = $("#log-file").files[0];
  try {
    if (file) {
      const form = new FormData();
      form.append("log", file);
      log = (await api("POST", "/api/upload", form)).path;
      await loadLogs(log);
    }
  } catch (e) {
    status($("#run-status"), e.message, "bad");
    return;
  }
  if (!log) { status($("#run-status"), "choose a station log to upload first", "bad"); return; }
  startRun("replay", {log: log, columns: $("#log-columns").value});
}

async function loadLogs(selected) {
  const r = await api("GET", "/api/logs");
  const sel = $("#log-select");
  sel.replaceChildren(node("option", {value: ""}, "(uploaded logs)"), ...r.logs.map(l => node("option", {value: l}, l)));
  if (selected) sel.value = selected;
}

// --- jobs ---------------------------------------------------------------------------------------------------

let pollTimer = null;
async function poll() {
  clearTimeout(pollTimer);
  let active = false;
  try {
    const r = await api("GET", "/api/jobs");
    const before = new Map([...state.jobs].map(([id, j]) => [id, j.state]));
    state.jobs = new Map(r.jobs.map(j => [j.id, j]));
    renderJobs(r.jobs);
    active = r.jobs.some(j => ["waiting", "running", "stopping"].includes(j.state));
    if (r.jobs.some(j => before.has(j.id) && before.get(j.id) !== j.state)) refreshRuns();
  } catch (e) { /* the server may be restarting: try again */ }
  pollTimer = setTimeout(poll, active ? 400 : 3000);
}

function keyText(job) {
  const p = job.progress || {};
  return p.text || "";
}

function renderJobs(jobs) {
  const box = $("#jobs");
  if (!jobs.length) return;
  box.querySelector(".empty")?.remove();
  for (const job of jobs) {  // oldest first, each new one put on top
    let el = box.querySelector(`.job[data-id="${job.id}"]`);
    if (!el) {
      el = node("div", {class: "job", dataset: {id: job.id}},
        node("div", {class: "job-head"},
          node("span", {class: "job-title"}, `#${job.id} ${job.title}`), node("span", {class: "job-state"}),
          node("span", {class: "elapsed hint"}),
          node("button", {class: "stop", type: "button", onclick: () => stopJob(job.id)}, "Stop")),
        node("div", {class: "bar"}, node("div")), node("div", {class: "progress-text"}),
        node("div", {class: "message"}), node("pre", {class: "summary"}), node("div", {class: "actions"}));
      box.prepend(el);
    }
    el.dataset.state = job.state;
    const st = el.querySelector(".job-state");
    st.textContent = job.state;
    st.className = "job-state " + job.state;
    el.querySelector(".elapsed").textContent = job.started ? `${Math.round(job.elapsed)} s` : "waiting for a free core";
    el.querySelector(".stop").hidden = !["waiting", "running"].includes(job.state);
    const fraction = job.state === "done" ? 1 : ((job.progress || {}).fraction || 0);
    el.querySelector(".bar div").style.width = `${Math.round(100 * fraction)}%`;
    const text = keyText(job);
    el.querySelector(".progress-text").textContent = job.state === "running" || job.state === "stopping" ? text : "";
    if (job.state === "running" && text && window.tavrinProgressSeen[window.tavrinProgressSeen.length - 1] !== text) {
      window.tavrinProgressSeen.push(text);
    }
    el.querySelector(".message").textContent = [job.message, ...(job.log || [])].filter(Boolean).join("\n");
    el.querySelector(".summary").textContent = (job.result.summary || []).join("\n");
    const actions = el.querySelector(".actions");
    if (job.state === "done" && job.result.report && !actions.childElementCount) {
      actions.append(node("button", {type: "button", class: "primary open-report",
                                     onclick: () => openReport(job.result.report)}, "Open report"));
    }
  }
}

async function stopJob(id) {
  try { await api("POST", `/api/jobs/${id}/stop`, {}); } catch (e) { /* shown by the next poll */ }
  poll();
}

// --- runs in the workspace ------------------------------------------------------------------------------------

function resultText(run) {
  if (run.problem) return run.problem;
  if (run.kind === "fill") {
    return (run.points || []).map(p => p.bound_by === "no answer" ? `Tcool ${p.tcool} degC: no answer`
      : `Tcool ${p.tcool} degC: ${p.aprr} MPa/min (${p.bound_by}), ${p.t_final} s`).join("\n");
  }
  if (run.kind === "defuel") {
    const ends = Object.entries(run.end_pressures || {}).map(([n, p]) => `tank #${n} ${p} MPa`).join(", ");
    return `ends at ${run.end_time} s; ${ends}`;
  }
  if (run.kind === "replay") return `ended by the ${run.ended_by} at ${run.end_time} s; peak flow ${run.peak_flow} g/s`;
  if (run.kind === "table") return `${run.rows} rows: ` + Object.entries(run.status || {}).map(([k, v]) => `${v} ${k}`).join(", ");
  return "";
}

async function refreshRuns() {
  try {
    state.runs = (await api("GET", "/api/runs")).runs;
  } catch (e) { return; }
  const picked = new Set([...document.querySelectorAll("#runs .pick:checked")].map(c => c.dataset.path));
  const body = $("#runs tbody");
  body.replaceChildren(...state.runs.map(run => {
    const pages = node("td", {});
    if (run.report) pages.append(node("button", {type: "button", class: "report", onclick: () => openReport(run.report)}, "Report"));
    if (run.validation) pages.append(node("button", {type: "button", class: "validation", onclick: () => openReport(run.validation)}, "Validation"));
    if (!run.report && (run.kind === "fill" || run.kind === "defuel")) {
      pages.append(node("button", {type: "button", onclick: () => writeReport(run.path)}, "Write report"));
    }
    const pick = node("input", {type: "checkbox", class: "pick", dataset: {path: run.path},
                                disabled: !["fill", "defuel", "replay"].includes(run.kind)});
    pick.checked = picked.has(run.path);
    pick.addEventListener("change", () => {
      const on = [...document.querySelectorAll("#runs .pick:checked")];
      if (on.length > 2) on.filter(c => c !== pick)[0].checked = false;
    });
    return node("tr", {dataset: {path: run.path, kind: run.kind}},
      node("td", {}, pick), node("td", {class: "path"}, run.path), node("td", {}, run.kind),
      node("td", {}, run.ambient !== undefined && run.ambient !== null ? `${run.ambient} degC` : ""),
      node("td", {class: "results"}, ...resultText(run).split("\n").flatMap((l, i) => i ? [node("br"), l] : [l])), pages);
  }));
  if (!state.runs.length) body.append(node("tr", {}, node("td", {colspan: 6, class: "empty"}, "No results folders under results/ yet.")));
}

async function writeReport(path) {
  try {
    await api("POST", "/api/run", {kind: "report", path: path});
    poll();
  } catch (e) { alert(e.message); }
}

function openReport(rel) {
  const frame = $("#report-frame");
  frame.dataset.loaded = "";
  frame.onload = () => { frame.dataset.loaded = frame.getAttribute("src"); };
  frame.src = "/files/" + rel.split("/").map(encodeURIComponent).join("/");
  $("#report-title").textContent = rel;
  showTab("report");
}

// --- overlay of two runs --------------------------------------------------------------------------------------

function runOptions() {
  const out = [];
  for (const run of state.runs) {
    if (!["fill", "defuel", "replay"].includes(run.kind)) continue;
    const amb = run.ambient !== undefined && run.ambient !== null ? `, ambient ${run.ambient} degC` : "";
    if (run.kind === "fill") {
      for (const p of run.points || []) {
        if (p.bound_by !== "no answer") out.push({value: `${run.path}|${p.tcool}`, text: `${run.path} (Tcool ${p.tcool} degC${amb})`, path: run.path});
      }
    } else {
      out.push({value: `${run.path}|`, text: `${run.path} (${run.kind}${amb})`, path: run.path});
    }
  }
  return out;
}

function fillCompare() {
  const options = runOptions();
  const picked = [...document.querySelectorAll("#runs .pick:checked")].map(c => c.dataset.path);
  ["#cmp-a", "#cmp-b"].forEach((sel, k) => {
    const el = $(sel), old = el.value;
    el.replaceChildren(...options.map(o => node("option", {value: o.value}, o.text)));
    const want = picked[k] ? options.find(o => o.path === picked[k]) : null;
    if (want) el.value = want.value;
    else if (options.some(o => o.value === old)) el.value = old;
    else if (options[k]) el.value = options[k].value;
  });
  if (picked.length === 2) drawOverlay();
}

async function series(value) {
  const [run, tcool] = value.split("|");
  return api("GET", `/api/series?run=${encodeURIComponent(run)}&tcool=${encodeURIComponent(tcool)}`);
}

async function drawOverlay() {
  const a = $("#cmp-a").value, b = $("#cmp-b").value;
  if (!a || !b) { status($("#cmp-status"), "two runs are needed", "bad"); return; }
  status($("#cmp-status"), "reading the runs", "");
  let sa, sb;
  try {
    [sa, sb] = await Promise.all([series(a), series(b)]);
  } catch (e) {
    status($("#cmp-status"), e.message, "bad");
    return;
  }
  const common = sa.columns.filter(c => sb.columns.includes(c) && c !== sa.columns[0]);
  const sel = $("#cmp-column"), old = sel.value;
  sel.replaceChildren(...common.map(c => node("option", {value: c}, c)));
  const preferred = common.find(c => /tank #\d+ gas temp/.test(c)) || common[0];
  sel.value = common.includes(old) ? old : preferred;
  const column = sel.value;
  const label = (s, v) => $(`#cmp-${v} option:checked`).textContent;
  const svg = drawLines($("#overlay"), [
    {label: label(sa, "a"), x: sa.data[sa.columns[0]], y: sa.data[column], colour: "#1f77b4"},
    {label: label(sb, "b"), x: sb.data[sb.columns[0]], y: sb.data[column], colour: "#d62728", dash: "7 4"},
  ], sa.columns[0], column, column);
  svg.id = "overlay-plot";
  status($("#cmp-status"), `${column}: two runs overlaid`, "ok");
}

// --- start --------------------------------------------------------------------------------------------------

document.addEventListener("DOMContentLoaded", () => {
  document.querySelectorAll(".tab").forEach(t => t.addEventListener("click", () => showTab(t.dataset.tab)));
  $("#form").addEventListener("submit", ev => ev.preventDefault());
  const ed = $("#editor");
  ed.addEventListener("input", () => { state.saved = false; drawGutter(); checkText(); });
  ed.addEventListener("scroll", () => { $("#gutter").scrollTop = ed.scrollTop; placeNote(); });
  $("#save").addEventListener("click", save);
  $("#case-path").addEventListener("input", () => { state.saved = false; });
  $("#run").addEventListener("click", () => startRun(state.kind));
  $("#replay").addEventListener("click", replay);
  $("#cmp-draw").addEventListener("click", drawOverlay);
  $("#cmp-column").addEventListener("change", drawOverlay);
  loadState().catch(e => status($("#case-status"), e.message, "bad"));
  loadLogs().catch(() => {});
  refreshRuns();
  poll();
});
