// The page: a file in, Mellix on it live and offline, a float WAV out.
// window.mellix is the documented API the page itself uses (see README):
//   renderOffline({left, right, sampleRate, strength, output, dryWet})
//     -> Promise<{left, right}>, through the page's AudioWorklet under an
//     OfflineAudioContext at sampleRate;
//   renderOnPageThread(same options) -> Promise<{left, right}>, the module on
//     this thread (what the node module does);
//   renderInWorker(same options, signal) -> Promise<{left, right}>, the module
//     in a worker of its own (the page's renders); an AbortSignal ends it;
//   wavFloat32({left, right, sampleRate}) -> Blob, a 32-bit float WAV;
//   display(value, index = 0) -> the model's musical text for parameter
//     index's value (strength 0, output 1, dryWet 2), e.g. "70 %", "-2.9 dB",
//     "50 % wet": what the page shows;
//   parse(text, index = 0) -> the value a typed text (those forms or a plain
//     number) gives, through the model, or null if it is refused;
//   presets() -> [{name, slug}], the factory presets;
//   loadPreset(slug) -> {strength, output, dryWet}, or null for no such preset;
//   decodeFile(file, {maxSamples}) -> Promise<{left, right, sampleRate, ...}>,
//     the file decoded at its own rate, or an Error with the message the page
//     shows; maxSamples (default window.mellix.maxSamples, 2^28) bounds the
//     stereo samples accepted;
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

function abortError() {
  return new DOMException('the render was cancelled', 'AbortError');
}

// The module in a dedicated worker of its own (the page's renders): the page
// stays responsive, and `signal` ends a render at once by ending its worker.
async function renderInWorker(options, signal) {
  await api.ready;
  checkSignal(options);
  const { left, right, sampleRate } = options;
  const values = Object.fromEntries(parameters.map((p, i) => [p.name, parameterValues(options)[i]]));
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(abortError());
      return;
    }
    const worker = new Worker(new URL('./mellix-core.js', import.meta.url), { type: 'module' });
    const finish = () => {
      worker.terminate();
      signal?.removeEventListener('abort', onAbort);
    };
    const onAbort = () => {
      finish();
      reject(abortError());
    };
    signal?.addEventListener('abort', onAbort, { once: true });
    worker.onmessage = ({ data }) => {
      finish();
      if (data.error) reject(new Error(`The render failed: ${data.error}`));
      else resolve({ left: data.left, right: data.right });
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      reject(new Error(`The render failed: ${event.message || 'the worker stopped'}`));
    };
    worker.postMessage({ module: wasmModule, left, right, sampleRate, blockFrames: 512, ...values });
  });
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

async function decodeFile(file, { maxSamples = api.maxSamples } = {}) {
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
  renderInWorker,
  wavFloat32,
  decodeFile,
  display: (value, index = 0) => displayProcessor.musicalDisplay(value, index),
  parse: (text, index = 0) => displayProcessor.musicalValue(text, index),
  presets: () => displayProcessor.presets(),
  loadPreset: (slug) => displayProcessor.loadPreset(slug),
  // The stereo samples beyond which decodeFile (and so the page) refuses a file.
  maxSamples: kMaxSamples,
};
window.mellix = api;

// ---- The page's controls ----
//
// What the page shows follows one rule: the result (waveform, gain lane,
// download link) is for the file and settings now chosen, or there is none.
// Renders run one at a time through a single loop; a newer request (another
// file, another preset or value, a render click for other settings) ends the
// running render, and the loop then renders what is chosen by then. The page
// is busy (#status data-state "reading" or "processing") only while a file
// is being read or the loop runs, and every way out of either clears it.

const params = Object.fromEntries(parameters.map((p) => [p.name, p.defaultValue]));
const parameterIndex = Object.fromEntries(parameters.map((p, i) => [p.name, i]));
let track = null; // the decoded file now chosen, or null
let rendered = null; // { left, right, key, track, gain }: the last finished render
let failure = null; // { track, key, message }: the last render that failed
let fileChoice = 0; // counts file choices: a newer one supersedes a decode
let reading = false; // a file is being decoded
let downloadWanted = null; // the track whose Render click awaits its result
const renders = { active: false, running: null, controller: null, timer: 0 };
const player = { context: null, node: null, source: null, offset: 0, startedAt: 0, playing: false };

