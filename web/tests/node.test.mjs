// The ES module in node gives the native float path's bytes.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { byteDifferences, nativeRender, strengths, testSignal, webDir } from './support.mjs';

const core = await import(pathToFileURL(join(webDir, 'mellix-core.js')));
const signal = testSignal();

for (const strength of strengths) {
  test(`node renderOffline equals the native float path at strength ${strength}`, async () => {
    const expected = nativeRender(signal, { strength });
    const actual = await core.renderOffline({ ...signal, strength, output: 1, dryWet: 1 });
    assert.deepEqual(byteDifferences(expected, actual), { count: 0, first: -1 });
  });
}

test('the output and mix controls reach the module, at any block size', async () => {
  const settings = { strength: 0.7, output: 0.45, dryWet: 0.3 };
  const expected = nativeRender(signal, settings);
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  for (const blockFrames of [1, 128, 4096, 10000]) {
    const actual = core.renderWithModule(module, { ...signal, ...settings, blockFrames });
    assert.deepEqual(byteDifferences(expected, actual), { count: 0, first: -1 }, `block ${blockFrames}`);
  }
});

test('a render is repeatable: each one starts from a fresh module instance', async () => {
  const first = await core.renderOffline({ ...signal, strength: 1 });
  const second = await core.renderOffline({ ...signal, strength: 1 });
  assert.deepEqual(byteDifferences(first, second), { count: 0, first: -1 });
});

test('the displays are the model\'s eight characters', async () => {
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  const p = core.createProcessor(module);
  try {
    for (const [value, text] of [[0, '0.000000'], [1, '1.000000'], [Math.fround(0.7), '0.699999'], [1e9, 'Huge!']])
      for (const index of [0, 1, 2]) assert.equal(p.display(value, index), text);
    assert.equal(p.display(0.5), '0.500000');
    assert.throws(() => p.display(0.5, 3), /no parameter 3/);
  } finally {
    p.destroy();
  }
});

test('the page\'s musical texts and their parse are the model\'s, both ways', async () => {
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  const p = core.createProcessor(module);
  try {
    for (const [index, value, text] of [[0, 0.7, '70 %'], [0, 0, '0 %'], [1, 0, '-inf dB'], [1, 1, '0.0 dB'],
      [1, 0.5, '-6.0 dB'], [2, 0.5, '50 % wet'], [2, 1, '100 % wet']])
      assert.equal(p.musicalDisplay(Math.fround(value), index), text, `${index} ${value}`);
    for (const [index, text, value] of [[0, '70 %', 0.7], [0, '70', 0.7], [1, '-inf', 0], [1, '0 dB', 1],
      [2, '50 % wet', 0.5], [2, '25', 0.25]])
      assert.ok(Math.abs(p.musicalValue(text, index) - value) < 1e-6, `${index} ${text}`);
    for (const [index, text] of [[0, 'loud'], [1, 'nan'], [2, '5 dB']])
      assert.equal(p.musicalValue(text, index), null, `${index} ${text}`);
  } finally {
    p.destroy();
  }
});

test('a state loads as the model restores it, and saves back', async () => {
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  const p = core.createProcessor(module);
  try {
    const state = (a, b, c) => new Uint8Array(new Float32Array([a, b, c]).buffer);
    assert.deepEqual(p.loadState(state(0.25, 0.5, 0.75)), { strength: 0.25, output: 0.5, dryWet: 0.75 });
    assert.deepEqual(p.loadState(state(NaN, 1.5, -Infinity)), { strength: 0.25, output: 1, dryWet: 0 });
    assert.deepEqual(p.saveState(), state(0.25, 1, 0));
    assert.throws(() => p.loadState(new Uint8Array(11)), /12 bytes/);
  } finally {
    p.destroy();
  }
});

test('bad calls are refused with a clear error', async () => {
  const left = new Float32Array(4);
  await assert.rejects(core.renderOffline({ left, right: new Float32Array(3), sampleRate: 44100 }), /differ in length/);
  await assert.rejects(core.renderOffline({ left: [0], right: [0], sampleRate: 44100 }), /Float32Arrays/);
  await assert.rejects(core.renderOffline({ left, right: left, sampleRate: 0 }), /sampleRate/);
});

test('the generated parameter table is the module\'s: one entry per parameter, in order, with its default', async () => {
  const { parameters } = await import(pathToFileURL(join(webDir, 'mellix-parameters.js')));
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  const { exports } = new WebAssembly.Instance(module, { wasi_snapshot_preview1: { proc_exit() {} } });
  exports._initialize?.();
  assert.equal(parameters.length, exports.mellix_parameter_count());
  parameters.forEach((p, i) => assert.equal(p.defaultValue, exports.mellix_parameter_default(i), p.name));
  // The names are the page's published API; every range is the normalised one.
  assert.deepEqual(parameters.map((p) => p.name), ['strength', 'output', 'dryWet']);
  for (const p of parameters) assert.deepEqual([p.minValue, p.maxValue], [0, 1], p.name);
});

test('the eight factory presets load by slug through the module, with the model\'s values', async () => {
  const { execFileSync } = await import('node:child_process');
  const { referenceTool } = await import('./support.mjs');
  const table = execFileSync(referenceTool, ['--presets'], { encoding: 'utf8' }).trim().split('\n').map((line) => {
    const [slug, name, strength, output, dryWet] = line.split('\t');
    return { slug, name, values: { strength: Math.fround(strength), output: Math.fround(output), dryWet: Math.fround(dryWet) } };
  });
  assert.equal(table.length, 8);
  const module = new WebAssembly.Module(readFileSync(join(webDir, 'mellix.wasm')));
  const p = core.createProcessor(module);
  try {
    assert.deepEqual(p.presets(), table.map(({ name, slug }) => ({ name, slug })));
    for (const { slug, values } of table) assert.deepEqual(p.loadPreset(slug), values, slug);
    assert.deepEqual(p.loadPreset('HEAVY'), table.find((t) => t.slug === 'heavy').values, 'case ignored');
    for (const bad of ['', 'no-such-preset', 'x'.repeat(200)]) assert.equal(p.loadPreset(bad), null, bad);
  } finally {
    p.destroy();
  }
});
