-- session.lua -- drives headless Ardour 7 (ardour7-lua) as a real VST3 host for
-- KELSTRON: builds or reopens a session, sets and reads parameters through the
-- host, renders the instrument track offline and saves the session.
--
-- Run by run_daw_test.sh; every input comes from the environment:
--   MODE          create | reopen
--   SESSION_DIR   session folder (create: must not exist yet)
--   SESSION_NAME  session name                                  (kelstron)
--   PLUGIN_NAME   plug-in name as scanned                       (KELSTRON)
--   SECONDS_LEN   rendered range [0, SECONDS_LEN) in seconds    (5)
--   TEMPO_BPM     create: session tempo set at 0; reopen: tempo expected back (120)
--   PHRASE        create only: notes "start:length:note:velocity" in seconds,
--                 separated by commas; empty means no MIDI region at all
--   PARAMS        "Name=value" pairs separated by semicolons, values normalised
--                 0..1 as the host sees VST3 parameters; create sets them,
--                 reopen expects them back
--   OUT_NAME      name of the rendered (bounced) region      (render)
--
-- Prints "PLUGIN:", "TEMPO:", "VALUE:", "NOTE:" and "OUTPUT: path" lines (one
-- OUTPUT per rendered channel file) and finally "RESULT: OK", or
-- "RESULT: FAILED reason" with a non-zero exit.

local mode      = os.getenv ("MODE") or "create"
local dir       = assert (os.getenv ("SESSION_DIR"), "SESSION_DIR not set")
local name      = os.getenv ("SESSION_NAME") or "kelstron"
local want      = os.getenv ("PLUGIN_NAME") or "KELSTRON"
local seconds   = tonumber (os.getenv ("SECONDS_LEN") or "5")
local bpm       = tonumber (os.getenv ("TEMPO_BPM") or "120")
local phrase_s  = os.getenv ("PHRASE") or ""
local params_s  = os.getenv ("PARAMS") or ""
local out_name  = os.getenv ("OUT_NAME") or "render"
local rate      = 48000
local ticks_per_beat = 1920 -- Temporal::ticks_per_beat in Ardour 7

local function step (...) print ("STEP:", ...) end
local function wait_cycles (n) return ARDOUR.LuaAPI.wait_for_process_callback (n, 5000) end

