// The WebAssembly core (veltikan-core.wasm, built from web/core/WebCore.cpp): loading it and a
// small JavaScript face over its C interface. Used by the page's workers and by the Node check.
// One instance holds one piece; a new piece takes a new instance of the compiled module.

export const FramesPerSecond = 44100;

// The module's only imports are two system calls that the core never makes on this path (a
// clock and exit, reached only from an abort); each reports which was called instead.
function importsFor(module) {
  const imports = {};
  for (const { module: name, kind, name: field } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') throw new Error(`veltikan-core.wasm imports ${kind} ${name}.${field}`);
    (imports[name] ??= {})[field] = () => {
      throw new Error(`the core stopped (${name}.${field})`);
    };
  }
  return imports;
}

// Compiles the module from a URL (a page or worker) or from its bytes (Node).
export async function compileCore(source) {
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return WebAssembly.compile(source);
  const response = await fetch(source);
  if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// A fresh instance of the compiled core.
export class Core {
  constructor(module) {
    this.exports = new WebAssembly.Instance(module, importsFor(module)).exports;
    this.exports._initialize();
    this.bufferFrames = this.exports.veltikan_buffer_frames();
    this.bufferAddress = this.exports.veltikan_alloc(this.bufferFrames * 4);
  }

  // { value } for a text that is an integer by the program's rules, else { error } with the
  // program's own message.
  parseNumber(text) {
    const e = this.exports;
    const bytes = new TextEncoder().encode(text);
    const textAddress = e.veltikan_alloc(bytes.length);
    const valueAddress = e.veltikan_alloc(4);
    try {
      new Uint8Array(e.memory.buffer, textAddress, bytes.length).set(bytes);
      if (e.veltikan_parse_number(textAddress, bytes.length, valueAddress)) {
        return { value: new Int32Array(e.memory.buffer, valueAddress, 1)[0] };
      }
      const message = e.veltikan_number_error(textAddress, bytes.length);
      const memory = new Uint8Array(e.memory.buffer);
      const end = memory.indexOf(0, message);
      return { error: new TextDecoder().decode(memory.subarray(message, end)) };
    } finally {
      e.veltikan_free(valueAddress);
      e.veltikan_free(textAddress);
    }
  }

  // Composes the piece; once per instance.
  open(seed) {
    if (!this.exports.veltikan_open(seed)) throw new Error('this core already holds a piece');
  }

  // The instruction set the piece's voices render with ('' before open).
  laneSet() {
    const memory = new Uint8Array(this.exports.memory.buffer);
    const start = this.exports.veltikan_lane_set();
    return new TextDecoder().decode(memory.subarray(start, memory.indexOf(0, start)));
  }

  // The tags of a WAV file of the piece's first `frames` frames, as UTF-8 bytes: [title, artist,
  // comment], the texts `veltikan --render` puts in the same file.
  wavTags(frames) {
    const memory = new Uint8Array(this.exports.memory.buffer);
    const tags = [];
    for (let at = this.exports.veltikan_wav_tags(frames); memory[at] !== 0; at = memory.indexOf(0, at) + 1) {
      tags.push(memory.slice(at, memory.indexOf(0, at)));
    }
    return tags;
  }

  // The picture of the piece, size pixels square (16..2048): size * size * 4 bytes of red, green,
  // blue and alpha, row by row, ready for an ImageData; the same pixels as `veltikan --picture`
  // draws. Composes the piece for seed when this instance holds none yet, as open does.
  picture(seed, size) {
    const address = this.exports.veltikan_picture(seed, size);
    if (!address) throw new Error(`no picture of ${seed} at ${size} pixels in this core`);
    return new Uint8ClampedArray(this.exports.memory.buffer, address, size * size * 4).slice();
  }

  // The next bufferFrames frames as interleaved int16 (left, right): a view into the core's
  // memory, overwritten by the next call.
  render() {
    if (!this.exports.veltikan_render(this.bufferAddress, this.bufferFrames)) throw new Error('no piece to render');
    return new Int16Array(this.exports.memory.buffer, this.bufferAddress, 2 * this.bufferFrames);
  }
}
