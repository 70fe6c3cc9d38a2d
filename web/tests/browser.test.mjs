// The page in headless Chromium (Debian's, through playwright-core), served
// from 127.0.0.1: the module on the page thread and in the AudioWorklet under
// OfflineAudioContext gives the native float path's bytes, and a user's path
// through the page (file in, controls, render, download) gives them too.
// CHROMIUM names the browser (default: chromium on PATH); the screenshots go
// to MELLIX_WEB_ARTEFACTS (default: <build>/web-artefacts).
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { startServer } from '../tools/serve.mjs';
import { chromiumArgs, findChromium } from './browser-launch.mjs';
import { byteDifferences, floatWav, nativeRender, readFloatWav, strengths, testSignal, webDir } from './support.mjs';

const artefacts = resolve(process.env.MELLIX_WEB_ARTEFACTS ?? join(webDir, '../web-artefacts'));
const signal = testSignal();
let browser;
let server;
let page;
let url;

const toBase64 = (array) => Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString('base64');
const fromBase64 = (text) => {
  const bytes = Buffer.from(text, 'base64');
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
};

// Calls window.mellix[method] in the page with the signal; the arrays cross
// as base64.
async function renderInPage(method, settings) {
  const out = await page.evaluate(
    async ({ method, left, right, sampleRate, settings }) => {
      const decode = (t) => new Float32Array(Uint8Array.from(atob(t), (c) => c.charCodeAt(0)).buffer);
      const encode = (a) => {
        const bytes = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        let text = '';
        for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
        return btoa(text);
      };
      const result = await window.mellix[method]({ left: decode(left), right: decode(right), sampleRate, ...settings });
      return { left: encode(result.left), right: encode(result.right) };
    },
    { method, left: toBase64(signal.left), right: toBase64(signal.right), sampleRate: signal.sampleRate, settings },
  );
  return { left: fromBase64(out.left), right: fromBase64(out.right) };
}

before(async () => {
  ({ server, url } = await startServer(webDir));
  browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs });
  page = await browser.newPage({ acceptDownloads: true });
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.goto(url);
  await page.evaluate(() => window.mellix.ready);
  mkdirSync(artefacts, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
});

for (const strength of strengths) {
  test(`page thread and AudioWorklet equal the native float path at strength ${strength}`, async () => {
    const expected = nativeRender(signal, { strength });
    const settings = { strength, output: 1, dryWet: 1 };
    assert.deepEqual(byteDifferences(expected, await renderInPage('renderOnPageThread', settings)), { count: 0, first: -1 }, 'page thread');
    assert.deepEqual(byteDifferences(expected, await renderInPage('renderInWorker', settings)), { count: 0, first: -1 }, 'worker');
    assert.deepEqual(byteDifferences(expected, await renderInPage('renderOffline', settings)), { count: 0, first: -1 }, 'worklet');
    // A second offline render starts from a fresh worklet, so it is the same.
    assert.deepEqual(byteDifferences(expected, await renderInPage('renderOffline', settings)), { count: 0, first: -1 }, 'worklet again');
  });
}

test('the page: a float WAV in, the controls, render, download: the native bytes at the input rate', async () => {
  const wav = join(artefacts, 'test-input.wav');
  writeFileSync(wav, floatWav(signal));
  await page.setInputFiles('#file', wav);
  await page.waitForFunction(() => /88200 frames at 44100 Hz/.test(document.getElementById('status').textContent));
  await page.locator('#strength').fill('0.7');
  // Each display is the module's display function's text for the value.
  const shown = (index, value) => page.evaluate(([v, i]) => window.mellix.display(v, i), [value, index]);
  assert.equal(await page.textContent('#strength-display'), await shown(0, 0.7));
  // Keyboard: the Output slider down one step and back, with its display following.
  await page.focus('#output');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.textContent('#output-display'), await shown(1, 0.99));
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('#output-display'), await shown(1, 1));
  await page.waitForSelector('#status[data-state=ready]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#render')]);
  const saved = join(artefacts, 'downloaded.wav');
  await download.saveAs(saved);
  const got = readFloatWav(readFileSync(saved));
  assert.deepEqual(got.format, { tag: 3, channels: 2, rate: 44100, bits: 32 });
  assert.deepEqual(byteDifferences(nativeRender(signal, { strength: 0.7 }), got), { count: 0, first: -1 });
  assert.match(await page.textContent('#privacy'), /stays on your machine/);
  await page.screenshot({ path: join(artefacts, 'page.png'), fullPage: true });
});

test('play, then switch to dry and back: the position goes on', async () => {
  // The position shown, in seconds, once it has passed `after`.
  const positionPast = async (after) => {
    await page.waitForFunction((after) => {
      const [m, s] = document.getElementById('position').textContent.split(':');
      return 60 * Number(m) + Number(s) > after;
    }, after);
    const [m, s] = (await page.textContent('#position')).split(':');
    return 60 * Number(m) + Number(s);
  };
  await page.click('#play');
  const playing = await positionPast(0);
  await page.check('input[name=listen][value=dry]');
  const dry = await positionPast(playing);
  await page.check('input[name=listen][value=processed]');
  await positionPast(dry);
  assert.equal(await page.textContent('#play'), 'Pause');
  await page.click('#play');
  assert.equal(await page.textContent('#play'), 'Play');
});