function setStatus(message, state) {
  const status = $('status');
  status.textContent = message;
  status.dataset.state = state;
  status.classList.toggle('error', state === 'error');
}

function showValue(name) {
  $(`${name}-display`).textContent = api.display(params[name], parameterIndex[name]);
}

function settingsKey() {
  return parameters.map((p) => params[p.name]).join('/');
}

const isCurrent = (result) => result !== null && result.track === track && result.key === settingsKey();

function setParam(name, value, fromSlider = false) {
  params[name] = Math.fround(value);
  // Moving a control by hand leaves the preset.
  if (fromSlider) $('preset').value = '';
  if (!fromSlider) $(name).value = String(params[name]);
  showValue(name);
  const node = player.node;
  if (node) node.parameters.get(name).setValueAtTime(params[name], player.context.currentTime);
}

// A slider waits for the hand to rest; a preset or a click asks at once.
function requestRender({ soon = false } = {}) {
  clearTimeout(renders.timer);
  renders.timer = 0;
  const running = renders.running;
  if (running && (running.track !== track || running.key !== settingsKey())) renders.controller.abort();
  if (!track) {
    settle();
    return;
  }
  if (soon) {
    renders.timer = setTimeout(() => {
      renders.timer = 0;
      requestRender();
    }, 150);
    settle();
    return;
  }
  if (renders.active) {
    settle();
    return;
  }
  renders.active = true;
  renderLoop().catch(showError);
}

async function renderLoop() {
  try {
    for (;;) {
      const source = track;
      const key = settingsKey();
      if (!source || isCurrent(rendered) || isCurrent(failure)) return;
      const controller = new AbortController();
      renders.running = { track: source, key };
      renders.controller = controller;
      settle();
      try {
        const out = await renderInWorker({ left: source.left, right: source.right, sampleRate: source.sampleRate, ...params }, controller.signal);
        if (source === track && key === settingsKey()) rendered = { ...out, key, track: source, gain: null };
      } catch (error) {
        if (error.name !== 'AbortError' && source === track && key === settingsKey())
          failure = { track: source, key, message: error.message || String(error) };
      } finally {
        renders.running = null;
        renders.controller = null;
      }
    }
  } finally {
    renders.active = false;
    settle();
  }
}

// The status, the controls and the result for what is chosen now.
function settle() {
  showResult();
  $('render').disabled = !track;
  $('play').disabled = !track;
  $('listen').disabled = !track;
  if (reading) return; // loadFile owns the status until the file is in
  const pending = track && (renders.active || renders.timer) && !isCurrent(rendered);
  if (!track) return; // the status says why (no file, or the file's error)
  if (pending) {
    setStatus(`Processing ${track.name}…`, 'processing');
  } else if (isCurrent(rendered)) {
    setStatus(describe(track), 'ready');
    if (downloadWanted === track) {
      downloadWanted = null;
      $('download').click();
    }
  } else if (isCurrent(failure)) {
    setStatus(failure.message, 'error');
  } else {
    setStatus(describe(track), 'ready');
  }
}

let linkUrl = null; // the object URL the link holds, and the result in it
let linkResult = null;

function showResult() {
  const current = isCurrent(rendered);
  const link = $('download');
  link.hidden = !current;
  if (!current || linkResult !== rendered) {
    if (linkUrl) URL.revokeObjectURL(linkUrl);
    linkUrl = null;
    linkResult = null;
    if (current) link.href = '#download';
    else link.removeAttribute('href');
  }
  link.dataset.file = current ? track.name : '';
  link.dataset.settings = current ? rendered.key : '';
  if (current) {
    link.download = downloadName(track);
    link.textContent = `Download ${link.download} (${((rendered.left.length * 8 + 44) / 1048576).toFixed(1)} MB)`;
  }
  drawWaveform();
}

