// The page as a user drives it, in headless Chromium (as browser.test.mjs):
// racing file choices, preset changes and render clicks always end idle with
// the result of the last choice; a failed file leaves no result of the one
// before; the waveform's level-change lane and seeking by a click.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { startServer } from '../tools/serve.mjs';
import { chromiumArgs, findChromium } from './browser-launch.mjs';
import { byteDifferences, floatWav, nativeRender, readFloatWav, testSignal, webDir } from './support.mjs';

const names = ['strength', 'output', 'dryWet'];
// Files of a few lengths and rates, the same material as the other tests.
const files = [
  { name: 'first.wav', signal: testSignal(88200, 44100) },
  { name: 'second.wav', signal: testSignal(96000, 48000) },
  { name: 'third take.wav', signal: testSignal(132300, 44100) },
  { name: 'short.wav', signal: testSignal(22050, 44100) },
];
const notAudio = { name: 'not-audio.wav', bytes: Buffer.from('RIFF\x10\x00\x00\x00WAVEthis is not audio', 'latin1') };

let browser;
let server;
let page;
let dir;
let presetValues; // slug -> {strength, output, dryWet}

const pathOf = (name) => join(dir, name);

// The page's state, from what it shows.
const pageState = () =>
  page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const link = $('download');
    const canvas = $('waveform');
    return {
      state: $('status').dataset.state,
      status: $('status').textContent,
      link: { hidden: link.hidden, href: link.getAttribute('href'), download: link.download, file: link.dataset.file, settings: link.dataset.settings },
      canvas: { file: canvas.dataset.file, settings: canvas.dataset.settings, gainColumns: Number(canvas.dataset.gainColumns) },
      displays: ['strength', 'output', 'dryWet'].map((n) => $(`${n}-display`).textContent),
      renderDisabled: $('render').disabled,
      playDisabled: $('play').disabled,
    };
  });

// Waits for the page to leave "reading" and "processing"; a page that hangs
// fails here.
async function idle(what) {
  try {
    await page.waitForFunction(() => !['reading', 'processing'].includes(document.getElementById('status').dataset.state), null, { timeout: 20000 });
  } catch {
    assert.fail(`the page did not come back from ${JSON.stringify((await pageState()).status)} after ${what}`);
  }
}

const keyOf = (settings) => names.map((n) => settings[n]).join('/');

// The pixels of the gain lane's colour on the waveform canvas.
const gainPixels = () =>
  page.evaluate(() => {
    const canvas = document.getElementById('waveform');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] === 0xd2 && data[i + 1] === 0x69 && data[i + 2] === 0x1e) ++count;
    return count;
  });

// Any pixel but the background on the canvas.
const inkedPixels = () =>
  page.evaluate(() => {
    const canvas = document.getElementById('waveform');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] !== 255 || data[i + 1] !== 255 || data[i + 2] !== 255) ++count;
    return count;
  });

async function downloadBytes() {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const saved = join(dir, `downloaded-${Date.now()}.wav`);
  await download.saveAs(saved);
  return readFloatWav(readFileSync(saved));
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'mellix-page-'));
  for (const { name, signal } of files) writeFileSync(pathOf(name), floatWav(signal));
  writeFileSync(pathOf(notAudio.name), notAudio.bytes);
  ({ server } = await startServer(webDir));
  browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs });
  page = await browser.newPage({ acceptDownloads: true });
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(() => window.mellix.ready);
  presetValues = await page.evaluate(() => Object.fromEntries(window.mellix.presets().map((p) => [p.slug, window.mellix.loadPreset(p.slug)])));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A seeded generator, so that a failing run can be replayed.
function generator(seed) {
  let state = seed >>> 0 || 1;
  return (n) => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) % n;
  };
}

