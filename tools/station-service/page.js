// The station page: polls the service's state, keeps one card per station,
// refreshes the live frame while the page is visible (which is what keeps the
// stations broadcasting) and sends the command buttons. Every text from a
// station goes in as text, never as markup.
"use strict";

// Per station: its card and what the page remembers about the form.
const cards = new Map();
let frameCounter = 0;
let lastAnswer = null;

function text(element, value) {
  element.textContent = value === undefined || value === null ? "" : String(value);
}

// Ages are measured against the service's clock, which stamped the times.
function since(iso, now) {
  if (!iso) return "never";
  const seconds = Math.max(0, Math.round((Date.parse(now) - Date.parse(iso)) / 1000));
  return seconds < 120 ? `${seconds} s ago` : `${Math.round(seconds / 60)} min ago`;
}

function makeCard(station) {
  const template = document.getElementById("station-template");
  const card = template.content.firstElementChild.cloneNode(true);
  const entry = { card, station, edited: false, filledFrom: null, cameraNames: null };
  const form = card.querySelector("form.commands");
  for (const button of form.querySelectorAll("button[data-command]")) {
    button.addEventListener("click", () => sendCommand(entry, button.dataset.command));
  }
  // What the user typed is kept until it is sent, whatever heartbeats come.
  for (const field of form.querySelectorAll(".settings input")) {
    field.addEventListener("input", () => { entry.edited = true; });
  }
  document.getElementById("stations").appendChild(card);
  return entry;
}

async function sendCommand(entry, command) {
  if (command === "quitthebroadcasternowplease" && !confirm("Quit the station?")) return;
  const form = entry.card.querySelector("form.commands");
  const data = new URLSearchParams(new FormData(form));
  data.set("cam", entry.station.cameraId);
  data.set("command", command);
  const result = form.querySelector(".result");
  text(result, `sending ${command}...`);
  try {
    const response = await fetch("/api/command", { method: "POST", body: data });
    const answer = await response.json();
    let line = `${answer.sent ? "sent" : "not sent"}: ${answer.message || command} - ${answer.detail || ""}`;
    if (answer.sent && command === "changesettings") {
      // The form keeps the sent values until a newer heartbeat reports them.
      entry.edited = false;
      entry.filledFrom = entry.station.heartbeatCount;
      line += " (the card shows the new settings from the station's next heartbeat)";
    }
    text(result, line);
  } catch (error) {
    text(result, `failed: ${error}`);
  }
}

function fillSettings(entry, fields) {
  const station = entry.station;
  if (entry.edited || station.heartbeatCount === entry.filledFrom) return;
  entry.filledFrom = station.heartbeatCount;
  const form = entry.card.querySelector("form.commands");
  form.elements.name.value = fields.name || "";
  form.elements.list.checked = fields.list === "1";
  form.elements.thumb.checked = fields.thumb === "1";
  form.elements.secure.checked = fields.pass === "1";
}

function fillCameras(entry, fields) {
  const names = fields.camNames ? fields.camNames.split(";") : [];
  const key = names.join("\n");
  if (key === entry.cameraNames) return;
  entry.cameraNames = key;
  const select = entry.card.querySelector("select[name=index]");
  select.replaceChildren();
  names.forEach((name, index) => select.add(new Option(`${index}: ${name}`, String(index))));
  select.disabled = names.length === 0;
  entry.card.querySelector("button[data-command=changecamera]").disabled = names.length === 0;
}

function fillHeartbeat(card, station) {
  const body = card.querySelector("table.heartbeat tbody");
  body.replaceChildren();
  for (const [name, value] of station.heartbeat) {
    const row = body.insertRow();
    text(row.insertCell(), name);
    text(row.insertCell(), value);
  }
}

function fillCommands(card, station) {
  const list = card.querySelector("ul.sent");
  list.replaceChildren();
  for (const command of station.commands) {
    const item = document.createElement("li");
    text(item, `${command.time} ${command.road}: ${command.text} - ${command.result}`);
    list.appendChild(item);
  }
}

function fillBroadcast(card, station, now) {
  const live = station.live;
  const badge = card.querySelector(".broadcast");
  badge.classList.toggle("on", live.broadcasting);
  let state = live.broadcasting ? "broadcasting" : live.frames ? "stopped" : "not broadcasting yet";
  if (!live.broadcasting && live.held) state += " (stopped from this page: Start broadcasting resumes)";
  text(badge, state);
  text(card.querySelector(".live-caption"), `${live.frames} live frame(s), last ${since(live.time, now)}` +
    (live.startsSent ? `, ${live.startsSent} start command(s) sent while watched` : ""));
  card.querySelector(".live img").hidden = !live.available;
  card.querySelector(".live .placeholder").hidden = live.available;
}

