-- Ardour's view of the factory presets, in its headless Lua interpreter
-- (ardour7-lua) on the "None (Dummy)" backend: a new session with one
-- stereo track and the plug-in, then every preset Ardour lists for it, then
-- (if TARV_PRESET names one) that preset loaded and the session saved.
--   TARV_FORMAT       "VST3" or "LV2"
--   TARV_SESSION_DIR  where the session goes
--   TARV_PRESET       the label of the preset to load, or empty
-- It prints "preset LABEL | URI" per preset, then "loaded" and "saved"; the
-- script that runs it judges by that and by the saved session.
local dir, kind, wanted = os.getenv ("TARV_SESSION_DIR"), os.getenv ("TARV_FORMAT"), os.getenv ("TARV_PRESET")

local function say (text)
	print (text)
	io.stdout:flush ()
end

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (dir, "presets", 48000)
assert (session, "no session")

local track = session:new_audio_track (2, 2, nil, 1, "tarv", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local processor
if kind == "LV2" then
	processor = ARDOUR.LuaAPI.new_plugin (session, "urn:ardyx:tarv", ARDOUR.PluginType.LV2, "")
else
	processor = ARDOUR.LuaAPI.new_plugin (session, "ABCDEF019182FAEB4172647841727476", ARDOUR.PluginType.VST3, "")
end
assert (not processor:isnil (), "no " .. kind .. " plug-in")
track:add_processor_by_index (processor, 0, nil, true)

local plugin = processor:to_insert ():plugin (0)
for preset in plugin:get_info ():get_presets (false):iter () do
	say ("preset " .. preset.label .. " | " .. preset.uri)
end

if wanted ~= nil and wanted ~= "" then
	local record = plugin:preset_by_label (wanted)
	assert (record, "Ardour has no preset " .. wanted)
	assert (plugin:load_preset (record), "Ardour could not load " .. wanted)
	say ("loaded")
	session:save_state ("", false, false, false, false, false)
	say ("saved")
end
close_session ()
quit ()