const downloadName = (t) => t.name.replace(/\.[^.]*$/, '') + '-mellix.wav';

// The WAV is made when the link is followed, from the result it shows.
function prepareDownload(event) {
  if (!isCurrent(rendered)) {
    event.preventDefault();
    return;
  }
  if (linkResult === rendered) return;
  if (linkUrl) URL.revokeObjectURL(linkUrl);
  linkUrl = URL.createObjectURL(wavFloat32({ left: rendered.left, right: rendered.right, sampleRate: track.sampleRate }));
  linkResult = rendered;
  $('download').href = linkUrl;
}

function renderAndDownload() {
  if (!track) return;
  downloadWanted = track;
  if (isCurrent(failure)) failure = null; // a click tries again
  if (isCurrent(rendered)) settle();
  else requestRender();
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
  setStatus(error.message || String(error), 'error');
}

// ---- The waveform, the gain lane and the time axis ----

const colours = { input: '#b8b8b8', output: '#1f6fd1', gain: '#d2691e', axis: '#555', grid: '#e2e2e2', playhead: '#c62828' };
// The input level below which a column has no gain change to show.
const kQuietPower = 1e-8;

// Per column: the input's and the output's peak (both sides), and the output
// over input power in dB over the column's frames.
function columnsOf(input, output, columns) {
  const frames = input.left.length;
  const peaks = { input: new Float32Array(columns), output: new Float32Array(columns) };
  const gain = new Float32Array(columns).fill(NaN);
  const sum = (s, from, to, peak, x) => {
    let power = 0;
    let top = 0;
    for (let i = from; i < to; ++i) {
      const l = s.left[i];
      const r = s.right[i];
      power += l * l + r * r;
      const a = Math.max(Math.abs(l), Math.abs(r));
      if (a > top) top = a;
    }
    if (peak) peak[x] = top || 0;
    return power;
  };
  for (let x = 0; x < columns; ++x) {
    const from = Math.floor((x * frames) / columns);
    const to = Math.max(from + 1, Math.floor(((x + 1) * frames) / columns));
    const inPower = sum(input, from, Math.min(to, frames), peaks.input, x);
    if (!output) continue;
    const outPower = sum(output, from, Math.min(to, frames), peaks.output, x);
    if (inPower / (2 * (to - from)) > kQuietPower) gain[x] = 10 * Math.log10(outPower / inPower);
  }
  return { peaks, gain };
}

// Tick spacing for the time axis: about every 80 CSS pixels.
function tickStep(duration, width) {
  const steps = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 1800, 3600];
  const wanted = (duration * 80) / Math.max(width, 1);
  return steps.find((s) => s >= wanted) ?? 3600;
}

function tickLabel(seconds, step) {
  if (seconds >= 60 || step >= 60) return `${Math.floor(seconds / 60)}:${String(Math.round(seconds % 60)).padStart(2, '0')}`;
  return `${step < 1 ? seconds.toFixed(1) : Math.round(seconds)} s`;
}

let waveformCache = null; // { track, rendered, columns, data }

