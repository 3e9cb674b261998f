// Keeps the page's files so that it opens and plays without a network once it has been loaded:
// every request goes to the network first and falls back to the copy kept from the last answer.
const Cache = 'veltikan';
const Files = ['./', 'index.html', 'style.css', 'app.js', 'texts.js', 'core.js', 'player.js', 'wav.js',
               'render-worker.js', 'player-worklet.js', 'veltikan-core.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(Cache).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept ?? Response.error())));
});
