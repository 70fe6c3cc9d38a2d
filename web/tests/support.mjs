// Shared by the web tests: the test signal, the native float path's bytes for
// it (mellix-web-reference, a fresh process per render), and where the built
// page is. MELLIX_WEB_DIR, MELLIX_WEB_REFERENCE and MELLIX_WEB_SINE_CHECK name
// the built folder, the tool and the sine's test module; by default those of
// build/ci.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const webDir = resolve(process.env.MELLIX_WEB_DIR ?? join(root, 'build/ci/web'));
export const referenceTool = resolve(process.env.MELLIX_WEB_REFERENCE ?? join(root, 'build/ci/bin/mellix-web-reference'));
export const sineCheckModule = resolve(process.env.MELLIX_WEB_SINE_CHECK ?? join(root, 'build/ci/formats/web/sine-check.wasm'));

export const strengths = [0, 0.7, 1];

// Two seconds of stereo material that works every part of the path: sines
// low and high, a full-scale square (the largest one-sample jumps), noise,
// stretches near 1e-6 and of silence, and the channels apart.
export function testSignal(frames = 88200, sampleRate = 44100) {
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  let state = 0x2545f491;
  const noise = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2147483648 - 1;
  };
  for (let i = 0; i < frames; ++i) {
    const t = i / sampleRate;
    const part = Math.floor((8 * i) / frames);
    let l;
    let r;
    switch (part) {
      case 0: l = 0.5 * Math.sin(2 * Math.PI * 220 * t); r = 0.3 * Math.sin(2 * Math.PI * 3520 * t); break;
      case 1: l = (i >> 6) & 1 ? 1 : -1; r = 0.25 * ((i >> 3) & 1 ? 1 : -1); break;
      case 2: l = noise(); r = 0.1 * noise(); break;
      case 3: l = 1e-6 * Math.sin(2 * Math.PI * 1000 * t); r = 1e-6 * noise(); break;
      case 4: l = 0; r = 0; break;
      case 5: l = 0.9 * Math.sin(2 * Math.PI * 9000 * t) + 0.05 * noise(); r = -l; break;
      case 6: l = 0.7 * Math.sin(2 * Math.PI * (100 + 5000 * t) * t); r = 0.7 * noise() * Math.sin(2 * Math.PI * 3 * t); break;
      default: l = 0.99 * Math.sign(Math.sin(2 * Math.PI * 441 * t)); r = 0.5 * Math.sin(2 * Math.PI * 60 * t);
    }
    left[i] = l;
    right[i] = r;
  }
  return { left, right, sampleRate };
}

export function nativeRender({ left, right, sampleRate }, { strength, output = 1, dryWet = 1 }) {
  const dir = mkdtempSync(join(tmpdir(), 'mellix-web-'));
  try {
    const input = new Float32Array(left.length * 2);
    input.set(left);
    input.set(right, left.length);
    writeFileSync(join(dir, 'in.f32'), new Uint8Array(input.buffer));
    execFileSync(referenceTool, [join(dir, 'in.f32'), join(dir, 'out.f32'), String(sampleRate), String(strength), String(output), String(dryWet)]);
    const bytes = readFileSync(join(dir, 'out.f32'));
    const out = new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
    return { left: out.slice(0, left.length), right: out.slice(left.length) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// How many samples differ in their bytes, and the first that does.
export function byteDifferences(expected, actual) {
  let count = 0;
  let first = -1;
  for (const side of ['left', 'right']) {
    const a = new Uint32Array(expected[side].buffer, expected[side].byteOffset, expected[side].length);
    const b = new Uint32Array(actual[side].buffer, actual[side].byteOffset, actual[side].length);
    if (a.length !== b.length) return { count: Infinity, first: `${side} length ${a.length} != ${b.length}` };
    for (let i = 0; i < a.length; ++i)
      if (a[i] !== b[i]) {
        if (first === -1) first = `${side}[${i}]`;
        ++count;
      }
  }
  return { count, first };
}

// A stereo 32-bit float WAV of the signal, and such a file read back.
export function floatWav({ left, right, sampleRate }) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + left.length * 8, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(3, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * 8, 28);
  header.writeUInt16LE(8, 32);
  header.writeUInt16LE(32, 34);
  header.write('data', 36);
  header.writeUInt32LE(left.length * 8, 40);
  const data = new Float32Array(left.length * 2);
  for (let i = 0; i < left.length; ++i) {
    data[2 * i] = left[i];
    data[2 * i + 1] = right[i];
  }
  return Buffer.concat([header, Buffer.from(data.buffer)]);
}

export function readFloatWav(bytes) {
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.toString('latin1', 8, 16), 'WAVEfmt ');
  const format = { tag: bytes.readUInt16LE(20), channels: bytes.readUInt16LE(22), rate: bytes.readUInt32LE(24), bits: bytes.readUInt16LE(34) };
  assert.equal(bytes.toString('latin1', 36, 40), 'data');
  const frames = bytes.readUInt32LE(40) / 8;
  const data = new Float32Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + 44 + frames * 8));
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    left[i] = data[2 * i];
    right[i] = data[2 * i + 1];
  }
  return { format, left, right };
}
