-- Renders two seconds of a sine through QVX-1 in a headless session with
-- the dummy backend, with Output Gain set from the session.
-- Arguments come from the environment: QVX_SESSION_DIR, QVX_EXPORT_DIR,
-- QVX_PLUGIN (a VST 2 plug-in's name or an LV2 plug-in's URI),
-- QVX_PLUGIN_TYPE (LXVST or LV2), QVX_OUTPUT_GAIN (as the format carries it:
-- normalized in VST 2, in dB in LV2).
local session_dir = os.getenv("QVX_SESSION_DIR")
local export_dir = os.getenv("QVX_EXPORT_DIR")
local plugin_name = os.getenv("QVX_PLUGIN")
local plugin_type = ARDOUR.PluginType[os.getenv("QVX_PLUGIN_TYPE")]
local output_gain = tonumber(os.getenv("QVX_OUTPUT_GAIN"))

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
print("QVX-OUTPUT-GAIN " .. tostring(ARDOUR.LuaAPI.get_processor_param(fx, 16, true)))

local e = s:simple_export()
e:set_name("qvx")
e:set_folder(export_dir)
e:set_range(0, 96000)
assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")  -- WAV at session rate
assert(e:check_outputs(), "nothing to export")
assert(e:run_export(), "export failed")
print("QVX-EXPORTED")
