// The page: a file in, Mellix on it live and offline, a float WAV out.
// window.mellix is the documented API the page itself uses (see README):
//   renderOffline({left, right, sampleRate, strength, output, dryWet})
//     -> Promise<{left, right}>, through the page's AudioWorklet under an
//     OfflineAudioContext at sampleRate;
//   renderOnPageThread(same options) -> Promise<{left, right}>, the module on
//     this thread (what the node module does);
//   wavFloat32({left, right, sampleRate}) -> Blob, a 32-bit float WAV;
//   display(value, index = 0) -> parameter index's eight-character display of
//     a value (strength 0, output 1, dryWet 2);
//   presets() -> [{name, slug}], the factory presets;
//   loadPreset(slug) -> {strength, output, dryWet}, or null for no such preset;
//   decodeFile(file, {maxSamples}) -> Promise<{left, right, sampleRate, ...}>,
//     the file decoded at its own rate, or an Error with the message the page
//     shows; maxSamples (default 2^28) bounds the stereo samples accepted;
//   ready: a Promise that settles once the module is loaded.
import { compileMellix, createProcessor, parameterValues, renderWithModule } from './mellix-core.js';
import { parameters } from './mellix-parameters.js';

const workletUrl = new URL('./mellix-worklet.js', import.meta.url);
const $ = (id) => document.getElementById(id);

let wasmBytes;
let wasmModule;
let displayProcessor;

async function loadModule() {
  const response = await fetch(new URL('./mellix.wasm', import.meta.url));
  if (!response.ok) throw new Error(`mellix.wasm could not be loaded (${response.status})`);
  wasmBytes = await response.arrayBuffer();
  wasmModule = compileMellix(wasmBytes);
  displayProcessor = createProcessor(wasmModule);
}

function workletNode(context, options) {
  const values = parameterValues(options);
  const parameterData = Object.fromEntries(parameters.map((p, i) => [p.name, values[i]]));
  return new AudioWorkletNode(context, 'mellix', {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'discrete',
    parameterData: { ...parameterData, dry: 0 },
    processorOptions: { wasm: wasmBytes },
  });
}

function checkSignal({ left, right, sampleRate }) {
  if (!(left instanceof Float32Array) || !(right instanceof Float32Array))
    throw new TypeError('left and right must be Float32Arrays');
  if (left.length !== right.length || left.length === 0)
    throw new RangeError('left and right must have the same, non-zero length');
  if (!(sampleRate >= 3000 && sampleRate <= 768000))
    throw new RangeError(`a rate of ${sampleRate} Hz cannot be opened by this browser (3000 to 768000 Hz)`);
}

async function renderOffline(options) {
  await api.ready;
  checkSignal(options);
  const { left, right, sampleRate } = options;
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: left.length, sampleRate });
  await context.audioWorklet.addModule(workletUrl);
  const buffer = context.createBuffer(2, left.length, sampleRate);
  buffer.copyToChannel(left, 0);
  buffer.copyToChannel(right, 1);
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(workletNode(context, options)).connect(context.destination);
  source.start();
  const rendered = await context.startRendering();
  return { left: rendered.getChannelData(0).slice(), right: rendered.getChannelData(1).slice() };
}

async function renderOnPageThread(options) {
  await api.ready;
  return renderWithModule(wasmModule, { blockFrames: 512, ...options });
}