describe('racing choices always end idle with the result of the last ones', () => {
  test('files, presets, values and render clicks in quick and random order, 60 runs', async () => {
    const random = generator(0x6d656c6c);
    const slugs = Object.keys(presetValues);
    const waits = [0, 0, 5, 20, 60, 150, 250];
    // The values the page should end with, from what it starts with.
    const expected = await page.evaluate(() => Object.fromEntries(['strength', 'output', 'dryWet'].map((n) => [n, Math.fround(document.getElementById(n).valueAsNumber)])));
    let file = null; // the last chosen: a files[] entry or notAudio
    const act = {
      file: async (f) => {
        file = f;
        await page.setInputFiles('#file', pathOf(f.name));
      },
      preset: async (slug) => {
        Object.assign(expected, presetValues[slug]);
        await page.selectOption('#preset', slug);
      },
      value: async (name, hundredths) => {
        expected[name] = Math.fround(hundredths / 100);
        await page.locator(`#${name}`).fill(String(hundredths / 100));
      },
      // A click even while the button is disabled (it then does nothing).
      render: () => page.$eval('#render', (button) => button.click()),
    };
    for (let run = 0; run < 60; ++run) {
      const steps = [];
      if (run % 3 === 0) {
        // The sequence that used to hang: a file, a preset, Render within a
        // quarter second, another file.
        steps.push(['file', files[random(files.length)]], ['preset', slugs[random(slugs.length)]], ['render'], ['file', files[random(files.length)]]);
      } else {
        steps.push(['file', files[random(files.length)]]);
        for (let n = 2 + random(6); n > 0; --n) {
          const pick = random(20);
          if (pick < 6) steps.push(['file', random(12) === 0 ? notAudio : files[random(files.length)]]);
          else if (pick < 11) steps.push(['preset', slugs[random(slugs.length)]]);
          else if (pick < 14) steps.push(['value', names[random(3)], random(101)]);
          else steps.push(['render']);
        }
      }
      const trace = [];
      for (const [kind, ...args] of steps) {
        trace.push([kind, ...args.map((a) => a.name ?? a)].join(' '));
        await act[kind](...args);
        const wait = waits[random(waits.length)];
        if (wait) await page.waitForTimeout(wait);
        trace.push(`wait ${wait}`);
      }
      const what = `run ${run}: ${trace.join(', ')}`;
      await idle(what);
      const got = await pageState();
      if (file === notAudio) {
        assert.equal(got.state, 'error', what);
        assert.match(got.status, /not-audio\.wav could not be decoded/, what);
        assert.equal(got.link.hidden, true, what);
        assert.equal(got.link.href, null, what);
        assert.equal(got.canvas.file, '', what);
        assert.equal(got.renderDisabled, true, what);
        continue;
      }
      const key = keyOf(expected);
      assert.equal(got.state, 'ready', what);
      assert.equal(got.status.startsWith(`${file.name}:`), true, `${what}: ${got.status}`);
      const displays = await page.evaluate((values) => values.map((v, i) => window.mellix.display(v, i)), names.map((n) => expected[n]));
      assert.deepEqual(got.displays, displays, what);
      assert.deepEqual(got.canvas, { file: file.name, settings: key, gainColumns: got.canvas.gainColumns }, what);
      assert.ok(got.canvas.gainColumns > 0, what);
      assert.equal(got.link.hidden, false, what);
      assert.equal(got.link.download, `${file.name.replace(/\.wav$/, '')}-mellix.wav`, what);
      assert.deepEqual([got.link.file, got.link.settings], [file.name, key], what);
      assert.equal(got.renderDisabled || got.playDisabled, false, what);
      if (run % 10 === 9) {
        // The link's file is this file rendered with these settings.
        const wav = await downloadBytes();
        assert.equal(wav.format.rate, file.signal.sampleRate, what);
        assert.deepEqual(byteDifferences(nativeRender(file.signal, expected), wav), { count: 0, first: -1 }, what);
      }
    }
  });
});

