// The web player in Debian's headless Chromium, served from 127.0.0.1: its WAV downloads are the
// native program's files, byte for byte, for several numbers; what its AudioWorklet puts out,
// captured through an OfflineAudioContext, is the native stream; a bad number in the link shows
// the program's message and plays nothing; it plays in real time without underruns, driven by
// the keyboard; it keeps working once the server is gone; its canvas shows the piece's picture
// with the pixels pinned in PICTURES_MD. Screenshots go to ARTIFACTS.
// Usage: node page_test.mjs SITE_DIR NATIVE_VELTIKAN ARTIFACTS PICTURES_MD
// Environment: VELTIKAN_WEB_TEST_PACKAGES (the folder `npm ci` filled), VELTIKAN_CHROMIUM.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';

const [site, native, artifacts, pictures] = process.argv.slice(2);
const require = createRequire(join(process.env.VELTIKAN_WEB_TEST_PACKAGES, 'package.json'));
const puppeteer = require('puppeteer-core');

const Rate = 44100;
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
let failures = 0;
function check(ok, message) {
  if (!ok) {
    console.error('FAIL: ' + message);
    failures++;
  }
  return ok;
}

function nativeStream(text, seconds) {
  return execFileSync(native, ['--seed', text, '--render', '-', '--seconds', String(seconds), '--threads', '1'],
                      { maxBuffer: 1 << 30 });
}
function nativeWav(text, seconds, work) {
  const path = join(work, 'native.wav');
  execFileSync(native, ['--seed', text, '--render', path, '--seconds', String(seconds), '--threads', '1'],
               { stdio: 'ignore' });
  return readFileSync(path);
}

async function waitFor(condition, what, ms = 60000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) if (await condition()) return true;
  return check(false, `timed out waiting for ${what}`);
}

