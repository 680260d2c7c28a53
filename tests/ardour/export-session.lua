-- Run by ardour7-lua or ardour8-lua: records a take of the Dummy backend's square wave on a stereo track, puts
-- Kestrova (VST3) on the track with the settings given as plain values, saves and closes.
--   export-session.lua <session folder> <bass> <low crossover> <mids> <high crossover> <treble> <sensitivity>
-- Prints "PASS" as its last line when it got that far.

local folder = arg[1]
local plain = { tonumber (arg[2]), tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5]), tonumber (arg[6]), tonumber (arg[7]) }
local ranges = { { 0, 16 }, { 30, 500 }, { 0, 16 }, { 1000, 5000 }, { 0, 16 }, { 0, 11 } }

-- Square-wave edges are attacks for every band's detector.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend:set_device_name ("Square Wave") == 0, "the Dummy backend has no square wave")
assert (create_session (folder, "take", 48000), "cannot create the session")

local track = Session:new_audio_track (2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
sleep (3)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep (1)
Session:disable_record (false, false)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
assert (track:playlist ():region_list ():size () == 1, "no take recorded")
-- Without its fades the region plays back the take's samples unchanged.
for region in track:playlist ():region_list ():iter () do
    local take = region:to_audioregion ()
    take:set_fade_in_active (false)
    take:set_fade_out_active (false)
end

local proc = ARDOUR.LuaAPI.new_plugin (Session, "Kestrova", ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "Ardour has no VST3 plug-in named Kestrova")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "cannot add Kestrova")
for index, value in ipairs (plain) do
    local range = ranges[index]
    ARDOUR.LuaAPI.set_processor_param (proc, index - 1, (value - range[1]) / (range[2] - range[1]))
end

assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
close_session ()
print ("PASS")
quit ()
