-- Installed into the test home's Ardour scripts folder by ardour_vst3_test.sh.
-- On the master bus: counts the frames it sees, the samples that are not
-- exactly zero and those that are not finite, and keeps the peak, in shared
-- memory that the session script reads. The script asks for a fresh count
-- by setting int 0 to 1; the next cycle clears the counts and int 0.
ardour { ["type"] = "dsp", name = "Mellix null meter", category = "Utility",
         license = "MIT", description = "Counts non-zero and non-finite samples, keeps the peak" }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
-- ints: 0 restart request, 1 frames, 2 non-zero samples, 3 non-finite samples; float 4: peak
function dsp_init (rate)
  self:shmem():allocate(5)
  self:shmem():clear()
end
function dsp_run (ins, outs, n_samples)
  local shm = self:shmem()
  local counts = shm:to_int(0):array()
  local peak = shm:to_float(0):array()
  if shm:atomic_get_int(0) ~= 0 then
    counts[2], counts[3], counts[4], peak[5] = 0, 0, 0, 0
    shm:atomic_set_int(0, 0)
  end
  local nonZero, nonFinite, top = counts[3], counts[4], peak[5]
  for c = 1, 2 do
    local a = ins[c]:array()
    local b = outs[c]:array()
    for i = 1, n_samples do
      local x = a[i]
      b[i] = x
      if x ~= 0 then nonZero = nonZero + 1 end
      if x ~= x or x == math.huge or x == -math.huge then
        nonFinite = nonFinite + 1
      elseif math.abs(x) > top then
        top = math.abs(x)
      end
    end
  end
  counts[2] = counts[2] + n_samples
  counts[3], counts[4], peak[5] = nonZero, nonFinite, top
end
