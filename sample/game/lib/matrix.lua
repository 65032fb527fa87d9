-- matrix: 4x4 transforms as flat lists of 16 numbers, row by row, acting on column
-- vectors (p' = M p). multiply(a, b) applies b first, then a. Rotations follow the engine's
-- own: about +z, x' = x cos a - y sin a, y' = x sin a + y cos a.

matrix = {}

function matrix.identity()
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }
end

function matrix.multiply(a, b)
    local m = {}
    for row = 0, 3 do
        for col = 1, 4 do
            local sum = 0
            for k = 1, 4 do
                sum = sum + a[row * 4 + k] * b[(k - 1) * 4 + col]
            end
            m[row * 4 + col] = sum
        end
    end
    return m
end

function matrix.transpose(a)
    local m = {}
    for row = 0, 3 do
        for col = 0, 3 do
            m[row * 4 + col + 1] = a[col * 4 + row + 1]
        end
    end
    return m
end

function matrix.translation(x, y, z)
    return { 1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1 }
end

function matrix.scaling(x, y, z)
    return { x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 }
end

-- The rotation by angle radians about the axis (x, y, z), which need not have length 1;
-- a zero axis gives the identity.
function matrix.rotation(x, y, z, angle)
    local length = math.sqrt(x * x + y * y + z * z)
    if length == 0 then
        return matrix.identity()
    end
    x, y, z = x / length, y / length, z / length
    local c, s = math.cos(angle), math.sin(angle)
    local t = 1 - c
    return {
        t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,
        t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,
        t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0,
        0, 0, 0, 1,
    }
end

-- The point (x, y, z) transformed, divided by w when the matrix is projective.
function matrix.apply(m, x, y, z)
    local rx = m[1] * x + m[2] * y + m[3] * z + m[4]
    local ry = m[5] * x + m[6] * y + m[7] * z + m[8]
    local rz = m[9] * x + m[10] * y + m[11] * z + m[12]
    local w = m[13] * x + m[14] * y + m[15] * z + m[16]
    if w ~= 1 and w ~= 0 then
        return rx / w, ry / w, rz / w
    end
    return rx, ry, rz
end

-- The direction (x, y, z) transformed, without the translation.
function matrix.apply_direction(m, x, y, z)
    return m[1] * x + m[2] * y + m[3] * z,
        m[5] * x + m[6] * y + m[7] * z,
        m[9] * x + m[10] * y + m[11] * z
end

-- Whether two matrices agree within epsilon (default 1e-9) in every entry.
function matrix.near(a, b, epsilon)
    epsilon = epsilon or 1e-9
    for i = 1, 16 do
        if math.abs(a[i] - b[i]) > epsilon then
            return false
        end
    end
    return true
end