function fillReachability(card, station, now) {
  const probe = station.reachability;
  let line = "direct access: not tested yet";
  if (probe.time && !probe.target) {
    line = `direct access: not tested, the station had reported no port (${since(probe.time, now)})`;
  } else if (probe.time) {
    line = `direct access: ${probe.reached ? "reachable" : "not reachable"} at ${probe.target}` +
      ` (tested ${since(probe.time, now)})`;
  }
  text(card.querySelector(".reach"), line);
}

function fillArchive(card, station, now) {
  const archive = station.archive;
  const off = station.heartbeatFields.archive === "0";
  text(card.querySelector(".archive-caption"), `${archive.count} archived (limit 288), last ${since(archive.time, now)}`);
  card.querySelector(".archive-link").href =
    `/arcAdmin.php?id=${encodeURIComponent(station.folder)}&path=webcams&camID=${encodeURIComponent(station.cameraId)}`;
  const image = card.querySelector(".archive img");
  const placeholder = card.querySelector(".archive .placeholder");
  const shown = archive.count > 0;
  image.hidden = !shown;
  placeholder.hidden = shown;
  text(placeholder, off ? "archiving is off on this station" : "no archived frame yet");
  if (shown && image.dataset.time !== archive.time) {
    image.dataset.time = archive.time;
    image.src = `/api/archive?cam=${encodeURIComponent(station.cameraId)}&frame=latest&t=${Date.now()}`;
  }
}

function update(station, now) {
  let entry = cards.get(station.cameraId);
  if (!entry) {
    entry = makeCard(station);
    cards.set(station.cameraId, entry);
  }
  entry.station = station;
  const card = entry.card;
  const fields = station.heartbeatFields;
  text(card.querySelector(".name"), fields.name || station.user);
  text(card.querySelector(".ids"), `user ${station.user} (id ${station.userId}), camera ${station.cameraId}, folder ${station.folder}`);
  const xmpp = card.querySelector(".xmpp");
  xmpp.classList.toggle("on", station.xmpp.online);
  text(xmpp, station.xmpp.online ? `XMPP: ${station.xmpp.jid}` : "XMPP: offline");
  text(card.querySelector(".seen"), `last heartbeat ${since(station.heartbeatTime, now)} from ${station.peer || "-"} (${station.heartbeatCount} in all)` +
    (fields.localport ? `, local server ${fields.localip}:${fields.localport}` : ""));
  fillBroadcast(card, station, now);
  fillReachability(card, station, now);
  fillArchive(card, station, now);
  fillSettings(entry, fields);
  fillCameras(entry, fields);
  fillHeartbeat(card, station);
  fillCommands(card, station);
}

function showSilence(error) {
  document.body.classList.add("silent");
  const silence = document.getElementById("silence");
  silence.hidden = false;
  text(silence, lastAnswer
    ? `The service has not answered since ${lastAnswer.toLocaleTimeString()} (${error}); what is shown here is from then.`
    : `The service does not answer (${error}).`);
}

async function poll() {
  try {
    const response = await fetch("/api/state", { cache: "no-store" });
    if (!response.ok) throw new Error(`HTTP status ${response.status}`);
    const state = await response.json();
    lastAnswer = new Date();
    document.body.classList.remove("silent");
    document.getElementById("silence").hidden = true;
    text(document.getElementById("summary"),
      `${state.stations.length} station(s). XMPP domain ${state.xmppDomain} on port ${state.ports.xmpp}; ` +
      `live-image server port ${state.ports.image}, archive server port ${state.ports.archive}.`);
    for (const station of state.stations) update(station, state.now);
  } catch (error) {
    showSilence(error);
  }
}

function refreshLiveFrames() {
  if (document.visibilityState !== "visible" || document.body.classList.contains("silent")) return;
  frameCounter += 1;
  for (const [cameraId, entry] of cards) {
    const camera = encodeURIComponent(cameraId);
    // Asking for a frame is what keeps a station broadcasting; without a
    // frame to show, the page says it is watching instead.
    if (entry.station.live.available) {
      entry.card.querySelector(".live img").src = `/api/live?cam=${camera}&n=${frameCounter}`;
    } else {
      fetch(`/api/watch?cam=${camera}`, { cache: "no-store" }).catch(() => {});
    }
  }
}

poll();
setInterval(poll, 2000);
setInterval(refreshLiveFrames, 1000);
