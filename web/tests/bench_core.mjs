// Times the WebAssembly core under Node: Seconds of seed 0's piece in 1024-frame calls, Runs
// times, and prints each run's multiple of real time (the piece's seconds per second).
// Usage: node bench_core.mjs CORE_WASM [SECONDS] [RUNS]
import { readFileSync } from 'node:fs';
import { Core, compileCore, FramesPerSecond } from '../page/core.js';

const [wasmPath, seconds = '60', runs = '3'] = process.argv.slice(2);
const module = await compileCore(readFileSync(wasmPath));
const frames = Number(seconds) * FramesPerSecond;
for (let run = 1; run <= Number(runs); run++) {
  const core = new Core(module);
  const start = performance.now();
  core.open(0);
  for (let done = 0; done < frames; done += core.bufferFrames) core.render();
  const elapsed = (performance.now() - start) / 1000;
  console.log(`run ${run}: ${seconds} s of the piece in ${elapsed.toFixed(2)} s, ${(Number(seconds) / elapsed).toFixed(1)}x real time`);
}
