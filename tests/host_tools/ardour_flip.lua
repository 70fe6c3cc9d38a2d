-- Installed into the test home's Ardour scripts folder by ardour_vst3_test.sh.
ardour { ["type"] = "dsp", name = "Mellix polarity flip", category = "Utility",
         license = "MIT", description = "Negates both channels" }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
function dsp_run (ins, outs, n_samples)
  for c = 1, 2 do
    local a = ins[c]:array()
    local b = outs[c]:array()
    for i = 1, n_samples do b[i] = -a[i] end
  end
end
