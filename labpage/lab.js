// The lab page: reads what the stations publish and never writes.
// The broker is the one that served this page, over MQTT on WebSockets,
// unless ?broker=ws://host:port is given.
'use strict';

const PAYLOAD_VERSION = 1;
const MAX_RUNS = 20;
const stations = new Map(); // name -> { el, tiles: Map(ch -> el), presence }
const runs = [];

function brokerUrl() {
  const given = new URLSearchParams(location.search).get('broker');
  if (given) return given;
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  return `${scheme}://${location.host}/mqtt`;
}

function text(el, sel, value) {
  el.querySelector(sel).textContent = value;
}

function station(name) {
  let s = stations.get(name);
  if (s) return s;
  const el = document.createElement('div');
  el.className = 'station';
  el.dataset.station = name;
  el.innerHTML = '<h2><span class="name"></span><span class="presence">online</span><span class="meta"></span></h2><div class="tiles"></div>';
  text(el, '.name', name);
  s = { el, tiles: new Map() };
  stations.set(name, s);
  const list = document.getElementById('stations');
  const after = [...list.children].find(c => c.dataset.station > name);
  list.insertBefore(el, after || null);
  return s;
}

function tile(s, ch) {
  let el = s.tiles.get(ch);
  if (el) return el;
  el = document.createElement('div');
  el.className = 'tile';
  el.dataset.ch = String(ch);
  el.innerHTML = '<div class="top"><span class="chan"></span><span class="state">state</span></div>' +
    '<div class="row"><span>vol</span><span class="vol"></span></div>' +
    '<div class="row"><span>cur</span><span class="cur"></span></div>' +
    '<div class="row"><span>time</span><span class="time"></span></div>' +
    '<div class="row"><span>cha-cap</span><span class="ccap"></span></div>' +
    '<div class="row"><span>dis-cap</span><span class="dcap"></span></div>' +
    '<div class="row"><span>res</span><span class="res"></span></div>' +
    '<div class="row"><span class="func"></span><span class="silentmark">silent</span></div>';
  text(el, '.chan', String(ch));
  s.tiles.set(ch, el);
  const grid = s.el.querySelector('.tiles');
  const after = [...grid.children].find(c => Number(c.dataset.ch) > ch);
  grid.insertBefore(el, after || null);
  return el;
}

function fixed(v, n) {
  return typeof v === 'number' ? v.toFixed(n) : '';
}

function showState(name, st) {
  const el = tile(station(name), st.ch);
  const stateEl = el.querySelector('.state');
  stateEl.className = 'state';
  const known = ['stop', 'charge', 'discharge', 'wait'];
  if (known.includes(st.stateText)) stateEl.classList.add(st.stateText);
  stateEl.textContent = st.stateText || 'state';
  el.querySelector('.chan').classList.toggle('live', !!st.link);
  el.classList.toggle('silent', !st.link);
  text(el, '.vol', fixed(st.vol, st.vol < 10 ? 3 : 2) + ' V');
  text(el, '.cur', fixed(st.cur, 2) + ' A');
  const minutes = Math.floor((st.runTime || 0) / 60);
  text(el, '.time', `${Math.floor(minutes / 60)}h${String(minutes % 60).padStart(2, '0')}min`);
  text(el, '.ccap', fixed(st.chargeCap, 2) + ' AH');
  text(el, '.dcap', fixed(st.dischargeCap, 2) + ' AH');
  text(el, '.res', fixed(st.res, 2) + ' mΩ');
  text(el, '.func', st.funcText || '');
}

function showPresence(name, p) {
  const s = station(name);
  s.el.classList.toggle('offline', !p.online);
  text(s.el, '.presence', p.online ? 'online' : 'offline');
  if (p.online) text(s.el, '.meta', `Voltaryx ${p.version} · ${p.channels} channels`);
}

function duration(sec) {
  if (typeof sec !== 'number') return '';
  const m = Math.floor(sec / 60);
  return `${Math.floor(m / 60)}h${String(m % 60).padStart(2, '0')}min`;
}

function showRun(name, e) {
  if (e.event !== 'stored') return;
  // A copy sent again after a reconnect carries the same number.
  // A copy sent again after a reconnect, or the retained last run of a
  // channel, carries the same number.
  if (runs.some(r => r.station === name && r.seq === e.seq && r.ts === e.ts)) return;
  runs.push({ station: name, ...e });
  runs.sort((a, b) => b.ts - a.ts);
  runs.length = Math.min(runs.length, MAX_RUNS);
  const body = document.querySelector('#runs tbody');
  body.innerHTML = '';
  for (const r of runs) {
    const tr = document.createElement('tr');
    const cells = [new Date(r.ts).toLocaleTimeString(), r.station, r.ch, r.run ?? '', r.funcText ?? '',
      r.start ?? '', r.end ?? '', duration(r.duration), fixed(r.chargeCap, 2), fixed(r.dischargeCap, 2)];
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = String(c);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
}

function handle(topic, message) {
  const parts = topic.split('/');
  if (parts[0] !== 'voltaryx' || parts.length < 3) return;
  let data;
  try {
    data = JSON.parse(new TextDecoder().decode(message));
  } catch (_) {
    return;
  }
  if (!data || data.v !== PAYLOAD_VERSION) return;
  const name = parts[1];
  if (parts[2] === 'presence') showPresence(name, data);
  else if (parts[2] === 'channel' && parts.length === 4) showState(name, data);
  else if (parts[2] === 'run' || parts[2] === 'lastrun') showRun(name, data);
}

const brokerEl = document.getElementById('broker');
const url = brokerUrl();
const client = mqtt.connect(url, { reconnectPeriod: 2000, clean: true });
client.on('connect', () => {
  brokerEl.textContent = `broker ${url}`;
  brokerEl.classList.remove('down');
  client.subscribe({ 'voltaryx/+/presence': { qos: 1 }, 'voltaryx/+/channel/+': { qos: 0 }, 'voltaryx/+/run': { qos: 1 }, 'voltaryx/+/lastrun/+': { qos: 1 } });
});
client.on('offline', () => {
  brokerEl.textContent = `broker ${url} unreachable; retrying`;
  brokerEl.classList.add('down');
});
client.on('message', handle);
window.labState = { stations, runs, connected: () => client.connected };