function drawWaveform() {
  const canvas = $('waveform');
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(canvas.clientWidth));
  const h = Math.max(1, Math.round(canvas.clientHeight));
  if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.fillStyle = '#fff';
  g.fillRect(0, 0, w, h);
  const result = isCurrent(rendered) ? rendered : null;
  canvas.dataset.file = track ? track.name : '';
  canvas.dataset.settings = result ? result.key : '';
  if (!track) {
    canvas.dataset.position = '0';
    canvas.dataset.gainColumns = '0';
    canvas.dataset.gainMedian = '';
    return;
  }
  if (!waveformCache || waveformCache.track !== track || waveformCache.rendered !== result || waveformCache.columns !== w)
    waveformCache = { track, rendered: result, columns: w, data: columnsOf(track, result, w) };
  const { peaks, gain } = waveformCache.data;

  const axisHeight = 18;
  const waveHeight = Math.round((h - axisHeight) * 0.58);
  const laneTop = waveHeight + 6;
  const laneHeight = h - axisHeight - laneTop;
  // The waveform: input and output, each scaled to its own peak.
  const middle = waveHeight / 2;
  for (const [name, data] of [['input', peaks.input], ['output', result ? peaks.output : null]]) {
    if (!data) continue;
    let peak = 1e-30;
    for (const v of data) if (v > peak) peak = v;
    const scale = (middle - 2) / peak;
    g.fillStyle = colours[name];
    for (let x = 0; x < w; ++x) {
      const half = data[x] * scale;
      g.fillRect(x, middle - half, 1, Math.max(1, 2 * half));
    }
  }
  g.fillStyle = colours.axis;
  g.fillRect(0, waveHeight + 2, w, 1);

  // The gain lane: output over input level in dB, 0 dB in its middle.
  const finite = [...gain].filter((v) => Number.isFinite(v));
  const largest = finite.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  const range = Math.min(24, Math.max(6, Math.ceil(largest / 6) * 6));
  const zero = laneTop + laneHeight / 2;
  const yOf = (db) => zero - (Math.max(-range, Math.min(range, db)) / range) * (laneHeight / 2);
  g.fillStyle = colours.grid;
  g.fillRect(0, laneTop, w, laneHeight);
  g.fillStyle = colours.axis;
  g.fillRect(0, Math.round(zero), w, 1);
  let drawn = 0;
  g.fillStyle = colours.gain;
  for (let x = 0; x < w; ++x) {
    const db = gain[x];
    if (Number.isNaN(db)) continue;
    const y = yOf(db);
    g.fillRect(x, Math.min(y, zero), 1, Math.max(1, Math.abs(y - zero)));
    ++drawn;
  }
  g.font = '11px system-ui, sans-serif';
  g.fillStyle = colours.axis;
  g.textBaseline = 'top';
  g.fillText(`+${range} dB`, 3, laneTop + 1);
  g.textBaseline = 'middle';
  g.fillText('0 dB', 3, zero - 7);
  g.textBaseline = 'bottom';
  g.fillText(`−${range} dB`, 3, laneTop + laneHeight - 1);
  const sorted = finite.sort((a, b) => a - b);
  canvas.dataset.gainColumns = String(drawn);
  canvas.dataset.gainMedian = sorted.length ? sorted[Math.floor(sorted.length / 2)].toFixed(2) : '';

  // The time axis.
  const duration = track.left.length / track.sampleRate;
  const step = tickStep(duration, w);
  g.fillStyle = colours.axis;
  g.fillRect(0, h - axisHeight, w, 1);
  g.textBaseline = 'top';
  for (let t = 0; t <= duration + 1e-9; t += step) {
    const x = Math.round((t / duration) * (w - 1));
    g.fillRect(x, h - axisHeight, 1, 4);
    const label = tickLabel(t, step);
    const width = g.measureText(label).width;
    g.textAlign = x + width / 2 > w ? 'right' : x - width / 2 < 0 ? 'left' : 'center';
    g.fillText(label, x, h - axisHeight + 5);
  }
  g.textAlign = 'left';

  const position = currentPosition();
  canvas.dataset.position = position.toFixed(3);
  const x = (position / duration) * w;
  g.fillStyle = colours.playhead;
  g.fillRect(Math.min(w - 2, x), 0, 2, h - axisHeight);
}

// ---- Files and playback ----

function currentPosition() {
  if (!player.playing) return player.offset;
  return player.offset + (player.context.currentTime - player.startedAt);
}

async function loadFile(file) {
  const choice = ++fileChoice;
  stopPlayback();
  // The previous file's result goes at once: nothing of it stays on show.
  track = null;
  rendered = null;
  failure = null;
  downloadWanted = null;
  player.offset = 0;
  $('position').textContent = formatTime(0);
  reading = true;
  setStatus(`Reading ${file.name}…`, 'reading');
  requestRender();
  let decoded;
  let error = null;
  try {
    await api.ready;
    decoded = await decodeFile(file);
  } catch (e) {
    error = e;
  }
  if (choice !== fileChoice) return; // a newer file was chosen meanwhile
  reading = false;
  if (error) {
    // The same file can be chosen again (a browser tells of a choice only
    // when it differs from the last).
    $('file').value = '';
    showError(error);
    settle();
    return;
  }
  track = { ...decoded, name: file.name };
  requestRender();
}

