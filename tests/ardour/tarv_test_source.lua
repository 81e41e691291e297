ardour {
	["type"]    = "dsp",
	name        = "TARV Test Source",
	category    = "Utility",
	license     = "GPL",
	author      = "Ardyx",
	description = [[A tone burst on every beat at 120 BPM, computed from the transport position, so that every export hears the same input]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
	sampleRate = rate
end

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_sample ()
	local rolling = Session:transport_rolling ()
	for c = 1, #outs do
		local out = outs[c]:array ()
		for s = 1, n_samples do
			local value = 0
			if rolling then
				local t = (start + s - 1) / sampleRate
				local sinceBeat = (t * 2) % 1 / 2
				value = 0.5 * math.exp (-18 * sinceBeat) * math.sin (2 * math.pi * 220 * c * t)
			end
			out[s] = value
		end
	end
end
