-- A headless Ardour session that renders through the VST3 bundle and the
-- VST 2.4 module side by side. Two tracks get the same generated signal
-- from a Lua processor; track A runs Mellix as VST3, track B as VST 2.4
-- followed by a polarity flip. Both are processed in the same engine
-- cycles at Ardour's block size, so their histories are the same, and the
-- master bus, A + (-B), is exactly zero wherever the two agree to the bit.
-- The two Lua processors (ardour_signal.lua, ardour_flip.lua) must be in
-- Ardour's scripts folder.
-- Usage: ardour7-lua ardour_session.lua build SESSION_DIR
--        ardour7-lua ardour_session.lua render SESSION_DIR OUT_DIR PRESET_UUID
local mode, session_dir, out_dir, preset = arg[1], arg[2], arg[3], arg[4]
local rate = 48000
local frames = 4 * rate

local function say(...) print(...) io.stdout:flush() end
local function fail(message) say("FAIL " .. message) os.exit(1) end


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
  -- Ardour hands a VST3 plug-in's processor the values with its next
  -- cycle: let a few run before the component's state is saved.
  if not ARDOUR.LuaAPI.wait_for_process_callback(4, 10000) then fail("no engine cycles") end
  s:save_state("")
  say("RESULT built")
  os.exit(0)
end

s = load_session(session_dir, "mellix")
if not s then fail("the saved session does not load") end
say("block size " .. s:get_block_size())
local vst3 = s:route_by_name("A"):nth_plugin(1)
local b = s:route_by_name("B")
if vst3:isnil() or vst3:display_name() ~= "Mellix" then fail("no Mellix on track A") end
local plugin = vst3:to_insert():plugin(0)
say("VST3 plug-in: " .. plugin:name() .. ", type " .. tostring(vst3:to_insert():type()))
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

local function export(name)
  local e = s:simple_export()
  if not e:set_preset(preset) then fail("export preset") end
  e:set_name(name)
  e:set_folder(out_dir .. "/" .. name)
  e:set_range(0, frames)
  if not e:run_export() then fail("export " .. name) end
end

-- 32-bit float samples of a WAV file's data chunk.
local function samples(dir)
  local path
  for f in io.popen("ls " .. dir):lines() do path = dir .. "/" .. f end
  local file = io.open(path, "rb")
  if not file then fail("no export in " .. dir) end
  local bytes = file:read("a")
  file:close()
  local at = 13
  while at < #bytes do
    local id, size = string.unpack("<c4I4", bytes, at)
    if id == "data" then return bytes, at + 8, size end
    at = at + 8 + size + (size % 2)
  end
  fail("no data chunk in " .. path)
end

export("null")
local bytes, first, size = samples(out_dir .. "/null")
if size < frames * 8 then fail("short null export: " .. size .. " bytes") end
for at = first, first + size - 4, 4 do
  local x = string.unpack("<f", bytes, at)
  if x ~= 0.0 then
    fail(string.format("VST3 and VST 2.4 differ at frame %d: %.9g", (at - first) // 8, x))
  end
end
say("null render: " .. (size // 8) .. " frames, VST3 equals VST 2.4 bit for bit")

-- The VST3 track alone: real audio, finite.
b:mute_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
export("vst3")
bytes, first, size = samples(out_dir .. "/vst3")
local peak = 0.0
for at = first, first + size - 4, 4 do
  local x = string.unpack("<f", bytes, at)
  if x ~= x or x == math.huge or x == -math.huge then fail("non-finite sample") end
  peak = math.max(peak, math.abs(x))
end
if peak < 0.01 then fail("the VST3 render is silent") end
say(string.format("VST3 render: %d frames, peak %.6f", size // 8, peak))
say("RESULT ok")
