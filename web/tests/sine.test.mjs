// The browser build's inline sine gives the bits of the module's C library
// sine (tests/web/sine_check.cpp runs the arguments inside a test module).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { sineCheckModule } from './support.mjs';

const check = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(sineCheckModule)), {
  wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`exit ${code}`); } },
}).exports;
check._initialize?.();

const parts = [
  'both sides of every bound of the library code',
  'next to multiples of pi/2, where the reduction takes two or three rounds',
  'random arguments of every exponent up to the end of the inline reduction',
  'the range the chain gives',
  'past the medium reduction, through the large one',
  'zeros, subnormals, huge, infinite and NaN arguments',
];

parts.forEach((name, part) => {
  test(`inline sine equals the library sine: ${name}`, () => {
    const differing = check.mellix_sine_check(part);
    assert.ok(check.mellix_sine_checked() > 0);
    assert.equal(differing, 0, `first differing argument ${check.mellix_sine_first()}`);
  });
});
