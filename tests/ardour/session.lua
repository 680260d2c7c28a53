-- Run by ardour7-lua or ardour8-lua (Ardour's headless Lua session, Dummy audio backend).
--   session.lua create <session folder>   a session with a stereo and a mono audio track, Kestrova
--                                         (VST3) on both with every parameter off its default,
--                                         a test signal through them while the transport rolls,
--                                         and the LV2 build after it on the mono track; saved,
--                                         then closed
--   session.lua check <session folder>    the session reopened: the plug-ins are there with every
--                                         parameter as saved, the LV2 as well, and audio still
--                                         flows
-- Prints "PASS" as its last line when every check held.

local mode, folder = arg[1], arg[2]
local name = "kestrova"

-- Normalised values, as Ardour sets VST3 parameters, each on its parameter's step and none the
-- default: Bass Dynamics 8 dB, Crossover 260 Hz, Mids Dynamics 3 dB, Crossover 4500 Hz,
-- Treble Dynamics 16 dB, Sensitivity 9.
local settings = {
    { name = "Bass Dynamics", value = 8 / 16 },
    { name = "Crossover", value = (260 - 30) / 470 },
    { name = "Mids Dynamics", value = 3 / 16 },
    { name = "Crossover", value = (4500 - 1000) / 4000 },
    { name = "Treble Dynamics", value = 16 / 16 },
    { name = "Sensitivity", value = 9 / 11 },
}

local lv2_uri = "https://kestrova.audio/plugins/kestrova"

local failures = 0
local function check (condition, message)
    if not condition then
        failures = failures + 1
        print ("FAIL " .. message)
    end
end

local function kestrova_on (track, position)
    local proc = track:nth_plugin (position or 1)
    if proc:isnil () then return nil end
    local insert = proc:to_insert ()
    if insert:isnil () or insert:plugin (0):isnil () then return nil end
    return proc, insert:plugin (0)
end

-- Rolls the transport for a while and reads each track's output meter: the signal must have
-- gone through the plug-in and stayed finite.
local function roll_and_meter ()
    Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
    sleep (0.2)
    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    sleep (1.5)
    check (Session:transport_rolling (), "transport did not roll")
    check (Session:transport_sample () > 0, "transport did not move")
    for track in Session:get_tracks ():iter () do
        local level = track:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
        print (string.format ("%s: output peak %.2f dBFS", track:name (), level))
        check (level > -60 and level < 20, track:name () .. ": no sensible output level")
    end
    Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
    sleep (0.3)
end

if mode == "create" then
    assert (create_session (folder, name, 48000), "cannot create the session")

    Session:new_audio_track (2, 2, nil, 1, "Stereo", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    Session:new_audio_track (1, 2, nil, 1, "Mono", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)

    for track in Session:get_tracks ():iter () do
        -- A test signal first in the chain, so that the plug-in processes audio while rolling.
        local signal = ARDOUR.LuaAPI.new_plugin (Session, "ACE Noise", ARDOUR.PluginType.Lua, "")
        assert (not signal:isnil (), "no test signal generator")
        track:add_processor_by_index (signal, 0, nil, true)

        local proc = ARDOUR.LuaAPI.new_plugin (Session, "Kestrova", ARDOUR.PluginType.VST3, "")
        assert (not proc:isnil (), "Ardour has no VST3 plug-in named Kestrova")
        assert (track:add_processor_by_index (proc, 1, nil, true) == 0, "cannot add Kestrova to " .. track:name ())

        local _, plugin = kestrova_on (track)
        print (string.format ("%s: %s (%s), %d parameters", track:name (), plugin:name (), plugin:unique_id (), plugin:parameter_count ()))
        for index, setting in ipairs (settings) do
            check (plugin:parameter_label (index - 1) == setting.name, "parameter " .. (index - 1) .. " is " .. plugin:parameter_label (index - 1))
            ARDOUR.LuaAPI.set_processor_param (proc, index - 1, setting.value)
        end
    end

    -- The LV2 build after it runs at its defaults; lv2-properties.lua sets and automates its
    -- parameters.
    local mono = Session:route_by_name ("Mono"):to_track ()
    local lv2 = ARDOUR.LuaAPI.new_plugin (Session, lv2_uri, ARDOUR.PluginType.LV2, "")
    assert (not lv2:isnil (), "Ardour finds no LV2 plug-in " .. lv2_uri)
    assert (mono:add_processor_by_index (lv2, 2, nil, true) == 0, "cannot add the LV2 to Mono")

    roll_and_meter ()
    check (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
    close_session ()
elseif mode == "check" then
    assert (load_session (folder, name), "cannot reopen the session")

    local tracks = 0
    for track in Session:get_tracks ():iter () do
        tracks = tracks + 1
        local proc, plugin = kestrova_on (track)
        check (proc ~= nil, track:name () .. ": Kestrova is missing")
        if proc then
            check (plugin:name () == "Kestrova", track:name () .. ": the plug-in is " .. plugin:name ())
            check (plugin:unique_id () == "5653544876336B6B657374726F766100", track:name () .. ": class ID " .. plugin:unique_id ())
            for index, setting in ipairs (settings) do
                local value = ARDOUR.LuaAPI.get_processor_param (proc, index - 1, true)
                print (string.format ("%s: %s = %.7f", track:name (), setting.name, value))
                -- Saved as text with at least single precision and snapped to the same step.
                check (math.abs (value - setting.value) < 1e-6,
                       string.format ("%s: %s is %.7f, saved %.7f", track:name (), setting.name, value, setting.value))
            end
        end
    end
    check (tracks == 2, "the session has " .. tracks .. " tracks")

    local _, lv2 = kestrova_on (Session:route_by_name ("Mono"):to_track (), 2)
    check (lv2 ~= nil and lv2:unique_id () == lv2_uri, "the LV2 on Mono is missing")

    roll_and_meter ()
    close_session ()
else
    error ("usage: session.lua create|check <session folder>")
end

print (failures == 0 and "PASS" or (failures .. " failures"))
quit ()
