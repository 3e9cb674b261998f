// The page: the number from the link (#42, #$2A, #-1) or the field, its picture, playing through
// the AudioWorklet player, and WAV files rendered in a worker. Everything it needs is fetched while it
// loads, so it keeps working without a network afterwards.
import { Core, compileCore, FramesPerSecond } from './core.js';
import { startPiece } from './player.js';
import { applyTexts, pageLanguage } from './texts.js';

const CycleFrames = 32768 * 1837;  // one whole cycle of the piece, 22:45; then it starts over
const MaxSeconds = 1365;           // a WAV of up to one cycle

const $ = (id) => document.getElementById(id);
const ui = {
  numberForm: $('number-form'), number: $('number'), error: $('number-error'),
  shownNumber: $('shown-number'), position: $('position'), play: $('play'), stop: $('stop'),
  copyLink: $('copy-link'), playStatus: $('play-status'), wavForm: $('wav-form'), seconds: $('seconds'),
  wav: $('wav'), progress: $('wav-progress'), wavStatus: $('wav-status'), loadStatus: $('load-status'),
  picture: $('picture'),
};

let parser = null;        // a core instance that only reads numbers
let playWorker = null, wavWorker = null, pictureWorker = null;
let workletUrl = null;
let seed = null;          // the number in force, or null when the text is not one
let context = null;       // the AudioContext, made on the first Play
let piece = null;         // what is playing
let rendering = false;    // a WAV is being rendered
const say = applyTexts(document, pageLanguage(navigator));  // what the page says, in the reader's language