test('dry passes the input while processing goes on: switching back finds the processor where it would have been', async () => {
  // Dry for the first 300 quanta of 128 frames, processed after.
  const switchFrame = 300 * 128;
  const out = await page.evaluate(
    async ({ left, right, sampleRate, switchFrame }) => {
      const decode = (t) => new Float32Array(Uint8Array.from(atob(t), (c) => c.charCodeAt(0)).buffer);
      const l = decode(left);
      const r = decode(right);
      const context = new OfflineAudioContext({ numberOfChannels: 2, length: l.length, sampleRate });
      await context.audioWorklet.addModule('mellix-worklet.js');
      const wasm = await (await fetch('mellix.wasm')).arrayBuffer();
      const node = new AudioWorkletNode(context, 'mellix', {
        outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'discrete',
        parameterData: { strength: 0.7, output: 1, dryWet: 1, dry: 1 }, processorOptions: { wasm },
      });
      node.parameters.get('dry').setValueAtTime(0, switchFrame / sampleRate);
      const buffer = context.createBuffer(2, l.length, sampleRate);
      buffer.copyToChannel(l, 0);
      buffer.copyToChannel(r, 1);
      const source = new AudioBufferSourceNode(context, { buffer });
      source.connect(node).connect(context.destination);
      source.start();
      const rendered = await context.startRendering();
      const encode = (a) => {
        const bytes = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        let text = '';
        for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
        return btoa(text);
      };
      return { left: encode(rendered.getChannelData(0)), right: encode(rendered.getChannelData(1)) };
    },
    { left: toBase64(signal.left), right: toBase64(signal.right), sampleRate: signal.sampleRate, switchFrame },
  );
  const got = { left: fromBase64(out.left), right: fromBase64(out.right) };
  const part = (s, from, to) => ({ left: s.left.slice(from, to), right: s.right.slice(from, to) });
  const processed = nativeRender(signal, { strength: 0.7 });
  const end = signal.left.length;
  assert.deepEqual(byteDifferences(part(signal, 0, switchFrame), part(got, 0, switchFrame)), { count: 0, first: -1 });
  assert.deepEqual(byteDifferences(part(processed, switchFrame, end), part(got, switchFrame, end)), { count: 0, first: -1 });
});

test('a file longer than the page takes is refused with a message saying so', async () => {
  const message = await page.evaluate(async (wav) => {
    const bytes = Uint8Array.from(atob(wav), (c) => c.charCodeAt(0));
    try {
      await window.mellix.decodeFile(new File([bytes], 'long.wav'), { maxSamples: 1000 });
      return 'accepted';
    } catch (error) {
      return error.message;
    }
  }, floatWav({ left: signal.left.subarray(0, 501), right: signal.right.subarray(0, 501), sampleRate: 44100 }).toString('base64'));
  assert.match(message, /^long\.wav is too long for this page/);
});

test('choosing a preset sets the three controls and their displays', async () => {
  const options = await page.$$eval('#preset option', (list) => list.map((o) => o.value).filter(Boolean));
  assert.equal(options.length, 8);
  await page.selectOption('#preset', 'parallel-soften');
  const shown = await page.evaluate(() => ['strength', 'output', 'dryWet'].map((n) => document.getElementById(`${n}-display`).textContent));
  const values = await page.evaluate(() => window.mellix.loadPreset('parallel-soften'));
  const expected = await page.evaluate((v) => [v.strength, v.output, v.dryWet].map((x, i) => window.mellix.display(x, i)), values);
  assert.deepEqual(shown, expected);
  assert.equal(values.dryWet, 0.5);
});

test('a file the browser cannot decode, or at a rate it cannot open, gets a clear message, and the page goes on', async () => {
  const bad = join(artefacts, 'not-audio.wav');
  writeFileSync(bad, Buffer.from('RIFF\x10\x00\x00\x00WAVEthis is not audio', 'latin1'));
  await page.setInputFiles('#file', bad);
  await page.waitForSelector('#status.error');
  assert.match(await page.textContent('#status'), /not-audio\.wav could not be decoded/);
  assert.equal(await page.evaluate(() => typeof window.mellix.display(0.5)), 'string');
  assert.equal(await page.isDisabled('#render'), true);
  const slow = join(artefacts, 'too-slow.wav');
  writeFileSync(slow, floatWav({ left: signal.left.subarray(0, 100), right: signal.right.subarray(0, 100), sampleRate: 1000 }));
  await page.setInputFiles('#file', slow);
  await page.waitForFunction(() => /too-slow\.wav is at 1000 Hz, a rate this browser cannot open/.test(document.getElementById('status').textContent));
});

test('on a phone-sized screen nothing runs off the side, and the waveform is tall enough to read and tap', async () => {
  const phone = await browser.newPage({ viewport: { width: 360, height: 740 } });
  try {
    await phone.goto(url);
    await phone.evaluate(() => window.mellix.ready);
    const wav = join(artefacts, 'phone-input.wav');
    writeFileSync(wav, floatWav(signal));
    await phone.setInputFiles('#file', wav);
    await phone.waitForSelector('#status[data-state=ready]');
    assert.equal(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
    assert.ok((await phone.$eval('#waveform', (c) => c.clientHeight)) >= 200);
    await phone.screenshot({ path: join(artefacts, 'page-phone.png'), fullPage: true });
  } finally {
    await phone.close();
  }
});
