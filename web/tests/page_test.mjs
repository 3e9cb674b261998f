// The web player in Debian's headless Chromium, served from 127.0.0.1: its WAV downloads are the
// native program's files, byte for byte, for several numbers; what its AudioWorklet puts out,
// captured through an OfflineAudioContext, is the native stream; a bad number in the link shows
// the program's message and plays nothing; it plays in real time without underruns, driven by
// the keyboard; it keeps working once the server is gone; its canvas shows the piece's picture
// with the pixels pinned in PICTURES_MD; it speaks Russian to a reader who prefers Russian and
// English to anyone else. Screenshots go to ARTIFACTS.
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

// A browser whose reader prefers Languages (an Accept-Language list). Headless Chromium leaves
// navigator.languages at en-US whatever --lang says; --accept-lang is what sets it there.
async function launch(languages) {
  const browser = await puppeteer.launch({
    executablePath: process.env.VELTIKAN_CHROMIUM,
    headless: true,
    // As root Chromium needs --no-sandbox; a minimal root may have no /dev/shm.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
           '--window-size=900,1000', `--accept-lang=${languages}`],
  });
  // Downloads go to the test's folder for as long as the browser runs: set through a page's
  // session, the setting would end when that page closes.
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  return browser;
}
async function newPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 1000 });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => message.type() === 'error' && console.error('page console:', message.text()));
  return page;
}
async function open(page, fragment) {
  await page.goto(`${url}#${fragment}`);
  await page.waitForSelector('body[data-ready]');
}

