-- A headless Ardour session that runs the VST3 bundle and the VST 2.4
-- module side by side. Two tracks get the same generated signal from a Lua
-- processor; track A runs Mellix as VST3, track B as VST 2.4 followed by a
-- polarity flip. Both are processed in the same engine cycles at Ardour's
-- block size, so their histories are the same, and the master bus,
-- A + (-B), is exactly zero wherever the two agree to the bit. A meter on
-- the master bus counts what it sees.
--
-- Nothing is exported: Ardour 7's export path mixes into a heap buffer with
-- routines that may write past its end (see ardour_setup.sh), and the tool
-- then dies of a double free, at the end of an export's timespan or as the
-- session closes. The meter needs none of that.
-- The three Lua processors (ardour_signal.lua, ardour_flip.lua,
-- ardour_meter.lua) must be in Ardour's scripts folder.
-- Usage: ardour7-lua ardour_session.lua build SESSION_DIR
--        ardour7-lua ardour_session.lua render SESSION_DIR
local mode, session_dir = arg[1], arg[2]
local rate = 48000
local frames = 4 * rate

-- ardour7-lua's stdout is a file here, so print only fills a buffer: a
-- line goes out at once, or a crash in Ardour afterwards loses it.
local function say(...) print(...) io.stdout:flush() end
local function fail(message) say("FAIL " .. message) os.exit(1) end

-- The plug-in Ardour took must be the build's (the test points VST3_PATH
-- and LXVST_PATH there), never another Mellix installed on the machine.
local function from_build(fx, variable)
  local dir = os.getenv(variable)
  local path = fx:to_insert():plugin(0):get_info().path
  if not dir or path:sub(1, #dir + 1) ~= dir .. "/" then
    fail(string.format("Mellix comes from %s, not from %s", path, tostring(dir)))
  end
  return path
end

-- Built in one run and saved; rendered in a second run that loads the
-- session. Loading creates every processor before the engine runs any of
-- them, so both generators and both plug-ins start on the same cycle.
local s
if mode == "build" then
  s = create_session(session_dir, "mellix", rate)
  if not s then fail("no session") end
  local function track(name, kind)
    local t = s:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                ARDOUR.TrackMode.Normal, true):front()
    local gen = ARDOUR.LuaAPI.new_luaproc(s, "Mellix test signal")
    if gen:isnil() then fail("generator script") end
    if t:add_processor_by_index(gen, 0, nil, true) ~= 0 then fail("adding the generator") end
    local fx = ARDOUR.LuaAPI.new_plugin(s, "Mellix", kind, "")
    if fx:isnil() then fail("Ardour found no Mellix of type " .. tostring(kind)) end
    from_build(fx, kind == ARDOUR.PluginType.VST3 and "VST3_PATH" or "LXVST_PATH")
    if t:add_processor_by_index(fx, 1, nil, true) ~= 0 then fail("adding Mellix") end
    -- The same settings on both, through Ardour's own parameter path.
    ARDOUR.LuaAPI.set_processor_param(fx, 0, 0.8)
    ARDOUR.LuaAPI.set_processor_param(fx, 1, 0.7)
    ARDOUR.LuaAPI.set_processor_param(fx, 2, 0.9)
    return t
  end
  track("A", ARDOUR.PluginType.VST3)
  local b = track("B", ARDOUR.PluginType.LXVST)
  local flip = ARDOUR.LuaAPI.new_luaproc(s, "Mellix polarity flip")
  if flip:isnil() or b:add_processor_by_index(flip, 2, nil, true) ~= 0 then fail("polarity flip") end
  local meter = ARDOUR.LuaAPI.new_luaproc(s, "Mellix null meter")
  if meter:isnil() or s:master_out():add_processor_by_index(meter, 0, nil, true) ~= 0 then
    fail("the meter")
  end
  -- Ardour hands a VST3 plug-in's processor the values with its next
  -- cycle: let a few run before the component's state is saved.
  if not ARDOUR.LuaAPI.wait_for_process_callback(4, 10000) then fail("no engine cycles") end
  s:save_state("")
  say("RESULT built")
  -- The script ends here and ardour7-lua closes the session; os.exit would
  -- run the process's exit handlers under Ardour's live threads, and that
  -- crashes now and then.
  return
end

s = load_session(session_dir, "mellix")
if not s then fail("the saved session does not load") end
say("block size " .. s:get_block_size())
local vst3 = s:route_by_name("A"):nth_plugin(1)
local b = s:route_by_name("B")
if vst3:isnil() or vst3:display_name() ~= "Mellix" then fail("no Mellix on track A") end
local vst2 = b:nth_plugin(1)
if vst2:isnil() or vst2:display_name() ~= "Mellix" then fail("no Mellix on track B") end
local plugin = vst3:to_insert():plugin(0)
say("VST3 plug-in: " .. plugin:name() .. ", type " .. tostring(vst3:to_insert():type()) .. ", "
    .. from_build(vst3, "VST3_PATH"))
say("VST 2.4 plug-in: " .. from_build(vst2, "LXVST_PATH"))
local names = {}
for i = 0, plugin:parameter_count() - 1 do names[#names + 1] = plugin:parameter_label(i) end
say("VST3 parameters: " .. table.concat(names, ", "))
local restored = string.format("%.9g %.9g %.9g", ARDOUR.LuaAPI.get_processor_param(vst3, 0),
                               ARDOUR.LuaAPI.get_processor_param(vst3, 1),
                               ARDOUR.LuaAPI.get_processor_param(vst3, 2))
say("VST3 values: " .. restored)
-- The settings as Ardour saved them (through the component's state) and
-- as they pass through float.
if restored ~= "0.800000012 0.699999988 0.899999976" then fail("the session restored " .. restored) end

-- What the master bus carried over the next `frames` frames at least.
local shm = s:master_out():nth_plugin(0):to_insert():plugin(0):to_luaproc():shmem()
local function measure()
  shm:atomic_set_int(0, 1)
  local cycles = 0
  while shm:atomic_get_int(0) ~= 0 do
    if cycles > 1000 or not ARDOUR.LuaAPI.wait_for_process_callback(1, 10000) then
      fail("the meter does not run")
    end
    cycles = cycles + 1
  end
  local block = s:get_block_size()
  if not ARDOUR.LuaAPI.wait_for_process_callback((frames + block - 1) // block + 1, 60000) then
    fail("no engine cycles")
  end
  local counts = shm:to_int(0):array()
  local peak = shm:to_float(0):array()
  return counts[2], counts[3], counts[4], peak[5]
end

local seen, nonZero, nonFinite = measure()
if seen < frames then fail("the meter saw " .. seen .. " frames") end
if nonZero ~= 0 then
  fail(string.format("VST3 and VST 2.4 differ in %d of %d samples", nonZero, 2 * seen))
end
say("null render: " .. seen .. " frames, VST3 equals VST 2.4 bit for bit")

-- The VST3 track alone: real audio, finite. The mute fades in, so the
-- count starts once it is there.
b:mute_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
if not ARDOUR.LuaAPI.wait_for_process_callback(8, 10000) then fail("no engine cycles") end
local peak
seen, nonZero, nonFinite, peak = measure()
if nonFinite ~= 0 then fail(nonFinite .. " non-finite samples") end
if peak < 0.01 then fail("the VST3 render is silent") end
say(string.format("VST3 render: %d frames, peak %.6f", seen, peak))
say("RESULT ok")
