-- Installed into the test home's Ardour scripts folder by ardour_vst3_test.sh.
ardour { ["type"] = "dsp", name = "Mellix test signal", category = "Utility",
         license = "MIT", description = "Tones, bursts and steps, the same in every instance" }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
local n = 0
local seed = 12345
function dsp_run (ins, outs, n_samples)
  local l = outs[1]:array()
  local r = outs[2]:array()
  for i = 1, n_samples do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local noise = seed / 1073741824.0 - 1.0
    local burst = ((n // 4800) % 3 == 0) and 0.4 or 0.02
    local step = ((n // 97) % 2 == 0) and 0.2 or -0.2
    l[i] = 0.5 * math.sin(n * 0.031) + burst * noise + step
    r[i] = 0.4 * math.sin(n * 0.047 + 1.0) - burst * noise
    n = n + 1
  end
end
