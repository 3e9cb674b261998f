// The header of a 16-bit stereo WAV file at 44100 frames/s, as the native program's file writer
// (libsndfile) lays it out: RIFF, a 16-byte PCM format chunk, the tags in a LIST/INFO chunk, then
// the data chunk, whose samples follow the header.

// The header for `frames` frames and the tags [title, artist, comment] (UTF-8 bytes, each
// non-empty), as a Uint8Array; its length is even, as the samples need.
export function wavHeader(frames, [title, artist, comment]) {
  // Each text is NUL-terminated and padded with NULs to an even size, which its size field gives.
  const info = [['INAM', title], ['IART', artist], ['ICMT', comment]].map(([id, bytes]) => {
    const size = (bytes.length + 2) & ~1;
    const entry = new Uint8Array(8 + size);
    entry.set([...id].map((c) => c.charCodeAt(0)));
    new DataView(entry.buffer).setUint32(4, size, true);
    entry.set(bytes, 8);
    return entry;
  });
  const listBytes = 4 + info.reduce((sum, entry) => sum + entry.length, 0);
  const headerBytes = 12 + 24 + 8 + listBytes + 8;
  const channels = 2, bytesPerSample = 2, rate = 44100;
  const dataBytes = frames * channels * bytesPerSample;

  const header = new Uint8Array(headerBytes);
  const view = new DataView(header.buffer);
  let at = 0;
  const text = (s) => { [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0))); at += s.length; };
  const u32 = (value) => { view.setUint32(at, value, true); at += 4; };
  const u16 = (value) => { view.setUint16(at, value, true); at += 2; };
  text('RIFF'); u32(headerBytes - 8 + dataBytes); text('WAVE');
  text('fmt '); u32(16);
  u16(1);                                      // PCM
  u16(channels);
  u32(rate);
  u32(rate * channels * bytesPerSample);       // bytes per second
  u16(channels * bytesPerSample);              // bytes per frame
  u16(8 * bytesPerSample);                     // bits per sample
  text('LIST'); u32(listBytes); text('INFO');
  for (const entry of info) { header.set(entry, at); at += entry.length; }
  text('data'); u32(dataBytes);
  return header;
}