function wavFloat32({ left, right, sampleRate }) {
  const frames = left.length;
  const dataBytes = frames * 8;
  const header = new DataView(new ArrayBuffer(44));
  const tag = (at, text) => [...text].forEach((c, i) => header.setUint8(at + i, c.charCodeAt(0)));
  tag(0, 'RIFF');
  header.setUint32(4, 36 + dataBytes, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  header.setUint32(16, 16, true);
  header.setUint16(20, 3, true); // IEEE float
  header.setUint16(22, 2, true);
  header.setUint32(24, sampleRate, true);
  header.setUint32(28, sampleRate * 8, true);
  header.setUint16(32, 8, true);
  header.setUint16(34, 32, true);
  tag(36, 'data');
  header.setUint32(40, dataBytes, true);
  const data = new Float32Array(frames * 2);
  for (let i = 0; i < frames; ++i) {
    data[2 * i] = left[i];
    data[2 * i + 1] = right[i];
  }
  // WAV is little-endian, as are the machines browsers run on.
  return new Blob([header.buffer, data.buffer], { type: 'audio/wav' });
}

// The rate a file was made at, from its header, so that it decodes without
// resampling: decodeAudioData converts to its context's rate.
function sniffRate(bytes) {
  const b = new Uint8Array(bytes);
  const text = (at, n) => String.fromCharCode(...b.subarray(at, at + n));
  const u32le = (at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24);
  if (text(0, 4) === 'RIFF' && text(8, 4) === 'WAVE') {
    for (let at = 12; at + 8 <= b.length; ) {
      const size = u32le(at + 4) >>> 0;
      if (text(at, 4) === 'fmt ') return u32le(at + 12) >>> 0;
      at += 8 + size + (size & 1);
    }
  }
  if (text(0, 4) === 'fLaC') return (b[18] << 12) | (b[19] << 4) | (b[20] >> 4);
  if (text(0, 4) === 'OggS') {
    const page = 27 + b[26];
    if (text(page + 1, 6) === 'vorbis') return u32le(page + 12) >>> 0;
    if (text(page, 8) === 'OpusHead') return 48000;
    if (text(page + 1, 4) === 'FLAC') return (b[page + 27] << 12) | (b[page + 28] << 4) | (b[page + 29] >> 4);
  }
  let at = 0;
  if (text(0, 3) === 'ID3') at = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
  for (const end = Math.min(b.length - 3, at + 65536); at < end; ++at) {
    if (b[at] === 0xff && (b[at + 1] & 0xe0) === 0xe0) {
      const version = (b[at + 1] >> 3) & 3;
      const index = (b[at + 2] >> 2) & 3;
      if (version === 1 || index === 3) continue;
      const base = [44100, 48000, 32000][index];
      return version === 3 ? base : version === 2 ? base / 2 : base / 4;
    }
  }
  return 0;
}

// Stereo samples beyond which the page refuses a file: input, output and the
// decoder's copy must all fit in a tab's memory.
const kMaxSamples = 2 ** 28;

async function decodeFile(file, { maxSamples = kMaxSamples } = {}) {
  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    throw new Error(`${file.name} could not be read.`);
  }
  const rate = sniffRate(bytes) || 48000;
  if (!(rate >= 3000 && rate <= 768000))
    throw new Error(`${file.name} is at ${rate} Hz, a rate this browser cannot open (3000 to 768000 Hz).`);
  let decoded;
  try {
    decoded = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
  } catch (error) {
    if (error instanceof RangeError || /memory/i.test(String(error)))
      throw new Error(`${file.name} is too long for this browser's memory.`);
    throw new Error(`${file.name} could not be decoded as audio by this browser. Try WAV or FLAC.`);
  }
  if (decoded.length * 2 > maxSamples)
    throw new Error(`${file.name} is too long for this page (${Math.round(decoded.duration / 60)} minutes).`);
  const left = decoded.getChannelData(0);
  const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
  return { buffer: decoded, left, right, sampleRate: decoded.sampleRate, channels: decoded.numberOfChannels };
}

const api = {
  ready: loadModule(),
  renderOffline,
  renderOnPageThread,
  wavFloat32,
  decodeFile,
  display: (value, index = 0) => displayProcessor.display(value, index),
  presets: () => displayProcessor.presets(),
  loadPreset: (slug) => displayProcessor.loadPreset(slug),
};
window.mellix = api;

// ---- The page's controls ----

const params = Object.fromEntries(parameters.map((p) => [p.name, p.defaultValue]));
const parameterIndex = Object.fromEntries(parameters.map((p, i) => [p.name, i]));
let track = null; // the decoded file
let rendered = null; // { left, right, key }
let renderGeneration = 0;
const player = { context: null, node: null, source: null, offset: 0, startedAt: 0, playing: false };

function setStatus(message, isError = false) {
  const status = $('status');
  status.textContent = message;
  status.classList.toggle('error', isError);
}

function showValue(name) {
  $(`${name}-display`).textContent = api.display(params[name], parameterIndex[name]);
}

