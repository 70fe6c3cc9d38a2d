// Speed of the module in headless Chromium (page thread) against the native
// build, per frame: strength 1, blocks of 512, 4 s of the test signal, best
// of eleven runs after three seconds of warm-up (native: best of five). A benchmark
// that reports, not a timed test: the bound is
// 1.2 times native.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../tools/serve.mjs';
import { chromiumArgs, findChromium } from './browser-launch.mjs';
import { referenceTool, testSignal, webDir } from './support.mjs';

const signal = testSignal(176400);
const dir = mkdtempSync(join(tmpdir(), 'mellix-bench-'));
let nativeNs = Infinity;
// Timed before and after the browser's runs, the best kept: a shared machine's
// load comes and goes.
const timeNative = () => {
  const ns = Number(execFileSync(referenceTool, [join(dir, 'in.f32'), join(dir, 'out.f32'), '44100', '1', '1', '1', '--time'], { encoding: 'utf8' }));
  nativeNs = Math.min(nativeNs, ns);
};
const input = new Float32Array(signal.left.length * 2);
input.set(signal.left);
input.set(signal.right, signal.left.length);
writeFileSync(join(dir, 'in.f32'), new Uint8Array(input.buffer));
timeNative();

const { server, url } = await startServer(webDir);
const browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs });
try {
  const page = await browser.newPage();
  // The module alone, on a page of its origin with nothing else running:
  // the player page's own work (its waveforms, its audio graph) is not the
  // module's cost.
  await page.goto(url);
  await page.setContent('<!doctype html><title>Mellix benchmark</title>');
  const encode = (array) => Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString('base64');
  const wasmNs = await page.evaluate(async ({ left, right, base }) => {
    const core = await import(new URL('mellix-core.js', base).href);
    const bytes = await (await fetch(new URL('mellix.wasm', base))).arrayBuffer();
    const module = core.compileMellix(bytes);
    const decode = (t) => new Float32Array(Uint8Array.from(atob(t), (c) => c.charCodeAt(0)).buffer);
    const l = decode(left);
    const r = decode(right);
    // One render on a processor made beforehand, as the native timing makes
    // its instance outside the clock too: the per-frame cost of processing.
    const render = () => {
      const p = core.createProcessor(module);
      const start = performance.now();
      for (let at = 0; at < l.length; at += 512) {
        const n = Math.min(512, l.length - at);
        p.inLeft.set(l.subarray(at, at + n));
        p.inRight.set(r.subarray(at, at + n));
        p.process(n, 44100, 1, 1, 1);
      }
      const ns = ((performance.now() - start) * 1e6) / l.length;
      p.destroy();
      return ns;
    };
    let best = Infinity;
    // The engine moves the module to its optimising tier in the background
    // while it runs: the first seconds are warm-up, and the best of the runs
    // after them counts.
    const warmUntil = performance.now() + 3000;
    while (performance.now() < warmUntil) render();
    for (let run = 0; run < 11; ++run) best = Math.min(best, render());
    return best;
  }, { left: encode(signal.left), right: encode(signal.right), base: url });
  timeNative();
  const ratio = wasmNs / nativeNs;
  console.log(`native ${nativeNs.toFixed(1)} ns/frame, wasm in Chromium ${wasmNs.toFixed(1)} ns/frame: ${ratio.toFixed(2)}x (bound 1.2x)${ratio > 1.2 ? '  OVER THE BOUND' : ''}`);
} finally {
  await browser.close();
  server.close();
  rmSync(dir, { recursive: true, force: true });
}