async function ensurePlayer(rate) {
  if (player.context && player.context.sampleRate !== rate) {
    player.context.close();
    player.context = null;
    player.node = null;
  }
  if (player.context) return;
  let context;
  try {
    context = new AudioContext({ sampleRate: rate });
  } catch {
    throw new Error(`This browser cannot play audio at ${rate} Hz; you can still render and download.`);
  }
  await context.audioWorklet.addModule(workletUrl);
  const node = workletNode(context, params);
  node.parameters.get('dry').value = document.querySelector('input[name=listen]:checked').value === 'dry' ? 1 : 0;
  node.connect(context.destination);
  if (player.context) {
    // Another play set up a player meanwhile: keep that one.
    context.close();
    return;
  }
  player.context = context;
  player.node = node;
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

function startSource(t) {
  const duration = t.left.length / t.sampleRate;
  if (player.offset >= duration) player.offset = 0;
  const buffer = player.context.createBuffer(2, t.left.length, t.sampleRate);
  buffer.copyToChannel(t.left, 0);
  buffer.copyToChannel(t.right, 1);
  const source = new AudioBufferSourceNode(player.context, { buffer });
  source.connect(player.node);
  source.onended = () => {
    player.playing = false;
    player.offset = 0;
    $('play').textContent = 'Play';
    drawWaveform();
  };
  player.startedAt = player.context.currentTime;
  source.start(0, player.offset);
  player.source = source;
  player.playing = true;
  $('play').textContent = 'Pause';
  tick();
}

async function togglePlay() {
  if (player.playing) {
    stopPlayback();
    drawWaveform();
    return;
  }
  const t = track;
  if (!t) return;
  try {
    await ensurePlayer(t.sampleRate);
    await player.context.resume();
    if (t !== track || player.playing || player.context?.sampleRate !== t.sampleRate) return;
    startSource(t);
  } catch (error) {
    showError(error);
  }
}

// Playback from `seconds` (held to the file), playing or not.
function seek(seconds) {
  if (!track) return;
  const duration = track.left.length / track.sampleRate;
  const wasPlaying = player.playing;
  stopPlayback();
  player.offset = Math.max(0, Math.min(duration, seconds));
  $('position').textContent = formatTime(player.offset);
  if (wasPlaying) startSource(track);
  drawWaveform();
}

let ticking = false;
function tick() {
  if (ticking) return;
  ticking = true;
  const step = () => {
    if (!player.playing) {
      ticking = false;
      return;
    }
    $('position').textContent = formatTime(currentPosition());
    drawWaveform();
    setTimeout(() => requestAnimationFrame(step), 100);
  };
  step();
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
    requestRender();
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
  $('status').dataset.state = 'empty';
  for (const { name, minValue, maxValue } of parameters) {
    Object.assign($(name), { min: minValue, max: maxValue, value: params[name] });
    showValue(name);
    $(name).addEventListener('input', (event) => {
      setParam(name, event.target.valueAsNumber, true);
      requestRender({ soon: true });
    });
    // A released slider (or a keyboard step, which fires change) asks at once.
    $(name).addEventListener('change', () => requestRender());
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
  $('download').addEventListener('click', prepareDownload);
  const canvas = $('waveform');
  canvas.addEventListener('click', (event) => {
    if (!track) return;
    const box = canvas.getBoundingClientRect();
    seek(((event.clientX - box.left) / box.width) * (track.left.length / track.sampleRate));
  });
  canvas.addEventListener('keydown', (event) => {
    if (!track || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight' && event.key !== 'Home')) return;
    event.preventDefault();
    seek(event.key === 'Home' ? 0 : currentPosition() + (event.key === 'ArrowLeft' ? -1 : 1));
  });
  new ResizeObserver(() => drawWaveform()).observe(canvas);
  drawWaveform();
}

start();
