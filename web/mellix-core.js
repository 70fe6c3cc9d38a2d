// The Mellix WebAssembly module from JavaScript: one file for the page, the
// AudioWorklet and node. An instance owns its planar buffers inside the
// module; a render runs a fresh module instance, so that its noise counters
// start where a fresh plug-in process's do and the same call gives the same
// bytes every time.

import { parameters } from './mellix-parameters.js';

// The values of `options` under the parameters' names, in index order, each
// the parameter's default where `options` has none.
export function parameterValues(options) {
  return parameters.map((p) => (options[p.name] === undefined ? p.defaultValue : options[p.name]));
}

// The most bytes a display text takes: the model's eight characters, and
// its musical texts (such as "-2.9 dB" or "50 % wet").
const kDisplayBytes = 8;
const kMusicalBytes = 16;

// UTF-8 bytes as a string, without TextDecoder (an AudioWorklet's scope has
// none); a malformed sequence gives U+FFFD.
function utf8(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    const length = b < 0x80 ? 1 : b >= 0xf0 && b < 0xf8 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
    let code = length === 1 ? b : length === 2 ? b & 0x1f : length === 3 ? b & 0x0f : b & 0x07;
    let ok = length > 0 && i + length <= bytes.length;
    for (let k = 1; ok && k < length; ++k) {
      ok = (bytes[i + k] & 0xc0) === 0x80;
      code = (code << 6) | (bytes[i + k] & 0x3f);
    }
    text += ok ? String.fromCodePoint(code) : '\ufffd';
    i += ok ? length : 1;
  }
  return text;
}

// The module imports only proc_exit, which a correct run never calls.
const imports = {
  wasi_snapshot_preview1: {
    proc_exit(code) {
      throw new Error(`mellix: the module exited (${code})`);
    },
  },
};

export function compileMellix(bytes) {
  return new WebAssembly.Module(bytes);
}

// One processor on its own module instance. Its methods allocate nothing.
export function createProcessor(module) {
  const exports = new WebAssembly.Instance(module, imports).exports;
  exports._initialize?.();
  const handle = exports.mellix_create();
  if (handle === 0) throw new Error('mellix: out of memory for a processor');
  const maxFrames = exports.mellix_max_frames();
  const view = (which) => new Float32Array(exports.memory.buffer, exports.mellix_buffer(handle, which), maxFrames);
  const buffers = [view(0), view(1), view(2), view(3)];
  // A zero-ended UTF-8 text of at most `limit` bytes (the model's texts may
  // hold more than ASCII, such as a minus sign or an infinity).
  const readText = (at, limit) => {
    const bytes = new Uint8Array(exports.memory.buffer, at, limit);
    let end = 0;
    while (end < limit && bytes[end] !== 0) ++end;
    return utf8(bytes.subarray(0, end));
  };
  return {
    maxFrames,
    inLeft: buffers[0],
    inRight: buffers[1],
    outLeft: buffers[2],
    outRight: buffers[3],
    // One block of at most maxFrames from inLeft/inRight into outLeft/outRight.
    process(frames, sampleRate, strength, output, dryWet) {
      return exports.mellix_process(handle, frames, sampleRate, strength, output, dryWet);
    },
    // Parameter index's display of a value, as the module's display function
    // gives it (at most kDisplayBytes bytes); the indices are those of
    // loadPreset's values: strength 0, output 1, dryWet 2.
    display(value, index = 0) {
      const at = exports.mellix_display(handle, index, value);
      if (at === 0) throw new RangeError(`mellix: there is no parameter ${index}`);
      return readText(at, kDisplayBytes);
    },
    // The same value as the model's musical text ("70 %", "-2.9 dB",
    // "-inf dB", "50 % wet"): what the page shows.
    musicalDisplay(value, index = 0) {
      const at = exports.mellix_musical_display(handle, index, value);
      if (at === 0) throw new RangeError(`mellix: there is no parameter ${index}`);
      return readText(at, kMusicalBytes);
    },
    // A typed text (a musical text or a plain number) as the parameter's
    // value through the model's parse; null if it is refused.
    musicalValue(text, index = 0) {
      const at = new Uint8Array(exports.memory.buffer, exports.mellix_text(handle), 64);
      at.fill(0);
      const ascii = String(text).slice(0, 63);
      for (let i = 0; i < ascii.length; ++i) at[i] = ascii.charCodeAt(i) & 0x7f;
      const value = exports.mellix_musical_value(handle, index);
      return Number.isNaN(value) ? null : value;
    },
    // The factory presets: [{name, slug}] in the model's order.
    presets() {
      const list = [];
      for (let i = 0; i < exports.mellix_preset_count(); ++i)
        list.push({ name: readText(exports.mellix_preset_name(i), 64), slug: readText(exports.mellix_preset_slug(i), 64) });
      return list;
    },
    // The values of the preset with this slug (or name), through the model's
    // own lookup; null if there is none.
    loadPreset(slug) {
      const text = new Uint8Array(exports.memory.buffer, exports.mellix_text(handle), 64);
      text.fill(0);
      const ascii = String(slug).slice(0, 63);
      for (let i = 0; i < ascii.length; ++i) text[i] = ascii.charCodeAt(i) & 0x7f;
      if (!exports.mellix_load_preset(handle)) return null;
      return Object.fromEntries(parameters.map((p, i) => [p.name, exports.mellix_parameter(handle, i)]));
    },
    // The model's 12-byte state of the current values, as a new Uint8Array.
    saveState() {
      const size = exports.mellix_save_state(handle);
      return new Uint8Array(exports.memory.buffer, exports.mellix_state(handle), size).slice();
    },
    // Restores 12 bytes as the model restores a state (held to the range, a
    // NaN keeping the value there was); the values it set.
    loadState(bytes) {
      if (bytes.length !== 12) throw new RangeError('mellix: a state is 12 bytes');
      new Uint8Array(exports.memory.buffer, exports.mellix_state(handle), 12).set(bytes);
      exports.mellix_load_state(handle);
      const value = (i) => exports.mellix_parameter(handle, i);
      return { strength: value(0), output: value(1), dryWet: value(2) };
    },
    destroy() {
      exports.mellix_destroy(handle);
    },
  };
}

