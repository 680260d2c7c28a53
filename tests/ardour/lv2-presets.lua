-- Run by ardour7-lua or ardour8-lua (Ardour's headless Lua session, Dummy audio backend).
--   lv2-presets.lua <session folder>   Ardour lists every factory preset of the LV2 build under
--                                      its label and address; on a stereo track each preset in
--                                      turn is applied by its label and the session saved: the
--                                      plug-in holds that preset's values
-- Prints "PASS" as its last line when every check held.

local folder = arg[1]
local lv2_uri = "https://kestrova.audio/plugins/kestrova"
local saved_values = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "lv2-state.lua")

-- Parameter IDs in layout order: Bass Dynamics, the low Crossover, Mids Dynamics, the high
-- Crossover, Treble Dynamics and Sensitivity.
local ids = { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" }

-- Each preset's label, its address under lv2_uri .. "/presets/" and its values in the order above.
local presets = {
    { "Kick Punch", "kick-punch", { 9, 120, 3, 3000, 0, 6 } },
    { "Snare Crack", "snare-crack", { 0, 200, 8, 2500, 6, 6 } },
    { "Drum Bus", "drum-bus", { 5, 150, 4, 3500, 4, 5 } },
    { "Hi-Hats Forward", "hi-hats-forward", { 0, 200, 0, 4500, 9, 7 } },
    { "Acoustic Guitar Pick", "acoustic-guitar-pick", { 0, 250, 5, 2500, 7, 8 } },
    { "Bass Pluck", "bass-pluck", { 6, 100, 7, 2000, 0, 7 } },
    { "Piano Attacks", "piano-attacks", { 2, 200, 5, 3000, 3, 8 } },
    { "Percussion Loop", "percussion-loop", { 3, 250, 6, 3000, 8, 6 } },
    { "More Life", "more-life", { 3, 200, 3, 3000, 3, 5 } },
    { "Maximum", "maximum", { 16, 200, 16, 3000, 16, 11 } },
}

local failures = 0
local function check (condition, message)
    if not condition then
        failures = failures + 1
        print ("FAIL " .. message)
    end
end

assert (create_session (folder, "kestrova", 48000), "cannot create the session")

-- The presets that Ardour lists for the plug-in, as its plug-in selector does: label to address.
local listed = {}
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    if info.unique_id == lv2_uri and info.type == ARDOUR.PluginType.LV2 then
        for preset in info:get_presets (false):iter () do
            print (string.format ("listed: %q %s", preset.label, preset.uri))
            listed[preset.label] = preset.uri
        end
    end
end
for _, preset in ipairs (presets) do
    local label, uri = preset[1], lv2_uri .. "/presets/" .. preset[2]
    check (listed[label] == uri, string.format ("%s is listed as %s", label, listed[label]))
end

Session:new_audio_track (2, 2, nil, 1, "Stereo", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local proc = ARDOUR.LuaAPI.new_plugin (Session, lv2_uri, ARDOUR.PluginType.LV2, "")
assert (not proc:isnil (), "Ardour finds no LV2 plug-in " .. lv2_uri)
assert (Session:route_by_name ("Stereo"):to_track ():add_processor_by_index (proc, 0, nil, true) == 0, "cannot add the LV2")
local plugin = proc:to_insert ():plugin (0)

for _, preset in ipairs (presets) do
    local label, expected = preset[1], preset[3]
    local record = plugin:preset_by_label (label)
    check (record and record.valid and plugin:load_preset (record), "cannot apply " .. label)
    check (Session:save_state ("", false, false, false, false, false) == 0, label .. ": save failed")
    local values, held = saved_values (proc, {}), {}
    for index, id in ipairs (ids) do
        held[#held + 1] = string.format ("%s=%g", id, values[id])
        check (values[id] == expected[index], string.format ("%s: the plug-in holds %s=%g, the preset %g", label, id, values[id], expected[index]))
    end
    print (label .. ": the plug-in holds " .. table.concat (held, " "))
end
close_session ()

print (failures == 0 and "PASS" or (failures .. " failures"))
quit ()
