// The station page: polls the service's state, keeps one card per station,
// refreshes the live frame while the page is visible (which is what keeps the
// stations broadcasting) and sends the command buttons. Every text from a
// station goes in as text, never as markup.
"use strict";

const cards = new Map();
let frameCounter = 0;

function text(element, value) {
  element.textContent = value === undefined || value === null ? "" : String(value);
}

function since(iso) {
  if (!iso) return "never";
  const seconds = Math.max(0, Math.round((Date.now() - Date.parse(iso)) / 1000));
  return seconds < 120 ? `${seconds} s ago` : `${Math.round(seconds / 60)} min ago`;
}

function makeCard(station) {
  const template = document.getElementById("station-template");
  const card = template.content.firstElementChild.cloneNode(true);
  const form = card.querySelector("form.commands");
  for (const button of form.querySelectorAll("button[data-command]")) {
    button.addEventListener("click", () => sendCommand(station.cameraId, button.dataset.command, form));
  }
  const live = card.querySelector(".live img");
  live.addEventListener("error", () => { live.dataset.failed = "1"; });
  live.addEventListener("load", () => { live.dataset.failed = ""; });
  document.getElementById("stations").appendChild(card);
  return card;
}

async function sendCommand(cameraId, command, form) {
  if (command === "quitthebroadcasternowplease" && !confirm("Quit the station?")) return;
  const data = new URLSearchParams(new FormData(form));
  data.set("cam", cameraId);
  data.set("command", command);
  const result = form.querySelector(".result");
  text(result, `sending ${command}...`);
  try {
    const response = await fetch("/api/command", { method: "POST", body: data });
    const answer = await response.json();
    text(result, `${answer.sent ? "sent" : "not sent"}: ${answer.message || ""} ${answer.detail || ""}`);
  } catch (error) {
    text(result, `failed: ${error}`);
  }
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

function update(station) {
  let card = cards.get(station.cameraId);
  if (!card) {
    card = makeCard(station);
    cards.set(station.cameraId, card);
  }
  const fields = station.heartbeatFields;
  text(card.querySelector(".name"), fields.name || station.user);
  text(card.querySelector(".ids"), `user ${station.user} (id ${station.userId}), camera ${station.cameraId}, folder ${station.folder}`);
  const xmpp = card.querySelector(".xmpp");
  xmpp.classList.toggle("online", station.xmpp.online);
  text(xmpp, station.xmpp.online ? `XMPP: ${station.xmpp.jid}` : "XMPP: offline");
  text(card.querySelector(".seen"), `last heartbeat ${since(station.heartbeatTime)} from ${station.peer || "-"} (${station.heartbeatCount} in all)` +
    (fields.localport ? `, local server ${fields.localip}:${fields.localport}` : ""));
  text(card.querySelector(".live-caption"), `${station.live.frames} live frame(s), last ${since(station.live.time)}` +
    (station.live.startsSent ? `, ${station.live.startsSent} start command(s) sent while watched` : ""));
  text(card.querySelector(".archive-caption"), `${station.archive.count} archived (limit 288), last ${since(station.archive.time)}`);
  card.querySelector(".archive-link").href =
    `/arcAdmin.php?id=${encodeURIComponent(station.folder)}&path=webcams&camID=${encodeURIComponent(station.cameraId)}`;
  const archive = card.querySelector(".archive img");
  if (archive.dataset.time !== station.archive.time) {
    archive.dataset.time = station.archive.time;
    archive.src = `/api/archive?cam=${encodeURIComponent(station.cameraId)}&frame=latest&t=${Date.now()}`;
  }
  fillHeartbeat(card, station);
  fillCommands(card, station);
}

async function poll() {
  try {
    const response = await fetch("/api/state", { cache: "no-store" });
    const state = await response.json();
    text(document.getElementById("summary"),
      `${state.stations.length} station(s). XMPP domain ${state.xmppDomain} on port ${state.ports.xmpp}; ` +
      `live-image server port ${state.ports.image}, archive server port ${state.ports.archive}.`);
    for (const station of state.stations) update(station);
  } catch (error) {
    text(document.getElementById("summary"), `The service does not answer (${error}).`);
  }
}

function refreshLiveFrames() {
  if (document.visibilityState !== "visible") return;
  frameCounter += 1;
  for (const [cameraId, card] of cards) {
    const live = card.querySelector(".live img");
    live.src = `/api/live?cam=${encodeURIComponent(cameraId)}&n=${frameCounter}`;
  }
}

poll();
setInterval(poll, 2000);
setInterval(refreshLiveFrames, 1000);
