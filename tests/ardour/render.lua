-- Renders two seconds of a sine through QVX-1 in a headless session with
-- the dummy backend, with Output Gain set from the session, and saves the
-- session when QVX_SAVE is 1.
-- Arguments come from the environment: QVX_SESSION_DIR, QVX_EXPORT_DIR,
-- QVX_PLUGIN (a VST 2 plug-in's name or an LV2 plug-in's URI),
-- QVX_PLUGIN_TYPE (LXVST, LV2 or VST3), QVX_OUTPUT_GAIN (as the format
-- carries it: normalized in VST 2 and VST 3, in dB in LV2).
local session_dir = os.getenv("QVX_SESSION_DIR")
local export_dir = os.getenv("QVX_EXPORT_DIR")
local plugin_name = os.getenv("QVX_PLUGIN")
local plugin_type = ARDOUR.PluginType[os.getenv("QVX_PLUGIN_TYPE")]
local output_gain = tonumber(os.getenv("QVX_OUTPUT_GAIN"))
-- Optional: more parameters ("INDEX=VALUE ..."), and a key signal (a 100 Hz
-- sine at QVX_KEY_DB dBFS from a track of its own) sent to the side chain.
local settings = os.getenv("QVX_SETTINGS") or ""
local key_db = tonumber(os.getenv("QVX_KEY_DB") or "")

ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(session_dir, "qvx", 48000)
assert(s, "no session")

local tracks = s:new_audio_track(2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()

-- The signal: Ardour's sine generator (parameters: frequency, gain in dB).
local gen = ARDOUR.LuaAPI.new_luaproc(s, "SinGen")
assert(not gen:isnil(), "no sine generator")
track:add_processor_by_index(gen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(gen, 0, 500)
ARDOUR.LuaAPI.set_processor_param(gen, 1, -12)

local fx = ARDOUR.LuaAPI.new_plugin(s, plugin_name, plugin_type, "")
assert(not fx:isnil(), plugin_name .. " not found")
track:add_processor_by_index(fx, 1, nil, true)

-- How Ardour describes each parameter: its label and whether it is a
-- toggle; and the plug-in's outputs beside the audio (meters).
local plug = fx:to_insert():plugin(0)
for j = 0, plug:parameter_count() - 1 do
  local pd = ARDOUR.ParameterDescriptor()
  local _, t = plug:get_parameter_descriptor(j, pd)
  if not plug:parameter_is_control(j) then
    -- an audio port, which Ardour counts with the parameters in LV2
  elseif plug:parameter_is_input(j) then
    print(string.format("QVX-PARAM %d %s|%s", j, tostring(t[2].toggled), t[2].label))
  else
    print(string.format("QVX-METER %s", t[2].label))
  end
end
ARDOUR.LuaAPI.set_processor_param(fx, 16, output_gain)
for index, value in string.gmatch(settings, "(%d+)=(%S+)") do
  assert(ARDOUR.LuaAPI.set_processor_param(fx, tonumber(index), tonumber(value)), "cannot set " .. index)
end

if key_db then
  local keys = s:new_audio_track(1, 2, nil, 1, "Key", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local key = keys:front()
  local key_gen = ARDOUR.LuaAPI.new_luaproc(s, "SinGen")
  key:add_processor_by_index(key_gen, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param(key_gen, 0, 100)
  ARDOUR.LuaAPI.set_processor_param(key_gen, 1, key_db)
  -- The key reaches the plug-in's side chain only, not the master bus.
  local send = ARDOUR.LuaAPI.new_send(s, key, key:amp())
  assert(not send:isnil(), "no send")
  local from = send:to_send():output()
  local insert = fx:to_plugininsert()
  if insert:sidechain_input():isnil() then assert(track:add_sidechain(fx), "cannot add a side chain") end
  local to = insert:sidechain_input()
  assert(not to:isnil(), "the plug-in has no side-chain input")
  -- The send of a mono track has one port: it feeds every side-chain port.
  for c = 0, to:n_ports():n_audio() - 1 do
    from:audio(c % from:n_ports():n_audio()):connect(to:audio(c):name())
  end
  key:output():disconnect_all(nil)
  print("QVX-KEY " .. to:n_ports():n_audio() .. " side-chain ports")
end
print("QVX-OUTPUT-GAIN " .. tostring(ARDOUR.LuaAPI.get_processor_param(fx, 16, true)))

local e = s:simple_export()
e:set_name("qvx")
e:set_folder(export_dir)
e:set_range(0, 96000)
assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")  -- WAV at session rate
assert(e:check_outputs(), "nothing to export")
assert(e:run_export(), "export failed")
print("QVX-EXPORTED")

-- Kept for reopen.lua when asked (QVX_SAVE=1).
if os.getenv("QVX_SAVE") == "1" then
  assert(s:save_state("", false, false, false, false, false) == 0, "cannot save the session")
  print("QVX-SAVED")
end
