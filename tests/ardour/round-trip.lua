-- One half of the session round trip, in Ardour's headless Lua interpreter
-- (ardour7-lua) on the "None (Dummy)" backend. The environment says which:
--   TARV_MODE     "create": a new session with a stereo track that plays the
--                 test source into the plug-in; set parameters, save, export.
--                 "reopen": load that session, save a snapshot (so that the
--                 plug-in hands over its state once more), export again.
--   TARV_FORMAT   "VST3" or "LV2"
--   TARV_SESSION_DIR, TARV_EXPORT_DIR
-- It prints what it did ("value ID X", "saved", "export ok"); the script that
-- runs it judges by that and by the files, not by the exit status.
local dir, mode, kind = os.getenv ("TARV_SESSION_DIR"), os.getenv ("TARV_MODE"), os.getenv ("TARV_FORMAT")

-- Each line goes out at once: Ardour may crash before its buffers would.
local function say (text)
	print (text)
	io.stdout:flush ()
end

-- What the test sets: the plain value (LV2 parameters take plain values)
-- and the normalised one with the parameter's index in the host's list
-- (VST3 parameters are normalised, in the plug-in's order).
local settings = {
	output     = { plain = -6,   normalised = 0.6,  index = 6 },  -- the only one heard while no loop plays
	tempo      = { plain = 165,  normalised = 0.5,  index = 8 },
	room       = { plain = 0.25, normalised = 0.25, index = 14 },
	decay      = { plain = 35,   normalised = 0.35, index = 17 },
	filterMode = { plain = 2,    normalised = 1.0,  index = 18 },
}

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = mode == "create" and create_session (dir, "round-trip", 48000) or load_session (dir, "round-trip")
assert (session, "no session")

local plugin
if mode == "create" then
	local track = session:new_audio_track (2, 2, nil, 1, "tarv", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	track:add_processor_by_index (ARDOUR.LuaAPI.new_luaproc (session, "TARV Test Source"), 0, nil, true)
	if kind == "LV2" then
		plugin = ARDOUR.LuaAPI.new_plugin (session, "urn:ardyx:tarv", ARDOUR.PluginType.LV2, "")
	else
		plugin = ARDOUR.LuaAPI.new_plugin (session, "ABCDEF019182FAEB4172647841727476", ARDOUR.PluginType.VST3, "")
	end
	assert (not plugin:isnil (), "no " .. kind .. " plug-in")
	track:add_processor_by_index (plugin, 1, nil, true)
else
	plugin = session:route_by_name ("tarv"):to_track ():nth_plugin (1)
	assert (not plugin:isnil (), "the plug-in did not come back")
end
say ("plugin " .. plugin:display_name ())

-- A VST3 parameter by its index; an LV2 parameter is a property named by its URI.
local function control (id)
	local automatable = plugin:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local c = automatable:automation_control (parameter, false)
		if kind == "LV2" and c:name () == "property-urn:ardyx:tarv:" .. id then return c end
		if kind == "VST3" and parameter:type () == ARDOUR.AutomationType.PluginAutomation and parameter:id () == settings[id].index then return c end
	end
	error ("no control for " .. id)
end

if mode == "create" then
	for id, value in pairs (settings) do
		control (id):set_value (kind == "LV2" and value.plain or value.normalised, PBD.GroupControlDisposition.NoGroup)
	end
	-- The engine keeps running: let the plug-in's 5 ms glides settle.
	ARDOUR.LuaAPI.usleep (1000000)
end
-- The VST3 controller reports its values; LV2 properties show only what the
-- host sent (the script that runs this reads the LV2 plug-in's saved state).
if kind == "VST3" then
	for id, _ in pairs (settings) do say (string.format ("value %s %.9g", id, control (id):get_value ())) end
end

-- Saved before the export: Ardour 7.3 may crash during or after an export.
if mode == "create" then
	session:save_state ("", false, false, false, false, false)
else
	session:save_state ("reopened", false, false, false, false, false)
end
say ("saved")

local export = session:simple_export ()
assert (export:set_preset ("5b0f0f7e-7a37-4d33-9c2e-1a7a2f0c7a01"), "no export preset")
export:set_folder (os.getenv ("TARV_EXPORT_DIR"))
export:set_range (0, 4 * 48000)
if export:run_export () then say ("export ok") end
close_session ()
quit ()
