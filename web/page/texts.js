// The page's words in Russian and in English, chosen by the browser's most preferred language.
// index.html holds the Russian ones, so the page reads right before (or without) its scripts; an
// element names its text in data-text (its content) or data-text-ATTRIBUTE (that attribute).
// The program's name and the core's messages about a bad number are the same in both.
export const texts = {
  ru: {
    description: 'Пьеса из целого числа: одно и то же число всегда даёт одну и ту же музыку, бит в бит.',
    lead: 'Пьеса из целого числа. Одно и то же число всегда даёт одну и ту же музыку, бит в бит.',
    number: 'Число',
    open: 'Открыть',
    numberHint: 'Целое от −2147483648 до 2147483647, десятичное или шестнадцатеричное ($2A, 0x2A).',
    piece: 'Пьеса',
    picture: 'Картина пьесы',
    pictureOf: (seed) => `Картина пьесы ${seed}`,
    noPicture: 'Нет картины',
    play: '▶ Играть',
    stop: '■ Стоп',
    copyLink: 'Копировать ссылку',
    playing: 'Играет.',
    playingWithUnderruns: (underruns) => `Играет; пропусков звука: ${underruns}.`,
    stopped: 'Остановлено.',
    linkCopied: (link) => `Ссылка скопирована: ${link}`,
    link: (link) => `Ссылка: ${link}`,
    toFile: 'Запись в файл',
    seconds: 'Секунд',
    downloadWav: 'Скачать WAV',
    lengthRange: (max) => `Длина — от 1 до ${max} секунд (вся пьеса).`,
    rendering: 'Считается…',
    rendered: (name, seconds, took, speed) => `${name}: ${seconds} с посчитаны за ${took} с ` +
                                               `(в ${speed} раза быстрее звучания).`,
    about: 'Звук считается здесь же, в браузере, тем же кодом, что и в программе: 16 бит, стерео, 44100 Гц. ' +
           'После загрузки страница работает без сети.',
    loading: 'Загрузка…',
    loadFailed: (message) => `Не удалось загрузить: ${message}`,
    ready: 'Готово.',
  },
  en: {
    description: 'A piece of music from a whole number: the same number always gives the same music, bit for bit.',
    lead: 'A piece of music from a whole number. The same number always gives the same music, bit for bit.',
    number: 'Number',
    open: 'Open',
    numberHint: 'A whole number from −2147483648 to 2147483647, decimal or hexadecimal ($2A, 0x2A).',
    piece: 'Piece',
    picture: 'Picture of the piece',
    pictureOf: (seed) => `Picture of piece ${seed}`,
    noPicture: 'No picture',
    play: '▶ Play',
    stop: '■ Stop',
    copyLink: 'Copy link',
    playing: 'Playing.',
    playingWithUnderruns: (underruns) => `Playing; sound dropouts: ${underruns}.`,
    stopped: 'Stopped.',
    linkCopied: (link) => `Link copied: ${link}`,
    link: (link) => `Link: ${link}`,
    toFile: 'Save to a file',
    seconds: 'Seconds',
    downloadWav: 'Download WAV',
    lengthRange: (max) => `The length is from 1 to ${max} seconds (the whole piece).`,
    rendering: 'Rendering…',
    rendered: (name, seconds, took, speed) => `${name}: ${seconds} s rendered in ${took} s ` +
                                               `(${speed} times faster than real time).`,
    about: 'The sound is computed right here in the browser, by the same code as in the program: 16-bit, ' +
           'stereo, 44100 Hz. Once loaded, the page works without a network.',
    loading: 'Loading…',
    loadFailed: (message) => `Could not load: ${message}`,
    ready: 'Ready.',
  },
};

// 'ru' when the most preferred language is Russian (ru, ru-RU, RU...), else 'en'. Only the first
// one counts: a reader who prefers English but also reads Russian gets English.
export function pageLanguage({ languages, language } = {}) {
  const preferred = languages?.[0] ?? language ?? '';
  return /^ru(-|$)/i.test(preferred) ? 'ru' : 'en';
}

// Puts the language's texts into the document and returns them for what the page says later.
export function applyTexts(document, language) {
  const table = texts[language];
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('*')) {
    for (const { name, value } of [...element.attributes]) {
      if (name === 'data-text') element.textContent = table[value];
      else if (name.startsWith('data-text-')) element.setAttribute(name.slice('data-text-'.length), table[value]);
    }
  }
  return table;
}
