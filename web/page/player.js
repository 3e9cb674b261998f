// Plays a piece in an audio context: the render worker feeds an AudioWorklet node through a
// message channel of their own. Used by the page with a real AudioContext, and by the tests with
// an OfflineAudioContext to capture what the worklet puts out.

// How far the worker renders ahead of what the worklet has played: two seconds, many times what
// a stall of the worker's thread could eat.
export const PlayAheadFrames = 2 * 44100;

const workletsAdded = new WeakMap();

function addWorklet(context, workletUrl) {
  if (!workletsAdded.has(context)) workletsAdded.set(context, context.audioWorklet.addModule(workletUrl));
  return workletsAdded.get(context);
}

// Starts Seed's piece from its first frame. onStatus gets the worklet's reports:
// { type: 'buffered', frames, played } and { type: 'played', played, underruns }.
export async function startPiece(context, worker, workletUrl, seed, { aheadFrames = PlayAheadFrames, onStatus } = {}) {
  await addWorklet(context, workletUrl);
  const node = new AudioWorkletNode(context, 'veltikan-player',
                                    { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
  const channel = new MessageChannel();
  node.port.postMessage({ type: 'feed', port: channel.port1 }, [channel.port1]);
  worker.postMessage({ type: 'play', seed, port: channel.port2, aheadFrames }, [channel.port2]);
  node.port.onmessage = ({ data }) => onStatus?.(data);
  node.connect(context.destination);
  return {
    node,
    stop() {
      node.port.postMessage({ type: 'stop' });
      node.disconnect();
      worker.postMessage({ type: 'stop' });
    },
  };
}