function setParam(name, value, fromSlider = false) {
  params[name] = Math.fround(value);
  // Moving a control by hand leaves the preset.
  if (fromSlider) $('preset').value = '';
  if (!fromSlider) $(name).value = String(params[name]);
  showValue(name);
  const node = player.node;
  if (node) node.parameters.get(name).setValueAtTime(params[name], player.context.currentTime);
  scheduleRender();
}

function settingsKey() {
  return Object.values(params).join('/');
}

let renderTimer = 0;
function scheduleRender() {
  if (!track) return;
  clearTimeout(renderTimer);
  renderTimer = setTimeout(() => renderCurrent().catch(showError), 250);
}

async function renderCurrent() {
  if (!track) return null; // another file is on its way in, or failed
  const key = settingsKey();
  if (rendered && rendered.key === key && rendered.track === track) return rendered;
  const generation = ++renderGeneration;
  const source = track;
  setStatus(`Processing ${source.name}…`);
  const out = await renderOffline({ left: source.left, right: source.right, sampleRate: source.sampleRate, ...params });
  if (generation !== renderGeneration || source !== track) return renderCurrent();
  rendered = { ...out, key, track: source };
  drawWaveform();
  setStatus(describe(source));
  return rendered;
}

function describe(t) {
  const seconds = t.left.length / t.sampleRate;
  const channels = t.channels === 1 ? 'mono, played on both sides' : t.channels === 2 ? 'stereo' : `${t.channels} channels, the first two used`;
  return `${t.name}: ${formatTime(seconds)}, ${t.left.length} frames at ${t.sampleRate} Hz, ${channels}.`;
}

function formatTime(seconds) {
  const m = Math.floor(seconds / 60);
  const s = seconds - m * 60;
  return `${m}:${s.toFixed(1).padStart(4, '0')}`;
}

function showError(error) {
  setStatus(error.message || String(error), true);
}

function drawWaveform() {
  const canvas = $('waveform');
  const g = canvas.getContext('2d');
  const w = canvas.width;
  const h = canvas.height;
  g.fillStyle = '#fff';
  g.fillRect(0, 0, w, h);
  if (!track) return;
  const lanes = [[track.left, rendered?.track === track ? rendered.left : null], [track.right, rendered?.track === track ? rendered.right : null]];
  const laneHeight = h / 2;
  let peak = 1e-9;
  for (const [input, output] of lanes)
    for (const data of [input, output]) if (data) for (let i = 0; i < data.length; i += 7) peak = Math.max(peak, Math.abs(data[i]) || 0);
  lanes.forEach(([input, output], lane) => {
    const middle = laneHeight * lane + laneHeight / 2;
    const scale = (laneHeight / 2 - 2) / peak;
    for (const [data, colour] of [[input, '#b8b8b8'], [output, '#1f6fd1']]) {
      if (!data) continue;
      g.fillStyle = colour;
      const per = data.length / w;
      for (let x = 0; x < w; ++x) {
        let lo = 0;
        let hi = 0;
        const end = Math.min(data.length, Math.floor((x + 1) * per));
        for (let i = Math.floor(x * per); i < end; ++i) {
          const v = data[i];
          if (v < lo) lo = v;
          else if (v > hi) hi = v;
        }
        g.fillRect(x, middle - hi * scale, 1, Math.max(1, (hi - lo) * scale));
      }
    }
  });
  g.fillStyle = '#444';
  g.fillRect(0, laneHeight, w, 1);
  if (player.context && track) {
    const x = (currentPosition() / (track.left.length / track.sampleRate)) * w;
    g.fillStyle = '#c62828';
    g.fillRect(x, 0, 2, h);
  }
}

function currentPosition() {
  if (!player.playing) return player.offset;
  return player.offset + (player.context.currentTime - player.startedAt);
}

async function loadFile(file) {
  stopPlayback();
  setStatus(`Reading ${file.name}…`);
  $('render').disabled = true;
  try {
    await api.ready;
    const decoded = await decodeFile(file);
    track = { ...decoded, name: file.name };
    rendered = null;
    player.offset = 0;
    if (player.context && player.context.sampleRate !== track.sampleRate) {
      await player.context.close();
      player.context = null;
      player.node = null;
    }
    setStatus(describe(track));
    $('play').disabled = false;
    $('listen').disabled = false;
    $('render').disabled = false;
    $('download').hidden = true;
    drawWaveform();
    await renderCurrent();
  } catch (error) {
    track = null;
    $('play').disabled = true;
    $('render').disabled = true;
    drawWaveform();
    showError(error);
  }
}

