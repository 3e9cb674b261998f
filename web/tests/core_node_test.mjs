// The WebAssembly core under Node, through the page's own loader (core.js): the first ten
// seconds of seeds 0 and 1 against the independent reference checksums and of six more numbers
// against the native program, the voices' instruction set, the number rules and message against
// the native program's, and the pictures of pieces against the pixels pinned for the native and
// ARM64 builds. Prints the render speed.
// Usage: node core_node_test.mjs CORE_WASM NATIVE_VELTIKAN CHECKSUMS_MD PICTURES_MD
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { Core, compileCore, FramesPerSecond } from '../page/core.js';

const [wasmPath, native, checksumsPath, picturesPath] = process.argv.slice(2);
const module = await compileCore(readFileSync(wasmPath));
let failures = 0;
function fail(message) {
  console.error('FAIL: ' + message);
  failures++;
}

// Raw stream of the first Frames frames and how long the render took.
function renderStream(seed, frames) {
  const core = new Core(module);
  const hash = createHash('sha256');
  const start = performance.now();
  core.open(seed);
  for (let done = 0; done < frames; done += core.bufferFrames) {
    const samples = core.render();
    const take = Math.min(core.bufferFrames, frames - done);
    hash.update(new Uint8Array(samples.buffer, samples.byteOffset, take * 4));
  }
  return { sha256: hash.digest('hex'), seconds: (performance.now() - start) / 1000 };
}

// Seeds 0 and 1: the checksums of an independent implementation.
const checksums = readFileSync(checksumsPath, 'utf8');
for (const seed of [0, 1]) {
  const row = checksums.match(new RegExp(`^\\| ${seed} \\| 441000 .*\`([0-9a-f]{64})\``, 'm'));
  if (!row) {
    fail(`no reference checksum for seed ${seed}`);
    continue;
  }
  const { sha256, seconds } = renderStream(seed, 10 * FramesPerSecond);
  if (sha256 !== row[1]) fail(`seed ${seed}: ${sha256}, reference ${row[1]}`);
  console.log(`seed ${seed}: ${sha256}, 10 s rendered in ${seconds.toFixed(2)} s: ${(10 / seconds).toFixed(1)}x real time`);
}

// More numbers against the native program's own stream (its lane set is the widest this CPU
// has, the wasm core's is WebAssembly SIMD): the first ten seconds, byte for byte.
for (const seed of [42, -1, 2147483647, -2147483648, 16, 987654321]) {
  const { sha256 } = renderStream(seed, 10 * FramesPerSecond);
  const nativeRun = spawnSync(native, ['--seed', String(seed), '--render', '-', '--seconds', '10'],
                              { maxBuffer: 1 << 30 });
  const nativeSha256 = createHash('sha256').update(nativeRun.stdout).digest('hex');
  if (nativeRun.status !== 0 || sha256 !== nativeSha256) fail(`seed ${seed}: ${sha256}, native ${nativeSha256}`);
}
console.log('6 more numbers: the same ten seconds as the native program');

// The voices render with WebAssembly SIMD (a core that fell back to the scalar renderer would
// give the same bytes, four to six times slower).
{
  const core = new Core(module);
  core.open(0);
  if (core.laneSet() !== 'wasm_simd128') fail(`the core renders with '${core.laneSet()}', not wasm_simd128`);
}

// One piece per instance.
{
  const core = new Core(module);
  core.open(5);
  try {
    core.open(6);
    fail('a second piece was opened in the same instance');
  } catch (e) {
    if (!/already holds a piece/.test(e.message)) fail(`second open: ${e.message}`);
  }
}

// The number rules: the value where the rules give one, and for every text the native program's
// own verdict and message (it exits with 2 and prints "veltikan: <message>" for a bad number).
const numbers = [
  ['42', 42], ['$2A', 42], ['x2a', 42], ['0X2A', 42], ['-1', -1], ['  +7', 7], ['0042', 42],
  ['2147483647', 2147483647], ['-2147483648', -2147483648], ['$FFFFFFFF', -1], ['-$FFFFFFFF', 1],
  ['', null], ['7 ', null], ['\t7', null], ['2147483648', null], ['$100000000', null], ['12a', null],
  ['--1', null], ['$', null], ['0x', null], ['сорок два', null], ['4 2', null],
];
const parser = new Core(module);
for (const [text, expected] of numbers) {
  const result = parser.parseNumber(text);
  const shown = JSON.stringify(text);
  if (expected !== null && result.value !== expected) fail(`${shown}: ${JSON.stringify(result)}, expected ${expected}`);
  const run = spawnSync(native, ['--seed', text, '--render', '-', '--seconds', '0.001', '--threads', '1'],
                        { encoding: 'buffer' });
  const nativeError = run.status === 2 ? run.stderr.toString('utf8').replace(/^veltikan: /, '').trimEnd() : null;
  if (run.status !== 0 && run.status !== 2) fail(`${shown}: the native program exited with ${run.status}`);
  if ((result.error ?? null) !== nativeError) {
    fail(`${shown}: wasm ${JSON.stringify(result)}, native ${JSON.stringify(nativeError)}`);
  }
}
console.log(`${numbers.length} number texts read as the native program reads them`);

// The pictures: every (seed, size) pinned in PICTURES.md, each from a fresh instance, to the same
// SHA-256 as the native build's pixels; the picture of a piece that has played a while is the
// same; a size out of range or another number's picture in the same instance is refused.
const pinned = [...readFileSync(picturesPath, 'utf8').matchAll(/^\| (-?\d+) \| (\d+) \| `([0-9a-f]{64})` \|$/gm)];
if (pinned.length < 10) fail(`PICTURES.md pins ${pinned.length} pictures, expected 10`);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
for (const [, seed, size, expected] of pinned) {
  const started = performance.now();
  const pixels = new Core(module).picture(Number(seed), Number(size));
  const took = performance.now() - started;
  if (sha256(pixels) !== expected) fail(`picture of ${seed} at ${size}: ${sha256(pixels)}, native ${expected}`);
  if (Number(size) === 512 && Number(seed) === 42) console.log(`picture of 42 composed and drawn in ${took.toFixed(0)} ms`);
}
console.log(`${pinned.length} pictures: the native build's pixels`);
{
  const [, seed, size, expected] = pinned.find(([, , size]) => size === '64');
  const core = new Core(module);
  core.open(Number(seed));
  for (let i = 0; i < 50; i++) core.render();
  const pixels = core.picture(Number(seed), Number(size));
  if (sha256(pixels) !== expected) fail(`picture of ${seed} after playing: ${sha256(pixels)}, expected ${expected}`);
  for (const [otherSeed, otherSize] of [[Number(seed) + 1, 64], [Number(seed), 15], [Number(seed), 2049]]) {
    try {
      core.picture(otherSeed, otherSize);
      fail(`a picture of ${otherSeed} at ${otherSize} from a core holding ${seed}`);
    } catch (e) {
      if (!/no picture/.test(e.message)) fail(`picture of ${otherSeed} at ${otherSize}: ${e.message}`);
    }
  }
}

if (failures > 0) process.exit(1);