const work = mkdtempSync(join(tmpdir(), 'veltikan-web-'));
const downloads = join(work, 'downloads');
mkdirSync(downloads);
mkdirSync(artifacts, { recursive: true });
const { server, url } = await serve(site);
const browser = await puppeteer.launch({
  executablePath: process.env.VELTIKAN_CHROMIUM,
  headless: true,
  // As root Chromium needs --no-sandbox; a minimal root may have no /dev/shm.
  args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required', '--window-size=900,1000'],
});

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 1000 });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => message.type() === 'error' && console.error('page console:', message.text()));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  const open = async (fragment) => {
    await page.goto(`${url}#${fragment}`);
    await page.waitForSelector('body[data-ready]');
  };
  const text = (selector) => page.$eval(selector, (e) => e.textContent);

  // Downloads a WAV of Seconds through the page's own form, as a user does; done when the file
  // has the size of the native program's (Size).
  const downloadWav = async (seconds, size) => {
    await page.$eval('#seconds', (e) => { e.value = ''; });
    await page.type('#seconds', String(seconds));
    await page.click('#wav');
    await page.waitForSelector('#wav-status[data-speed]', { timeout: 120000 });
    const name = (await text('#wav-status')).split(':')[0];
    const path = join(downloads, name);
    await waitFor(() => existsSync(path) && statSync(path).size === size, `the download ${name}`);
    const file = readFileSync(path);
    rmSync(path);
    return { file, speed: Number(await page.$eval('#wav-status', (e) => e.dataset.speed)) };
  };

  // 1. The page's render of the first ten seconds, downloaded as WAV: the native program's file,
  //    and its samples the native raw stream.
  const speeds = [];
  for (const [fragment, value] of [['0', 0], ['1', 1], ['42', 42], ['-1', -1], ['2147483647', 2147483647], ['$10', 16]]) {
    await open(fragment);
    check(await text('#shown-number') === String(value), `#${fragment} shows ${await text('#shown-number')}`);
    const native = nativeWav(fragment, 10, work);
    const { file, speed } = await downloadWav(10, native.length);
    speeds.push(speed);
    const stream = nativeStream(fragment, 10);
    const pageHash = sha256(file.subarray(file.length - stream.length));  // the samples end the file
    const nativeHash = sha256(stream);
    check(pageHash === nativeHash, `#${fragment}: the page's samples ${pageHash}, native ${nativeHash}`);
    // Header and tags too: the title, the artist and the command that makes the same file.
    check(file.equals(native), `#${fragment}: the WAV differs from the native program's`);
    console.log(`#${fragment}: first 10 s ${pageHash}, rendered at ${speed}x real time`);
  }
  console.log(`render speed in Chromium: ${Math.min(...speeds)}x to ${Math.max(...speeds)}x real time`);

  // 2. The AudioWorklet's output, captured by an OfflineAudioContext and turned back into 16-bit
  //    samples, is the native stream.
  const captureSeconds = 3;
  const capture = await page.evaluate(async (seconds) => {
    const { startPiece } = await import('./player.js');
    const { compileCore } = await import('./core.js');
    const worker = new Worker('render-worker.js', { type: 'module' });
    worker.postMessage({ type: 'init', module: await compileCore('veltikan-core.wasm') });
    const frames = seconds * 44100;
    const context = new OfflineAudioContext(2, frames, 44100);
    let fed;
    const allFed = new Promise((done) => { fed = done; });
    // The offline context runs faster than the worker renders, so the worker first sends it all.
    await startPiece(context, worker, 'player-worklet.js', 42, {
      aheadFrames: frames,
      onStatus: (status) => status.type === 'buffered' && status.frames >= frames && fed(),
    });
    await allFed;
    const rendered = await context.startRendering();
    const left = rendered.getChannelData(0), right = rendered.getChannelData(1);
    const samples = new Int16Array(2 * frames);
    let inexact = 0;
    for (let i = 0; i < frames; i++) {
      const l = left[i] * 32768, r = right[i] * 32768;
      if (!Number.isInteger(l) || !Number.isInteger(r)) inexact++;
      samples[2 * i] = l;
      samples[2 * i + 1] = r;
    }
    worker.terminate();
    const digest = await crypto.subtle.digest('SHA-256', samples);
    return { inexact, sha256: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('') };
  }, captureSeconds);
  check(capture.inexact === 0, `${capture.inexact} worklet samples are not a 16-bit sample / 32768`);
  const nativeCapture = sha256(nativeStream('42', captureSeconds));
  check(capture.sha256 === nativeCapture, `worklet output ${capture.sha256}, native ${nativeCapture}`);
  console.log(`AudioWorklet output, first ${captureSeconds} s of #42: ${capture.sha256}`);

  // 3. Bad numbers, from the link and from the field: the program's message, and nothing plays.
  for (const fragment of ['12a', '2147483648', '%D1%81%D0%BE%D1%80%D0%BE%D0%BA', '7%20']) {
    await open(fragment);
    const typed = decodeURIComponent(fragment);
    check(await text('#number-error') === `'${typed}' is not a valid integer value.`,
          `#${fragment}: message "${await text('#number-error')}"`);
    check(await page.$eval('#number-error', (e) => !e.hidden), `#${fragment}: the message is hidden`);
    const disabled = await page.$$eval('#play, #wav, #copy-link', (es) => es.map((e) => e.disabled));
    check(disabled.every(Boolean), `#${fragment}: Play, WAV and copy are enabled: ${disabled}`);
    await page.$eval('#play', (e) => e.click());
    await sleep(300);
    check(await text('#play-status') === '' && await text('#position') === '0:00', `#${fragment}: something plays`);
  }
  await page.screenshot({ path: join(artifacts, 'web-player-bad-number.png') });
  await page.$eval('#number', (e) => { e.value = ''; });
  await page.type('#number', '$7FFFFFFF');
  await page.keyboard.press('Enter');
  await waitFor(async () => (await text('#shown-number')) === '2147483647', 'the typed number');
  check(page.url().endsWith('#$7FFFFFFF'), `the typed number's link is ${page.url()}`);
  // Its picture on the canvas: the pixels the native program draws (their SHA-256 is pinned for
  // the native build, ARM64 and the wasm core alike).
  await waitFor(async () => (await page.$eval('#picture', (e) => e.dataset.seed)) === '2147483647', 'the picture');
  const shown = await page.$eval('#picture', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return btoa(text);
  });
  const pinnedPicture = readFileSync(pictures, 'utf8').match(/^\| 2147483647 \| 512 \| `([0-9a-f]{64})` \|$/m);
  check(pinnedPicture && sha256(Buffer.from(shown, 'base64')) === pinnedPicture[1],
        `the page's picture of 2147483647 is not the native one: ${sha256(Buffer.from(shown, 'base64'))}`);

  // 4. Playing in real time, by keyboard alone: Tab to Play, Enter, and Enter again on Stop.
  await open('1');
  for (let i = 0; i < 10 && await page.evaluate(() => document.activeElement.id) !== 'play'; i++) {
    await page.keyboard.press('Tab');
  }
  check(await page.evaluate(() => document.activeElement.id) === 'play', 'Tab does not reach Play');
  await page.keyboard.press('Enter');
  await waitFor(async () => Number(await page.$eval('#play-status', (e) => e.dataset.played ?? 0)) >= 4 * Rate,
                'four seconds of playing', 20000);
  const played = await page.$eval('#play-status', (e) => ({ ...e.dataset }));
  const position = await text('#position');
  check(played.underruns === '0', `${played.underruns} underruns in ${played.played} frames`);
  check(/^0:0[3-9]$/.test(position), `the time into the piece shows ${position}`);
  console.log(`played ${played.played} frames in real time, ${played.underruns} underruns, showing ${position}`);
  await page.click('#copy-link');
  await waitFor(async () => (await text('#play-status')).includes(`${url}#1`), 'the copied link');
  await page.screenshot({ path: join(artifacts, 'web-player.png') });
  await page.focus('#stop');
  await page.keyboard.press('Enter');
  check(await text('#play-status') === 'Остановлено.' && await text('#position') === '0:00', 'Stop did not stop');

  // 5. Without the server: the loaded page still renders, and a reload comes from its own copy.
  await page.evaluate(() => navigator.serviceWorker.ready);
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  await page.evaluate(() => { location.hash = '#5'; });
  await waitFor(async () => (await text('#shown-number')) === '5', '#5 without the server');
  const nativeOffline = nativeWav('5', 1, work);
  const offline = await downloadWav(1, nativeOffline.length);
  check(offline.file.equals(nativeOffline), 'the WAV rendered without the server differs');
  await page.reload();
  await page.waitForSelector('body[data-ready]', { timeout: 10000 });
  check(await text('#shown-number') === '5', 'the reloaded page without the server does not show #5');
  console.log('works without the server once loaded');
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}

console.log(failures === 0 ? 'the web player passed' : `${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
