// The AudioWorklet processor the page plays and renders with. The module's
// bytes come in processorOptions.wasm; the three parameters (named, with
// their defaults and ranges, by the generated mellix-parameters.js) are
// k-rate, so a quantum is one block with one set of values, as a plug-in
// host would send. 'dry' set to 1 passes the input through while processing
// goes on, so that switching back finds the processor where it would have been.
import { compileMellix, createProcessor } from './mellix-core.js';
import { parameters as mellixParameters } from './mellix-parameters.js';

const [strength, output, dryWet] = mellixParameters.map((p) => p.name);

class MellixProcessor extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    const kRate = { automationRate: 'k-rate' };
    return [...mellixParameters.map((p) => ({ ...p, ...kRate })), { name: 'dry', defaultValue: 0, minValue: 0, maxValue: 1, ...kRate }];
  }

  constructor(options) {
    super();
    this.mellix = createProcessor(compileMellix(options.processorOptions.wasm));
  }

  process(inputs, outputs, parameters) {
    const input = inputs[0];
    const out = outputs[0];
    const frames = out[0].length;
    const m = this.mellix;
    if (input.length === 0) {
      m.inLeft.fill(0, 0, frames);
      m.inRight.fill(0, 0, frames);
    } else {
      m.inLeft.set(input[0]);
      m.inRight.set(input[1] ?? input[0]);
    }
    m.process(frames, sampleRate, parameters[strength][0], parameters[output][0], parameters[dryWet][0]);
    const dry = parameters.dry[0] >= 0.5;
    out[0].set((dry ? m.inLeft : m.outLeft).subarray(0, frames));
    if (out.length > 1) out[1].set((dry ? m.inRight : m.outRight).subarray(0, frames));
    return true;
  }
}

registerProcessor('mellix', MellixProcessor);