describe('a file that fails leaves nothing of the one before', () => {
  const good = files[0];
  const loadGood = async () => {
    await page.setInputFiles('#file', pathOf(good.name));
    await idle(good.name);
    const got = await pageState();
    assert.equal(got.state, 'ready');
    assert.equal(got.link.hidden, false);
    assert.ok((await gainPixels()) > 0);
  };
  const assertCleared = async (message) => {
    await idle('a failed file');
    const got = await pageState();
    assert.equal(got.state, 'error');
    assert.match(got.status, message);
    assert.equal(got.link.hidden, true, 'the download link is hidden');
    assert.equal(got.link.href, null, 'the download link holds no file');
    assert.deepEqual(got.canvas, { file: '', settings: '', gainColumns: 0 });
    assert.equal(await inkedPixels(), 0, 'the waveform is blank');
    assert.equal(got.renderDisabled && got.playDisabled, true);
  };

  test('not audio', async () => {
    await loadGood();
    await page.setInputFiles('#file', pathOf(notAudio.name));
    await assertCleared(/^not-audio\.wav could not be decoded as audio by this browser/);
  });

  test('too long for the page', async () => {
    await loadGood();
    await page.evaluate(() => (window.mellix.maxSamples = 1000));
    try {
      await page.setInputFiles('#file', pathOf(files[1].name));
      await assertCleared(/^second\.wav is too long for this page/);
    } finally {
      await page.evaluate(() => (window.mellix.maxSamples = 2 ** 28));
    }
  });

  test('unreadable', async () => {
    await loadGood();
    await page.evaluate(() => {
      const input = document.getElementById('file');
      const gone = { name: 'gone.wav', arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotReadableError')) };
      Object.defineProperty(input, 'files', { value: [gone], configurable: true });
      input.dispatchEvent(new Event('change'));
      delete input.files;
    });
    await assertCleared(/^gone\.wav could not be read\./);
  });

  test('and the page goes on with the next file, the same one too', async () => {
    await page.setInputFiles('#file', pathOf(notAudio.name));
    await assertCleared(/not-audio\.wav could not be decoded/);
    // The second choice of that same file is read again.
    await page.evaluate(() => {
      const status = document.getElementById('status');
      window.seenStates = [];
      new MutationObserver(() => window.seenStates.push(status.dataset.state)).observe(status, { attributeFilter: ['data-state'] });
    });
    await page.setInputFiles('#file', pathOf(notAudio.name));
    await assertCleared(/not-audio\.wav could not be decoded/);
    const seen = await page.evaluate(() => window.seenStates);
    assert.deepEqual([seen.includes('reading'), seen.at(-1)], [true, 'error'], String(seen));
    await loadGood();
    assert.equal((await pageState()).canvas.file, good.name);
  });
});

describe('the waveform', () => {
  const setValues = async (values) => {
    for (const [name, value] of Object.entries(values)) await page.locator(`#${name}`).fill(String(value));
    await idle('new values');
  };

  test('the level-change lane shows output over input in dB', async () => {
    await page.setInputFiles('#file', pathOf(files[0].name));
    await idle('a file');
    // With Mellix at 0 the path passes the level as it is, so the Output
    // control alone sets the change: 0.5 is -6.02 dB.
    await setValues({ strength: 0, output: 0.5, dryWet: 1 });
    const canvas = () => page.$eval('#waveform', (c) => ({ ...c.dataset }));
    let got = await canvas();
    assert.ok(Math.abs(Number(got.gainMedian) + 6.02) < 0.05, `median ${got.gainMedian} dB`);
    assert.ok(Number(got.gainColumns) > 0);
    assert.ok((await gainPixels()) >= Number(got.gainColumns), 'each column with a change is drawn');
    await setValues({ output: 1 });
    got = await canvas();
    assert.ok(Math.abs(Number(got.gainMedian)) < 0.05, `median ${got.gainMedian} dB`);
  });

  test('a click sets the playback position, stopped or playing', async () => {
    await page.setInputFiles('#file', pathOf(files[2].name));
    await idle('a file');
    const duration = files[2].signal.left.length / files[2].signal.sampleRate;
    const box = await page.locator('#waveform').boundingBox();
    const clickAt = (fraction) => page.locator('#waveform').click({ position: { x: fraction * box.width, y: box.height / 2 } });
    const position = async () => Number(await page.$eval('#waveform', (c) => c.dataset.position));
    await clickAt(0.3);
    const pixel = duration / box.width;
    assert.ok(Math.abs((await position()) - 0.3 * duration) <= 2 * pixel, `at ${await position()}`);
    assert.equal(await page.textContent('#position'), `0:0${(await position()).toFixed(1)}`);
    await page.click('#play');
    await page.waitForFunction(() => document.getElementById('play').textContent === 'Pause');
    await clickAt(0.75);
    const playing = await position();
    assert.ok(playing >= 0.75 * duration - 2 * pixel && playing <= duration, `at ${playing}`);
    assert.equal(await page.textContent('#play'), 'Pause', 'a click while playing goes on playing');
    await page.click('#play');
    assert.equal(await page.textContent('#play'), 'Play');
    // The keyboard too: Home goes back to the start.
    await page.focus('#waveform');
    await page.keyboard.press('Home');
    assert.equal(await position(), 0);
  });
});