function formatTime(frames) {
  const seconds = Math.floor(frames / FramesPerSecond);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The link's text for a number as typed: readable where it can be (#-1, #$2A).
function fragmentFor(text) {
  return /^[0-9A-Za-z$+-]*$/.test(text) ? text : encodeURIComponent(text);
}

function textFromLink() {
  const fragment = location.hash.slice(1);
  if (fragment === '') return '0';  // what the program's dialog offers
  try {
    return decodeURIComponent(fragment);
  } catch {
    return fragment;
  }
}

function showNumber(text) {
  stopPlaying();
  ui.number.value = text;
  const result = parser.parseNumber(text);
  seed = result.error === undefined ? result.value : null;
  ui.error.hidden = seed !== null;
  ui.error.textContent = result.error ?? '';
  ui.number.setAttribute('aria-invalid', String(seed === null));
  ui.shownNumber.textContent = seed === null ? '—' : String(seed);
  ui.position.textContent = formatTime(0);
  ui.playStatus.textContent = '';
  if (!rendering) {  // the last file was another number's
    ui.progress.hidden = true;
    ui.wavStatus.textContent = '';
    delete ui.wavStatus.dataset.speed;
  }
  showPicture();
  updateButtons();
}

// The picture of the number in force, drawn by a worker; the canvas is empty meanwhile, and says
// which number it shows once drawn (data-seed).
function showPicture() {
  const canvas = ui.picture;
  canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
  delete canvas.dataset.seed;
  canvas.setAttribute('aria-label', seed === null ? say.noPicture : say.pictureOf(seed));
  if (seed !== null) pictureWorker.postMessage({ type: 'picture', seed, size: canvas.width });
}

function pictureDrawn({ data }) {
  if (data.seed !== seed) return;  // another number was shown meanwhile
  const canvas = ui.picture;
  canvas.getContext('2d').putImageData(new ImageData(data.pixels, data.size, data.size), 0, 0);
  canvas.dataset.seed = String(data.seed);
}

function updateButtons() {
  ui.play.disabled = seed === null || piece !== null;
  ui.stop.disabled = piece === null;
  ui.copyLink.disabled = seed === null;
  ui.wav.disabled = seed === null || rendering;
}

async function play() {
  if (seed === null || piece !== null) return;
  context ??= new AudioContext({ sampleRate: FramesPerSecond, latencyHint: 'playback' });
  const pending = {};  // holds the place while the worklet starts; a Stop meanwhile drops it
  piece = pending;
  updateButtons();
  await context.resume();
  const started = await startPiece(context, playWorker, workletUrl, seed, {
    onStatus: (status) => {
      if (status.type !== 'played') return;
      ui.position.textContent = formatTime(status.played % CycleFrames);
      ui.playStatus.dataset.underruns = status.underruns;
      ui.playStatus.dataset.played = status.played;
      ui.playStatus.textContent = status.underruns === 0 ? say.playing : say.playingWithUnderruns(status.underruns);
    },
  });
  if (piece !== pending) {
    started.stop();
    return;
  }
  piece = started;
  ui.playStatus.textContent = say.playing;
  updateButtons();
  ui.stop.focus();
}

function stopPlaying() {
  if (piece === null) return;
  piece.stop?.();
  piece = null;
  ui.position.textContent = formatTime(0);
  ui.playStatus.textContent = say.stopped;
  updateButtons();
}

async function copyLink() {
  const link = `${location.origin}${location.pathname}#${seed}`;
  try {
    await navigator.clipboard.writeText(link);
    ui.playStatus.textContent = say.linkCopied(link);
  } catch {
    ui.playStatus.textContent = say.link(link);  // the browser does not let the page copy
  }
}

function downloadWav(event) {
  event.preventDefault();
  const seconds = Number(ui.seconds.value);
  if (!(seconds >= 1 && seconds <= MaxSeconds)) {
    ui.wavStatus.textContent = say.lengthRange(MaxSeconds);
    return;
  }
  if (seed === null || rendering) return;
  rendering = true;
  updateButtons();
  const frames = Math.round(seconds * FramesPerSecond);
  const name = `veltikan-${seed}-${seconds}s.wav`;
  ui.progress.hidden = false;
  ui.progress.value = 0;
  ui.wavStatus.textContent = say.rendering;
  delete ui.wavStatus.dataset.speed;
  wavWorker.onmessage = ({ data }) => {
    if (data.type === 'wav-progress') {
      ui.progress.value = data.done / data.frames;
      return;
    }
    ui.progress.value = 1;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([data.file], { type: 'audio/wav' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    ui.wavStatus.dataset.speed = data.speed.toFixed(2);
    ui.wavStatus.textContent = say.rendered(name, seconds, data.seconds.toFixed(1), data.speed.toFixed(1));
    rendering = false;
    updateButtons();
  };
  wavWorker.postMessage({ type: 'wav', seed, frames });
}

function openTyped(event) {
  event.preventDefault();
  const fragment = '#' + fragmentFor(ui.number.value);
  if (location.hash === fragment) showNumber(textFromLink());
  else location.hash = fragment;  // the hashchange shows it
}

async function load() {
  try {
    const module = await compileCore('veltikan-core.wasm');
    parser = new Core(module);
    workletUrl = URL.createObjectURL(await (await fetch('player-worklet.js')).blob());
    playWorker = new Worker('render-worker.js', { type: 'module' });
    wavWorker = new Worker('render-worker.js', { type: 'module' });
    pictureWorker = new Worker('render-worker.js', { type: 'module' });
    pictureWorker.onmessage = pictureDrawn;
    for (const worker of [playWorker, wavWorker, pictureWorker]) worker.postMessage({ type: 'init', module });
  } catch (error) {
    ui.loadStatus.textContent = say.loadFailed(error.message);
    return;
  }
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('offline.js').catch(() => {});  // without it: online only after a reload
  }
  ui.numberForm.addEventListener('submit', openTyped);
  ui.play.addEventListener('click', play);
  ui.stop.addEventListener('click', stopPlaying);
  ui.copyLink.addEventListener('click', copyLink);
  ui.wavForm.addEventListener('submit', downloadWav);
  window.addEventListener('hashchange', () => showNumber(textFromLink()));
  showNumber(textFromLink());
  ui.loadStatus.textContent = say.ready;
  document.body.dataset.ready = 'true';
}

load();
