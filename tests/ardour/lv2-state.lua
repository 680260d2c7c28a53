-- Loaded with dofile by the Ardour Lua scripts that check the values the LV2 build holds; returns
--   saved_values (proc, defaults)   the plug-in's values by parameter ID in the LV2 state that
--                                   Ardour saved last for the processor
-- JUCE's wrapper stores the processor's state as one string: JUCE's base64 form ("<size>.<digits>",
-- six bits a digit, lowest bits first) of the parameter tree in JUCE's binary format, where a
-- parameter's child without a "value" stands for its default.

local function read_file (path)
    local file = assert (io.open (path, "rb"), "cannot read " .. path)
    local text = file:read ("a")
    file:close ()
    return text
end

return function (proc, defaults)
    local id = proc:to_stateful ():id ():to_s ()
    local root = Session:path () .. "/"
    local session_file = read_file (root .. Session:name () .. ".ardour")
    local state_dir = assert (session_file:match ('<Processor id="' .. id .. '".-state%-dir="([^"]+)"'), "no LV2 state")
    local state = read_file (root .. "plugins/" .. id .. "/" .. state_dir .. "/state.ttl")
    local size, digits = assert (state:match ('StateString> "(%d+)%.([^"]*)"'))

    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local bytes, bits, count = {}, 0, 0
    for digit in digits:gmatch (".") do
        bits = bits | ((alphabet:find (digit, 1, true) - 1) << count)
        count = count + 6
        if count >= 8 then
            bytes[#bytes + 1] = string.char (bits & 0xff)
            bits, count = bits >> 8, count - 8
        end
    end
    local data = table.concat (bytes):sub (1, tonumber (size))

    -- A tree: its type, its properties (a name, then a value record: size, marker, payload; 4 is a
    -- double, 5 a string) and its children, with counts as a byte count and the bytes of the number.
    local pos = 1
    local function text ()
        local stop = data:find ("\0", pos, true)
        local result = data:sub (pos, stop - 1)
        pos = stop + 1
        return result
    end
    local function number ()
        local length, result = data:byte (pos) & 0x7f, 0
        for i = 1, length do
            result = result | (data:byte (pos + i) << (8 * (i - 1)))
        end
        pos = pos + 1 + length
        return result
    end
    local function tree ()
        local node = { properties = {}, children = {} }
        text ()
        for _ = 1, number () do
            local property, size = text (), number ()
            local marker = data:byte (pos)
            if marker == 4 then
                node.properties[property] = string.unpack ("<d", data, pos + 1)
            elseif marker == 5 then
                node.properties[property] = data:sub (pos + 1, pos + size - 2)
            end
            pos = pos + size
        end
        for _ = 1, number () do
            node.children[#node.children + 1] = tree ()
        end
        return node
    end

    local values = {}
    for _, child in ipairs (tree ().children) do
        local child_id = child.properties.id
        values[child_id] = child.properties.value or defaults[child_id]
    end
    return values
end
