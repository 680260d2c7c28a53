-- Run by ardour7-lua or ardour8-lua (Ardour's headless Lua session, Dummy audio backend).
--   lv2-properties.lua create <session folder>   a session with the LV2 build on a stereo track:
--                                                Ardour lists its six parameters as automatable
--                                                property controls; one of them is set from
--                                                Ardour; saved, then closed
--   lv2-properties.lua check <session folder>    the session reopened and played: the plug-in
--                                                keeps every value; then played again with an
--                                                automation lane in Play mode: the plug-in follows
-- A property control shows only a value that Ardour itself gave it since the session was opened
-- (from the user, a script or automation): it reads 0 after the plug-in is added and after a
-- reopen, whatever the plug-in reports. So the plug-in's values are read where Ardour keeps them,
-- in the LV2 state it saves with the session; both are printed at each step.
-- Prints "PASS" as its last line when every check held.

local mode, folder = arg[1], arg[2]
local name = "kestrova"
local lv2_uri = "https://kestrova.audio/plugins/kestrova"

-- Parameter IDs and defaults; the LV2 property of an ID has its leading digit written as "_".
local ids = { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" }
local defaults = { ["10b_companddBIn"] = 0, xo_freqSplit1 = 200, ["11m_companddBIn"] = 0,
                   xo_freqSplit2 = 3000, ["12t_companddBIn"] = 0, ["13floor"] = 5 }
local set_from_ardour = { id = "xo_freqSplit1", value = 400 }
local automated = { id = "13floor", value = 9 }

local failures = 0
local function check (condition, message)
    if not condition then
        failures = failures + 1
        print ("FAIL " .. message)
    end
end

local function kestrova_lv2 ()
    local proc = Session:route_by_name ("Stereo"):to_track ():nth_plugin (0)
    assert (not proc:isnil () and proc:to_insert ():plugin (0):unique_id () == lv2_uri, "the LV2 is missing")
    return proc
end

-- Ardour's property control of each parameter, by ID.
local function property_controls (proc)
    local controls = {}
    local automatable = proc:to_automatable ()
    for parameter in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (parameter, false)
        for _, id in ipairs (ids) do
            if control:name () == "property-" .. lv2_uri .. ":" .. id:gsub ("^%d", "_") then
                controls[id] = control
            end
        end
    end
    return controls
end

-- The plug-in's values in the LV2 state that Ardour saved last.
local saved_values = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "lv2-state.lua")

local function roll ()
    Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
    sleep (0.2)
    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    sleep (1)
    check (Session:transport_rolling (), "transport did not roll")
    Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
    sleep (0.3)
end

-- Saves the session, prints what Ardour's controls and the plug-in's saved state hold, and checks
-- the plug-in's values.
local function save_and_check (proc, step, expected)
    check (Session:save_state ("", false, false, false, false, false) == 0, step .. ": save failed")
    local controls, values = property_controls (proc), saved_values (proc, defaults)
    local shown, held = {}, {}
    for _, id in ipairs (ids) do
        shown[#shown + 1] = string.format ("%s=%g", id, controls[id]:get_value ())
        held[#held + 1] = string.format ("%s=%g", id, values[id])
        check (values[id] == (expected[id] or defaults[id]),
               string.format ("%s: the plug-in holds %s=%g", step, id, values[id]))
    end
    print (step .. ": Ardour shows " .. table.concat (shown, " "))
    print (step .. ": the plug-in holds " .. table.concat (held, " "))
    return controls
end

local expected = { [set_from_ardour.id] = set_from_ardour.value }

if mode == "create" then
    assert (create_session (folder, name, 48000), "cannot create the session")
    Session:new_audio_track (2, 2, nil, 1, "Stereo", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    local lv2 = ARDOUR.LuaAPI.new_plugin (Session, lv2_uri, ARDOUR.PluginType.LV2, "")
    assert (not lv2:isnil (), "Ardour finds no LV2 plug-in " .. lv2_uri)
    assert (Session:route_by_name ("Stereo"):to_track ():add_processor_by_index (lv2, 0, nil, true) == 0, "cannot add the LV2")

    local proc = kestrova_lv2 ()
    local controls = property_controls (proc)
    for _, id in ipairs (ids) do
        check (controls[id] ~= nil, "no property control for " .. id)
        check (controls[id] and not controls[id]:alist ():isnil (), id .. " has no automation lane")
    end

    roll ()
    save_and_check (proc, "added", {})

    controls[set_from_ardour.id]:set_value (set_from_ardour.value, PBD.GroupControlDisposition.NoGroup)
    roll ()
    controls = save_and_check (proc, "set from Ardour", expected)
    check (controls[set_from_ardour.id]:get_value () == set_from_ardour.value, "Ardour lost the value it set")
    close_session ()
elseif mode == "check" then
    assert (load_session (folder, name), "cannot reopen the session")
    local proc = kestrova_lv2 ()
    roll ()
    local controls = save_and_check (proc, "reopened", expected)

    local lane = controls[automated.id]
    lane:alist ():add (Temporal.timepos_t (0), automated.value, false, true)
    lane:set_automation_state (ARDOUR.AutoState.Play)
    roll ()
    expected[automated.id] = automated.value
    save_and_check (proc, "automated", expected)
    close_session ()
else
    error ("usage: lv2-properties.lua create|check <session folder>")
end

print (failures == 0 and "PASS" or (failures .. " failures"))
quit ()
