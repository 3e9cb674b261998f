// Renders in the background with its own instance of the core (a new one for every piece): the
// stream that feeds the player's AudioWorklet, a whole WAV file with progress, or the piece's
// picture (tens of milliseconds of work, which the page does not wait for).
import { Core, FramesPerSecond } from './core.js';
import { wavHeader } from './wav.js';

let module = null;   // the compiled core, sent by the page
let feed = null;     // the piece being played: { core, port, sent, consumed, ahead }

onmessage = ({ data }) => {
  switch (data.type) {
    case 'init': module = data.module; break;
    case 'play': play(data); break;
    case 'stop': stop(); break;
    case 'wav': renderWav(data); break;
    case 'picture': drawPicture(data); break;
  }
};

function drawPicture({ seed, size }) {
  const pixels = new Core(module).picture(seed, size);
  postMessage({ type: 'picture', seed, size, pixels }, [pixels.buffer]);
}

// --- playing: chunks of the stream to the worklet, kept a little ahead of what it has played ---

const ChunkBuffers = 8;  // 8 x 1024 frames (186 ms) per message

function play({ seed, port, aheadFrames }) {
  stop();
  const core = new Core(module);
  core.open(seed);
  feed = { core, port, sent: 0, consumed: 0, ahead: aheadFrames, scheduled: false };
  const current = feed;
  port.onmessage = ({ data }) => {
    current.consumed = data.consumed;
    schedule(current);
  };
  schedule(current);
}

function stop() {
  if (!feed) return;
  feed.port.close();
  feed = null;
}

// One chunk per task, so that a stop or a WAV request in between is seen at once.
function schedule(current) {
  if (current.scheduled || current !== feed || current.sent - current.consumed >= current.ahead) return;
  current.scheduled = true;
  setTimeout(() => {
    current.scheduled = false;
    if (current !== feed) return;
    const { core } = current;
    const chunk = new Int16Array(2 * core.bufferFrames * ChunkBuffers);
    for (let b = 0; b < ChunkBuffers; b++) chunk.set(core.render(), 2 * core.bufferFrames * b);
    current.port.postMessage(chunk, [chunk.buffer]);
    current.sent += core.bufferFrames * ChunkBuffers;
    schedule(current);
  }, 0);
}

// --- a WAV file of the first Frames frames, the bytes `veltikan --render` writes ---

function renderWav({ seed, frames }) {
  const start = performance.now();
  const core = new Core(module);
  core.open(seed);
  const header = wavHeader(frames, core.wavTags(frames));
  const file = new Uint8Array(header.length + 4 * frames);
  file.set(header);
  const samples = new Int16Array(file.buffer, header.length);  // little-endian, as WAV wants
  let lastReport = start;
  for (let done = 0; done < frames; done += core.bufferFrames) {
    const take = Math.min(core.bufferFrames, frames - done);
    samples.set(core.render().subarray(0, 2 * take), 2 * done);
    const now = performance.now();
    if (now - lastReport > 100) {
      postMessage({ type: 'wav-progress', done: done + take, frames });
      lastReport = now;
    }
  }
  const seconds = (performance.now() - start) / 1000;
  postMessage({ type: 'wav-done', file: file.buffer, seconds, speed: frames / FramesPerSecond / seconds },
              [file.buffer]);
}
