-- Ardour's view of the factory presets: on an LV2 Mellix and a VST3 Mellix
-- in a headless session, every preset is found by its name (the LV2 ones as
-- factory presets), and loading each sets its three values. The expected
-- names and values come on the command line, one "name=m,o,d" each.
-- Usage: ardour7-lua ardour_presets.lua SESSION_DIR PRESET...
local session_dir = arg[1]
local expected = {}
for i = 2, #arg do
  local name, m, o, d = string.match(arg[i], "^(.+)=([^,]+),([^,]+),([^,]+)$")
  expected[#expected + 1] = {name = name, values = {tonumber(m), tonumber(o), tonumber(d)}}
end

-- ardour7-lua's stdout is a file here, so print only fills a buffer: a
-- line goes out at once, or a crash in Ardour afterwards loses it.
local function say(...) print(...) io.stdout:flush() end
local function fail(message) say("FAIL " .. message) os.exit(1) end

local s = create_session(session_dir, "presets", 48000)
if not s then fail("no session") end
local t = s:new_audio_track(2, 2, nil, 1, "A", ARDOUR.PresentationInfo.max_order,
                            ARDOUR.TrackMode.Normal, true):front()

local function check(kind, label, factory)
  local fx = ARDOUR.LuaAPI.new_plugin(s, "Mellix", kind, "")
  if fx:isnil() then fail("Ardour found no " .. label .. " Mellix") end
  if t:add_processor_by_index(fx, 0, nil, true) ~= 0 then fail("adding the " .. label .. " Mellix") end
  local plugin = fx:to_insert():plugin(0)
  -- The build's VST3 bundle (VST3_PATH); an LV2 has no path here, and
  -- LV2_PATH holds only the build's bundle.
  local path = plugin:get_info().path
  local dir = os.getenv("VST3_PATH")
  if kind == ARDOUR.PluginType.VST3 and (not dir or path:sub(1, #dir + 1) ~= dir .. "/") then
    fail("the VST3 Mellix comes from " .. path)
  end
  local names = {}
  for _, p in ipairs(expected) do
    local record = plugin:preset_by_label(p.name)
    if record == nil then fail(label .. ": no preset " .. p.name) end
    -- A .vstpreset of the same name under /usr/local/share (a second
    -- Mellix installed) gives the same record: the one found must be the
    -- test's, in the fresh HOME.
    if record.user == factory then
      fail(string.format("%s: %s is listed as a %s preset", label, p.name, record.user and "user" or "factory"))
    end
    names[#names + 1] = record.label
  end
  say(label .. " presets: " .. table.concat(names, ", "))
  -- Applied one after another, each must leave exactly its own values.
  for _, p in ipairs(expected) do
    if not plugin:load_preset(plugin:preset_by_label(p.name)) then
      fail(label .. ": loading " .. p.name)
    end
    ARDOUR.LuaAPI.wait_for_process_callback(2, 10000)
    for i = 0, 2 do
      local got = ARDOUR.LuaAPI.get_processor_param(fx, i)
      if math.abs(got - p.values[i + 1]) > 1e-6 then
        fail(string.format("%s %s: parameter %d is %.9g, expected %.9g", label, p.name, i, got,
                           p.values[i + 1]))
      end
    end
  end
  say(label .. " presets applied: " .. #expected)
  t:remove_processor(fx, nil, true)
end

-- LV2 presets inside the plug-in's bundle are factory presets; Ardour counts
-- every .vstpreset in ~/.vst3/presets as the user's, factory ones are those
-- under /usr/share and /usr/local/share.
check(ARDOUR.PluginType.LV2, "LV2", true)
check(ARDOUR.PluginType.VST3, "VST3", false)
say("RESULT ok")
