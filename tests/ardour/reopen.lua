-- Opens the session render.lua saved, prints the plug-in's parameters as
-- the reopened session has them ("QVX-REOPENED INDEX VALUE") and exports it
-- again. Arguments from the environment: QVX_SESSION_DIR, QVX_EXPORT_DIR.
local session_dir = os.getenv("QVX_SESSION_DIR")
local export_dir = os.getenv("QVX_EXPORT_DIR")

ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(session_dir, "qvx")
assert(s, "cannot open the saved session")

local track = s:route_by_name("Test")
assert(not track:isnil(), "no track in the saved session")
local fx = track:nth_plugin(1)
assert(not fx:isnil(), "no plug-in on the saved track")
local plug = fx:to_insert():plugin(0)
for j = 0, plug:parameter_count() - 1 do
  if plug:parameter_is_control(j) and plug:parameter_is_input(j) then
    print(string.format("QVX-REOPENED %d %.6f", j, ARDOUR.LuaAPI.get_processor_param(fx, j, true)))
  end
end

local e = s:simple_export()
e:set_name("qvx")
e:set_folder(export_dir)
e:set_range(0, 96000)
assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert(e:check_outputs(), "nothing to export")
assert(e:run_export(), "export failed")
print("QVX-EXPORTED")