async function ensurePlayer() {
  if (player.context) return;
  let context;
  try {
    context = new AudioContext({ sampleRate: track.sampleRate });
  } catch {
    throw new Error(`This browser cannot play audio at ${track.sampleRate} Hz; you can still render and download.`);
  }
  await context.audioWorklet.addModule(workletUrl);
  player.node = workletNode(context, params);
  player.node.parameters.get('dry').value = document.querySelector('input[name=listen]:checked').value === 'dry' ? 1 : 0;
  player.node.connect(context.destination);
  player.context = context;
}

function stopPlayback() {
  if (!player.playing) return;
  player.offset = currentPosition();
  player.source.onended = null;
  player.source.stop();
  player.source.disconnect();
  player.playing = false;
  $('play').textContent = 'Play';
}

async function togglePlay() {
  if (player.playing) {
    stopPlayback();
    return;
  }
  try {
    await ensurePlayer();
    await player.context.resume();
    const duration = track.left.length / track.sampleRate;
    if (player.offset >= duration) player.offset = 0;
    const buffer = player.context.createBuffer(2, track.left.length, track.sampleRate);
    buffer.copyToChannel(track.left, 0);
    buffer.copyToChannel(track.right, 1);
    const source = new AudioBufferSourceNode(player.context, { buffer });
    source.connect(player.node);
    source.onended = () => {
      player.playing = false;
      player.offset = 0;
      $('play').textContent = 'Play';
    };
    player.startedAt = player.context.currentTime;
    source.start(0, player.offset);
    player.source = source;
    player.playing = true;
    $('play').textContent = 'Pause';
    tick();
  } catch (error) {
    showError(error);
  }
}

function tick() {
  if (!player.playing) return;
  $('position').textContent = formatTime(currentPosition());
  drawWaveform();
  setTimeout(() => requestAnimationFrame(tick), 100);
}

async function renderAndDownload() {
  try {
    const out = await renderCurrent();
    if (!out) return;
    const blob = wavFloat32({ left: out.left, right: out.right, sampleRate: track.sampleRate });
    const link = $('download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = track.name.replace(/\.[^.]*$/, '') + '-mellix.wav';
    link.textContent = `Download ${link.download} (${(blob.size / 1048576).toFixed(1)} MB)`;
    link.hidden = false;
    link.click();
  } catch (error) {
    showError(error);
  }
}

function fillPresets(presets) {
  const select = $('preset');
  for (const preset of presets) {
    const option = document.createElement('option');
    option.value = preset.slug;
    option.textContent = preset.name;
    select.append(option);
  }
  select.disabled = presets.length === 0;
  select.addEventListener('change', () => {
    const values = api.loadPreset(select.value);
    if (!values) return;
    for (const [name, value] of Object.entries(values)) setParam(name, value);
  });
}

async function start() {
  try {
    await api.ready;
  } catch (error) {
    showError(new Error(`Mellix could not start in this browser: ${error.message}`));
    return;
  }
  if (typeof AudioWorkletNode === 'undefined') {
    showError(new Error('This browser has no AudioWorklet (it needs a secure context: https or 127.0.0.1).'));
    return;
  }
  for (const { name, minValue, maxValue } of parameters) {
    Object.assign($(name), { min: minValue, max: maxValue, value: params[name] });
    showValue(name);
    $(name).addEventListener('input', (event) => setParam(name, event.target.valueAsNumber, true));
  }
  fillPresets(api.presets());
  $('file').addEventListener('change', (event) => event.target.files[0] && loadFile(event.target.files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) loadFile(file);
  });
  $('play').addEventListener('click', togglePlay);
  for (const radio of document.querySelectorAll('input[name=listen]'))
    radio.addEventListener('change', () => {
      if (player.node) player.node.parameters.get('dry').value = radio.value === 'dry' && radio.checked ? 1 : 0;
    });
  $('render').addEventListener('click', renderAndDownload);
  drawWaveform();
}

start();
