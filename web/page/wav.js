// The 44-byte header of a 16-bit stereo WAV file at 44100 frames/s, as the native program's file
// writer lays it out: RIFF, a 16-byte PCM format chunk, then the data chunk.
export const WavHeaderBytes = 44;

export function wavHeader(frames) {
  const header = new DataView(new ArrayBuffer(WavHeaderBytes));
  const text = (offset, s) => [...s].forEach((c, i) => header.setUint8(offset + i, c.charCodeAt(0)));
  const channels = 2, bytesPerSample = 2, rate = 44100;
  const dataBytes = frames * channels * bytesPerSample;
  text(0, 'RIFF');
  header.setUint32(4, 36 + dataBytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  header.setUint32(16, 16, true);                              // format chunk size
  header.setUint16(20, 1, true);                               // PCM
  header.setUint16(22, channels, true);
  header.setUint32(24, rate, true);
  header.setUint32(28, rate * channels * bytesPerSample, true);  // bytes per second
  header.setUint16(32, channels * bytesPerSample, true);         // bytes per frame
  header.setUint16(34, 8 * bytesPerSample, true);                // bits per sample
  text(36, 'data');
  header.setUint32(40, dataBytes, true);
  return new Uint8Array(header.buffer);
}