// The page's words a reader meets, by name: its texts and the labels a screen reader says.
const Words = {
  title: ['title'], name: ['h1'], description: ['meta[name="description"]', 'content'], lead: ['.lead'],
  numberLabel: ['label[for="number"]'], open: ['#number-form button'], hint: ['#number-hint'],
  pieceSection: ['.player', 'aria-label'], pieceLabel: ['.now .label'], picture: ['#picture', 'aria-label'],
  play: ['#play'], stop: ['#stop'], copyLink: ['#copy-link'], fileSection: ['.download', 'aria-label'],
  secondsLabel: ['label[for="seconds"]'], wav: ['#wav'], about: ['footer p:first-child'],
  loadStatus: ['#load-status'], playStatus: ['#play-status'], wavStatus: ['#wav-status'], error: ['#number-error'],
};
const wordsOf = (page) => page.evaluate((words) => {
  const shown = { text: document.body.innerText };
  for (const [name, [selector, attribute]] of Object.entries(words)) {
    const element = document.querySelector(selector);
    shown[name] = (attribute ? element.getAttribute(attribute) : element.textContent).replace(/\s+/g, ' ').trim();
  }
  shown.lang = document.documentElement.lang;
  shown.labels = [...document.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label')).join('\n');
  return shown;
}, Words);

// What the page says in Russian, as it always has, after each step of the walk below.
const BadNumber = "'12a' is not a valid integer value.";  // the program's own message, in any language
const Russian = {
  loaded: {
    title: 'Вельтикан', name: 'Вельтикан',
    description: 'Пьеса из целого числа: одно и то же число всегда даёт одну и ту же музыку, бит в бит.',
    lead: 'Пьеса из целого числа. Одно и то же число всегда даёт одну и ту же музыку, бит в бит.',
    numberLabel: 'Число', open: 'Открыть',
    hint: 'Целое от −2147483648 до 2147483647, десятичное или шестнадцатеричное ($2A, 0x2A).',
    pieceSection: 'Пьеса', pieceLabel: 'Пьеса', picture: 'Картина пьесы 42',
    play: '▶ Играть', stop: '■ Стоп', copyLink: 'Копировать ссылку',
    fileSection: 'Запись в файл', secondsLabel: 'Секунд', wav: 'Скачать WAV',
    about: 'Звук считается здесь же, в браузере, тем же кодом, что и в программе: 16 бит, стерео, 44100 Гц. ' +
           'После загрузки страница работает без сети.',
    loadStatus: 'Готово.', lang: 'ru',
  },
  playing: { playStatus: /^Играет(\.|; пропусков звука: [1-9]\d*\.)$/ },
  link: { playStatus: new RegExp(`^Ссылка( скопирована)?: ${url.replace(/\./g, '\\.')}#42$`) },
  stopped: { playStatus: 'Остановлено.' },
  rendering: { wavStatus: 'Считается…' },
  rendered: { wavStatus: /^veltikan-42-1s\.wav: 1 с посчитаны за \d+\.\d с \(в \d+\.\d раза быстрее звучания\)\.$/ },
  badLength: { wavStatus: 'Длина — от 1 до 1365 секунд (вся пьеса).' },
  badNumber: { error: BadNumber, picture: 'Нет картины' },
};

// Walks a fresh page through what a reader does: opens #42, plays, copies the link, stops, saves
// a second as WAV, asks for a length out of range and types a bad number. Returns the words seen
// after each step, by the step's name; takes a screenshot once the file is saved.
async function walk(browser, screenshot) {
  const page = await newPage(browser);
  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const seen = {};
  await open(page, '42');
  seen.loaded = await wordsOf(page);
  await page.click('#play');
  await waitFor(async () => Number(await page.$eval('#play-status', (e) => e.dataset.played ?? 0)) > 0, 'playing');
  seen.playing = await wordsOf(page);
  await page.click('#copy-link');
  await waitFor(async () => (await text('#play-status')).endsWith(`${url}#42`), 'the copied link');
  seen.link = await wordsOf(page);
  await page.click('#stop');
  seen.stopped = await wordsOf(page);
  await page.$eval('#seconds', (e) => { e.value = '1'; });
  // The status while it renders, read in the same task as the click that starts it.
  const rendering = await page.$eval('#wav', (e) => {
    e.click();
    return document.getElementById('wav-status').textContent;
  });
  seen.rendering = { ...await wordsOf(page), wavStatus: rendering };
  await page.waitForSelector('#wav-status[data-speed]', { timeout: 60000 });
  seen.rendered = await wordsOf(page);
  await page.screenshot({ path: join(artifacts, screenshot), fullPage: true });
  // The browser's own check of the field would stop a click first; the page's message is for
  // whatever gets past it.
  await page.$eval('#seconds', (e) => { e.value = '0'; });
  await page.$eval('#wav-form', (e) => e.dispatchEvent(new Event('submit', { cancelable: true })));
  seen.badLength = await wordsOf(page);
  await page.$eval('#number', (e) => { e.value = ''; });
  await page.type('#number', '12a');
  await page.keyboard.press('Enter');
  await waitFor(() => page.$eval('#number-error', (e) => !e.hidden), 'the bad number\'s message');
  seen.badNumber = await wordsOf(page);
  await page.close();
  return seen;
}

const browser = await launch('ru-RU,ru,en');
try {
  const page = await newPage(browser);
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
    await open(page, fragment);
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
    await open(page, fragment);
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
  await open(page, '1');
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

  // 5. The reader's language: Russian, word for word as the page has always said it, for a reader
  //    who prefers Russian; English, with no Cyrillic but the program's name, for one who prefers
  //    English (a browser of its own). The bad number's message is the program's in both.
  const languageCases = [  // the browser's preferences, and the page's language for them
    [{ languages: ['ru-RU', 'en'], language: 'ru-RU' }, 'ru'],
    [{ languages: ['RU'], language: 'RU' }, 'ru'],
    [{ languages: ['ru-by'] }, 'ru'],
    [{ languages: ['en-US', 'ru'], language: 'en-US' }, 'en'],  // only the most preferred counts
    [{ languages: ['uk', 'ru'] }, 'en'],
    [{ languages: ['rue'] }, 'en'],  // Rusyn, another language
    [{ languages: [], language: 'ru' }, 'ru'],  // no list: the one language
    [{ language: 'de-DE' }, 'en'],
    [{}, 'en'],
  ];
  const tables = await page.evaluate(async (cases) => {
    const { texts, pageLanguage } = await import('./texts.js');
    const kinds = (table) => Object.entries(table)
      .map(([key, value]) => `${key}:${value === '' ? 'empty' : typeof value}`).sort().join(' ');
    const written = new DOMParser().parseFromString(await (await fetch('index.html')).text(), 'text/html');
    const keys = [...written.querySelectorAll('*')].flatMap((e) => [...e.attributes])
      .filter((a) => a.name.startsWith('data-text')).map((a) => a.value);
    return { chosen: cases.map(([preferences]) => pageLanguage(preferences)), ru: kinds(texts.ru),
             en: kinds(texts.en), keys: keys.length, missing: keys.filter((key) => !texts.ru[key] || !texts.en[key]) };
  }, languageCases);
  languageCases.forEach(([preferences, language], i) =>
    check(tables.chosen[i] === language, `${JSON.stringify(preferences)} chooses ${tables.chosen[i]}`));
  check(tables.ru === tables.en && !tables.ru.includes('empty'),
        `the languages' texts differ in keys or kinds:\n ru ${tables.ru}\n en ${tables.en}`);
  check(tables.keys > 10 && tables.missing.length === 0, `index.html names texts there are not: ${tables.missing}`);

  const russian = await walk(browser, 'web-player-ru.png');
  const englishBrowser = await launch('en-US,en');
  let english;
  try {
    english = await walk(englishBrowser, 'web-player-en.png');
  } finally {
    await englishBrowser.close();
  }
  const AllowedLatin = [BadNumber, `${url}#42`, 'veltikan-42-1s.wav', 'WAV', '$2A', '0x2A'];
  for (const [step, expected] of Object.entries(Russian)) {
    for (const [name, words] of Object.entries(expected)) {
      const shown = russian[step][name];
      check(words instanceof RegExp ? words.test(shown) : shown === words, `in Russian, ${step}: ${name} "${shown}"`);
      // The same place in English says something, unless it is the program's name or message.
      const inEnglish = english[step][name];
      if (['title', 'name', 'error'].includes(name)) {
        check(inEnglish === shown, `in English, ${step}: ${name} "${inEnglish}", not "${shown}"`);
      } else {
        check(inEnglish !== '' && inEnglish !== shown, `in English, ${step}: ${name} "${inEnglish}"`);
      }
    }
  }
  for (const [step, seen] of Object.entries(russian)) {
    check(seen.lang === 'ru', `in Russian, ${step}: <html lang="${seen.lang}">`);
    for (const [name, words] of Object.entries(seen)) {
      if (name === 'lang') continue;
      const latin = AllowedLatin.reduce((rest, allowed) => rest.replaceAll(allowed, ''), words).match(/[A-Za-z]+/g);
      check(latin === null, `in Russian, ${step}: ${name} has "${latin?.join(' ')}"`);
    }
  }
  for (const [step, seen] of Object.entries(english)) {
    check(seen.lang === 'en', `in English, ${step}: <html lang="${seen.lang}">`);
    for (const [name, words] of Object.entries(seen)) {
      const cyrillic = words.replaceAll('Вельтикан', '').match(/\p{Script=Cyrillic}+/gu);
      check(cyrillic === null, `in English, ${step}: ${name} has "${cyrillic?.join(' ')}"`);
    }
  }
  check(english.rendered.wavStatus.startsWith('veltikan-42-1s.wav: '), `in English: "${english.rendered.wavStatus}"`);
  console.log(`in English: "${english.loaded.lead}" … "${english.rendered.wavStatus}"`);

  // 6. Without the server: the loaded page still renders, and a reload comes from its own copy.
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
