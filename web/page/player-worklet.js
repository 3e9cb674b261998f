// The audio thread's side of playing: chunks of the stream arrive from the render worker as
// 16-bit samples and leave as floats, sample / 32768 (exact). It reports what it has played,
// acknowledges each chunk so the worker can stay ahead, and counts underruns: quanta that found
// the queue empty after the stream had begun.
const ReportEveryFrames = 11025;  // a quarter of a second

class VeltikanPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];       // Int16Array chunks, interleaved left/right
    this.offset = 0;       // frames of queue[0] already played
    this.played = 0;
    this.consumed = 0;     // frames of whole chunks played
    this.buffered = 0;     // frames received and not yet played
    this.underruns = 0;
    this.stopped = false;
    this.lastReport = 0;
    this.feed = null;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'feed') {
        this.feed = data.port;
        this.feed.onmessage = ({ data: chunk }) => {
          this.queue.push(chunk);
          this.buffered += chunk.length / 2;
          this.port.postMessage({ type: 'buffered', frames: this.buffered, played: this.played });
        };
      } else if (data.type === 'stop') {
        this.stopped = true;
      }
    };
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      const frames = chunk.length / 2;
      const n = Math.min(left.length - i, frames - this.offset);
      for (let k = 0; k < n; k++) {
        left[i + k] = chunk[2 * (this.offset + k)] / 32768;
        right[i + k] = chunk[2 * (this.offset + k) + 1] / 32768;
      }
      i += n;
      this.offset += n;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
        this.consumed += frames;
        this.feed.postMessage({ consumed: this.consumed });
      }
    }
    // The rest of the quantum stays silent (outputs start zeroed).
    if (i < left.length && this.played > 0) this.underruns++;
    this.played += i;
    this.buffered -= i;
    if (this.played - this.lastReport >= ReportEveryFrames) {
      this.lastReport = this.played;
      this.port.postMessage({ type: 'played', played: this.played, underruns: this.underruns });
    }
    return true;
  }
}

registerProcessor('veltikan-player', VeltikanPlayer);