local function split (s, sep)
	local out = {}
	for piece in string.gmatch (s, "[^" .. sep .. "]+") do out[#out + 1] = piece end
	return out
end

-- "Cutoff=0.5;Distortion On=0" -> { {name="Cutoff", value=0.5}, ... }
local function parse_params (s)
	local out = {}
	for _, pair in ipairs (split (s, ";")) do
		local k, v = string.match (pair, "^%s*(.-)%s*=%s*([-%d.eE+]+)%s*$")
		assert (k and tonumber (v), "bad PARAMS entry: " .. pair)
		out[#out + 1] = { name = k, value = tonumber (v) }
	end
	return out
end

-- "0.75:0.5:41:64,..." -> { {start=0.75, length=0.5, note=41, velocity=64}, ... }
local function parse_phrase (s)
	local out = {}
	for _, item in ipairs (split (s, ",")) do
		local f = split (item, ":")
		assert (#f == 4, "bad PHRASE entry: " .. item)
		out[#out + 1] = { start = tonumber (f[1]), length = tonumber (f[2]), note = math.floor (tonumber (f[3])), velocity = math.floor (tonumber (f[4])) }
	end
	return out
end

-- Seconds at the session's constant tempo -> Temporal.Beats, via whole ticks.
local function beats_at (secs)
	local ticks = math.floor (secs * bpm / 60 * ticks_per_beat + 0.5)
	return Temporal.Beats (ticks // ticks_per_beat, ticks % ticks_per_beat)
end

local function find_instrument_route (s)
	for r in s:get_routes ():iter () do
		if not r:the_instrument ():isnil () then return r end
	end
	return nil
end

-- Index of the plug-in parameter whose host-visible name is exactly `label`.
local function param_index (plug, label)
	for i = 0, plug:parameter_count () - 1 do
		if plug:parameter_label (i) == label then return i end
	end
	error ("no parameter named " .. label)
end

local function session_tempo ()
	return Temporal.TempoMap.read ():quarters_per_minute_at (Temporal.timepos_t (0))
end

local function report_plugin (plug)
	print (string.format ("PLUGIN: name=%q vendor=%q uid=%s parameters=%d",
		plug:name (), plug:maker (), plug:unique_id (), plug:parameter_count ()))
end

-- Reads every named parameter back through the host's control; each must equal
-- `expected` within `tolerance`. (What the plug-in itself holds is checked
-- separately, in the state chunk the host saved.)
local function read_back (iproc, plug, params, tolerance)
	for _, p in ipairs (params) do
		local value = ARDOUR.LuaAPI.get_processor_param (iproc, param_index (plug, p.name), true)
		print (string.format ("VALUE: %s=%.9g", p.name, value))
		assert (math.abs (value - p.value) <= tolerance,
			string.format ("%s reads %.9g through the host, expected %.9g", p.name, value, p.value))
	end
end

-- Records about one second from Ardour's virtual keyboard into the armed track:
-- Ardour 7.3's Lua API has no call that creates an empty MIDI region, so a short
-- real-time take makes one, whose notes are then replaced.
local function record_region (s, track)
	local vkbd
	local _, t = s:engine ():get_ports (ARDOUR.DataType ("midi"), ARDOUR.PortList ())
	for p in t[2]:iter () do
		if string.find (p:name (), "x-virtual-keyboard", 1, true) then vkbd = p:to_asyncmidiport () end
	end
	assert (vkbd and not vkbd:isnil (), "no x-virtual-keyboard port")
	local tin = track:input ():nth (0)
	assert (vkbd:connect (tin:name ()) == 0, "cannot connect the virtual keyboard to " .. tin:name ())

	local function send (b1, b2, b3)
		local parser = ARDOUR.RawMidiParser ()
		parser:process_byte (b1); parser:process_byte (b2)
		assert (parser:process_byte (b3), "bad MIDI message")
		vkbd:write (parser:midi_buffer (), parser:buffer_size (), 0)
	end

	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	s:maybe_enable_record (false)
	s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 200 do
		if s:actively_recording () then break end
		ARDOUR.LuaAPI.usleep (10000)
	end
	assert (s:actively_recording (), "transport did not start recording")
	for _, n in ipairs ({ 60, 64, 67 }) do
		send (0x90, n, 100); ARDOUR.LuaAPI.usleep (100000)
		send (0x80, n, 0); ARDOUR.LuaAPI.usleep (50000)
	end
	ARDOUR.LuaAPI.usleep (550000)
	s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 300 do
		if s:transport_stopped () then break end
		ARDOUR.LuaAPI.usleep (10000)
	end
	-- the butler finishes the capture pass (writes the .mid file, makes the region)
	ARDOUR.LuaAPI.usleep (500000)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	s:disable_record (false, false)
	vkbd:disconnect_all ()

	local pl = track:to_track ():playlist ()
	assert (pl:n_regions () >= 1, "recording produced no MIDI region")
	local region
	for r in pl:region_list ():iter () do region = region or r end
	assert (not region:to_midiregion ():isnil (), "recorded region is not a MIDI region")
	return region
end

-- Replaces the region's notes by the phrase and stretches it over the render range.
local function write_phrase (s, region, phrase)
	local model = region:to_midiregion ():model ()
	local cmd = model:new_note_diff_command ("set phrase")
	for n in ARDOUR.LuaAPI.note_list (model):iter () do cmd:remove (n) end
	for _, e in ipairs (phrase) do
		local on = beats_at (e.start)
		local len = beats_at (e.start + e.length) - on
		cmd:add (ARDOUR.LuaAPI.new_noteptr (0, on, len, e.note, e.velocity))
	end
	model:apply_command (s, cmd)
	region:set_position (Temporal.timepos_t (0))
	region:set_length (Temporal.timecnt_t (math.floor (seconds * rate)))

	local notes = ARDOUR.LuaAPI.note_list (model)
	for n in notes:iter () do
		print (string.format ("NOTE: t=%s len=%s note=%d vel=%d", n:time ():str (), n:length ():str (), n:note (), n:velocity ()))
	end
	assert (notes:size () == #phrase, string.format ("region holds %d notes, phrase has %d", notes:size (), #phrase))
end

-- Offline render of the track through its instrument (Ardour's "bounce with
-- processing"): one mono file per output channel, listed as OUTPUT lines.
-- Ardour's headless export path is unreliable in 7.3; the bounce is not.
local function render (track)
	local br = track:to_track ():bounce_range (0, math.floor (seconds * rate), ARDOUR.InterThreadInfo (), track:main_outs (), false, out_name)
	assert (not br:isnil (), "bounce failed")
	local ar = br:to_audioregion ()
	assert (ar:n_channels () == 2, "bounce has " .. ar:n_channels () .. " channels, expected 2")
	for i = 0, ar:n_channels () - 1 do
		print ("OUTPUT: " .. br:source (i):to_filesource ():path ())
	end
end

local function create ()
	local s = create_session (dir, name, rate)
	assert (s, "create_session failed (does " .. dir .. " exist already?)")

	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (tm)
	print (string.format ("TEMPO: %.6g", session_tempo ()))
	assert (math.abs (session_tempo () - bpm) < 1e-6, "session tempo did not take")

	local pi = ARDOUR.LuaAPI.new_plugin_info (want, ARDOUR.PluginType.VST3)
	assert (not pi:isnil (), "plug-in not found: " .. want .. " (not scanned?)")
	local tl = s:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, pi, nil, nil, 1, "KELSTRON", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert (tl:size () == 1, "new_midi_track failed")
	local track = tl:front ()
	local iproc = track:the_instrument ()
	assert (not iproc:isnil (), "track has no instrument")
	local plug = iproc:to_insert ():plugin (0)
	report_plugin (plug)

	local params = parse_params (params_s)
	for _, p in ipairs (params) do
		assert (ARDOUR.LuaAPI.set_processor_param (iproc, param_index (plug, p.name), p.value), "cannot set " .. p.name)
	end
	wait_cycles (4)
	read_back (iproc, plug, params, 1e-6)

	local phrase = parse_phrase (phrase_s)
	if #phrase > 0 then
		write_phrase (s, record_region (s, track), phrase)
	end
	-- the session range (what a later export of the saved session renders) is
	-- made by the recording; a session without a region has none
	local range = s:locations ():session_range_location ()
	if range then range:set (Temporal.timepos_t (0), Temporal.timepos_t (math.floor (seconds * rate))) end
	-- After a note edit the playlist's event cache is rebuilt by the butler;
	-- rendering before that plays the old notes. Park at 0 and let it catch up.
	s:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	wait_cycles (8)
	ARDOUR.LuaAPI.usleep (500000)
	wait_cycles (8)

	render (track)
	s:save_state ("", false, false, false, false, false)
end

local function reopen ()
	local s = load_session (dir, name)
	assert (s, "load_session failed: " .. dir)
	print (string.format ("TEMPO: %.6g", session_tempo ()))
	assert (math.abs (session_tempo () - bpm) < 1e-6, "reopened session has another tempo")
	local track = find_instrument_route (s)
	assert (track, "reopened session has no instrument track")
	local iproc = track:the_instrument ()
	local plug = iproc:to_insert ():plugin (0)
	report_plugin (plug)
	read_back (iproc, plug, parse_params (params_s), 1e-6)
	render (track)
	s:save_state ("", false, false, false, false, false)
end

local function main ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "ardour", "")
	assert (backend and not backend:isnil (), "cannot select the Dummy backend")
	if mode == "create" then create () elseif mode == "reopen" then reopen () else error ("unknown MODE " .. mode) end
	return true
end

-- Drop every Lua reference to session objects before closing the session, so
-- that no shared pointer held by Lua outlives it.
local ok, res = pcall (main)
collectgarbage (); collectgarbage ()
close_session ()
if not ok then print ("RESULT: FAILED " .. tostring (res)); error ("session script failed", 0) end
print ("RESULT: OK")