function checkOptions({ left, right, sampleRate }) {
  if (!(left instanceof Float32Array) || !(right instanceof Float32Array))
    throw new TypeError('mellix: left and right must be Float32Arrays');
  if (left.length !== right.length) throw new RangeError('mellix: left and right differ in length');
  if (!(sampleRate > 0)) throw new RangeError('mellix: sampleRate must be a positive number');
}

// A whole planar stereo signal through a fresh processor, in blocks of
// blockFrames (128, the AudioWorklet's quantum, by default).
export function renderWithModule(module, options) {
  checkOptions(options);
  const { left, right, sampleRate } = options;
  const [strength, output, dryWet] = parameterValues(options);
  const p = createProcessor(module);
  const block = Math.min(options.blockFrames ?? 128, p.maxFrames);
  const outLeft = new Float32Array(left.length);
  const outRight = new Float32Array(left.length);
  try {
    for (let at = 0; at < left.length; at += block) {
      const n = Math.min(block, left.length - at);
      p.inLeft.set(left.subarray(at, at + n));
      p.inRight.set(right.subarray(at, at + n));
      p.process(n, sampleRate, strength, output, dryWet);
      outLeft.set(p.outLeft.subarray(0, n), at);
      outRight.set(p.outRight.subarray(0, n), at);
    }
  } finally {
    p.destroy();
  }
  return { left: outLeft, right: outRight };
}

let defaultModule;
async function moduleNextToThisFile() {
  if (!defaultModule) {
    const url = new URL('./mellix.wasm', import.meta.url);
    let bytes;
    if (url.protocol === 'file:') {
      const { readFile } = await import('node:fs/promises');
      bytes = await readFile(url);
    } else {
      bytes = await (await fetch(url)).arrayBuffer();
    }
    defaultModule = await WebAssembly.compile(bytes);
  }
  return defaultModule;
}

// The page's call without a worklet, for node: mellix.wasm is read from
// beside this file unless options.module (a WebAssembly.Module) is given.
export async function renderOffline(options) {
  const module = options.module ?? (await moduleNextToThisFile());
  return renderWithModule(module, options);
}

// A dedicated worker started on this file (the page's renderInWorker) makes
// one render per message: {module, left, right, sampleRate, strength, output,
// dryWet, blockFrames} in, {left, right} (transferred) or {error} out. The
// page ends a render it no longer wants by ending the worker.
if (typeof WorkerGlobalScope !== 'undefined' && globalThis instanceof WorkerGlobalScope) {
  globalThis.onmessage = ({ data }) => {
    try {
      const out = renderWithModule(data.module, data);
      globalThis.postMessage(out, [out.left.buffer, out.right.buffer]);
    } catch (error) {
      globalThis.postMessage({ error: String(error?.message ?? error) });
    }
  };
}
