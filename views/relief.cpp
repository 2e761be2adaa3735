// The relief view: the canvas as a turning cloud of points, in five projections.
#include "views/relief.h"

#include "state/canvas.h"
#include "vector/vector.h"
#include "views/tables.h"

#include <cmath>

float reliefAngleX, reliefAngleY, reliefAngleZ;
float reliefSpinX, reliefSpinY, reliefSpinZ;
float reliefDepth;
float reliefDepthSpeed;
int32_t reliefRingPerRow;
float rotatedX, rotatedY;

namespace {

constexpr int cx = canvasWidth / 2;
constexpr int cy = canvasHeight / 2;

// Radians per 256th of a turn (a hair below 2 pi / 256).
constexpr double radiansPer256th = 0.02454368985415403;
// Ring angle step per painted sample of a cylinder row, in 256ths of a turn.
constexpr float ringStep = 520.0f / canvasWidth;

struct Turned {
    float x, y;
};

// The turn of rotatePoint256 given its single-precision cosine and its sine.
inline Turned turn(float a, float b, float cosine, double sine)
{
    return {static_cast<float>(static_cast<double>(a * cosine) - b * sine),
            static_cast<float>(static_cast<double>(b * cosine) + a * sine)};
}

// The ring angle after k painted samples is k ring steps; its cosine and sine
// are the same every frame, so they are tabled, as far as a frame has needed
// them: a ring that restarts on every row never needs more than one row's
// samples, and start-up pays for no more than it uses.
constexpr int sampleRows = (canvasHeight - 2 - 2 + 1) / 2;
constexpr int sampleColumns = (canvasWidth - 2 - 2 + 1) / 2;
constexpr int maxRingSamples = sampleRows * sampleColumns;

struct RingTable {
    float cosine[maxRingSamples];
    double sine[maxRingSamples];
    int filled = 0;
    float t = 0.0f;  // angle of entry `filled`, in 256ths of a turn, summed step by step

    // Makes entries 0..count - 1 ready.
    void fillTo(int count)
    {
        for (; filled < count; filled++) {
            const double theta = t * radiansPer256th;
            cosine[filled] = static_cast<float>(std::cos(theta));
            sine[filled] = std::sin(theta);
            t += ringStep;
        }
    }
};

RingTable& ringTable()
{
    static RingTable table;
    return table;
}

// One frame's turn: cosines and sines of the three angles.
struct Turn {
    float cosX, sinX, cosY, sinY, cosZ, sinZ;
};

// Screen coordinates come from floats that may be huge or NaN: a coordinate is
// taken only when its truncation lands strictly inside the picture, tested on
// the float before any conversion. For the whole-sum projections the sum v
// must truncate into 1..size - 2.
inline bool insideSum(float v, int size)
{
    return v >= 1.0f && v < static_cast<float>(size - 1);
}

// For inverse perspective the quotient v is truncated and then added to the
// centre c: c + trunc(v) must lie in 1..size - 2.
inline bool insideQuotient(float v, int centre, int size)
{
    return v > static_cast<float>(-centre) && v < static_cast<float>(size - 1 - centre);
}

// Plots colour p of the turned point (xf, yf) at depth zf (d = 256 - zf) into
// the rows of viewBuffer.
template <ReliefProjection Projection>
[[gnu::always_inline]] inline void plot(uint8_t* const* lines, float xf, float yf, float zf, float d, uint8_t p)
{
    if constexpr (Projection == projectionPerspective) {
        const float sx = cx + 256.0f * xf / d;
        const float sy = cy + 256.0f * yf / d;
        if (insideSum(sx, canvasWidth) && insideSum(sy, canvasHeight))
            lines[static_cast<int>(sy)][static_cast<int>(sx)] = p;
    } else if constexpr (Projection == projectionCosineSine || Projection == projectionTangent) {
        const float angle = zf / reliefScale;
        float fx, fy;
        if constexpr (Projection == projectionCosineSine) {
            fx = std::cos(angle);
            fy = std::sin(angle);
        } else {
            fx = fy = std::tan(angle);
        }
        const float sx = cx + xf * fx;
        const float sy = cy + yf * fy;
        if (insideSum(sx, canvasWidth) && insideSum(sy, canvasHeight))
            lines[static_cast<int>(sy)][static_cast<int>(sx)] = p;
    } else if constexpr (Projection == projectionSquareRoot) {
        const float px = xf * zf, py = yf * zf;
        if (px < 0.0f || py < 0.0f)
            return;
        const float sx = cx + std::sqrt(px);
        const float sy = cy + std::sqrt(py);
        if (!insideSum(sx, canvasWidth) || !insideSum(sy, canvasHeight))
            return;
        const int x = static_cast<int>(sx), y = static_cast<int>(sy);
        uint8_t* upper = lines[y];
        uint8_t* lower = lines[canvasHeight - y];
        upper[x] = p;
        upper[canvasWidth - x] = p;
        lower[x] = p;
        lower[canvasWidth - x] = p;
    } else {
        const float qx = (256.0f * xf * d + cx) / 16384.0f;
        const float qy = (256.0f * yf * d + cy) / 16384.0f;
        if (insideQuotient(qx, cx, canvasWidth) && insideQuotient(qy, cy, canvasHeight))
            lines[cy + static_cast<int>(qy)][cx + static_cast<int>(qx)] = p;
    }
}

// The products of the turn that depend on the colour alone or on the column
// alone, taken once per frame, by colour index p (whose height q is p, or
// p - 128 above 128: z = 4q - 256 off the cylinder, the ring radius 4q - 32 on
// it) and by column (x = c - cx). Each is the same single-precision product
// the turn would take at the sample (nothing is contracted into a fused
// multiply-add: see the build), so every point lands where it did.
struct TurnTerms {
    float zSinX[256], zCosX[256], ringRadius[256];  // by colour index, 1..255
    float xCosY[canvasWidth], xSinY[canvasWidth];   // by column
    TurnTerms(const Turn& t)
    {
        for (int p = 1; p < 256; p++) {
            const int q = p <= 128 ? p : p - 128;
            const float z = static_cast<float>(4 * q - 256);
            zSinX[p] = z * t.sinX;
            zCosX[p] = z * t.cosX;
            ringRadius[p] = static_cast<float>(4 * q - 32);
        }
        for (int c = 0; c < canvasWidth; c++) {
            const float x = static_cast<float>(c - cx);
            xCosY[c] = x * t.cosY;
            xSinY[c] = x * t.sinY;
        }
    }
};

template <ReliefProjection Projection, bool Cylinder>
void drawPoints(const Turn& turnOf)
{
    // Copies the compiler keeps in registers: through the plots' byte stores
    // it would otherwise have to read them again at every sample.
    const Turn t = turnOf;
    const float depth = reliefDepth;
    const bool ringPerRow = reliefRingPerRow == 1;
    RingTable* ring = Cylinder ? &ringTable() : nullptr;
    const TurnTerms terms(t);
    uint8_t* const* lines = viewBuffer->line;
    int k = 0;  // painted samples since the ring angle last restarted
    for (int r = 2; r < canvasHeight - 2; r += 2) {
        if (ringPerRow)
            k = 0;
        if constexpr (Cylinder)
            ring->fillTo(k + sampleColumns);
        const uint8_t* row = canvas->line[r];
        const float y = static_cast<float>(r - cy);
        const float yCosX = y * t.cosX, ySinX = y * t.sinX;
        for (int c = 2; c < canvasWidth - 2; c += 2) {
            const uint8_t p = row[c];
            if (p == 0)
                continue;
            float y1, x2, z2;
            if constexpr (Cylinder) {
                // The ring turn of (a, 0), as turn() takes it, less its
                // products with the 0: they add a zero, which can change no
                // more than the sign of a zero result, and a signed zero
                // never moves a point (each coordinate ends up added to the
                // centre, through products and quotients that keep it zero).
                const float a = terms.ringRadius[p];
                const float x = a * ring->cosine[k];
                const float z = static_cast<float>(a * ring->sine[k]);
                k++;
                y1 = yCosX - z * t.sinX;
                const float z1 = ySinX + z * t.cosX;
                x2 = x * t.cosY - z1 * t.sinY;
                z2 = x * t.sinY + z1 * t.cosY;
            } else {
                y1 = yCosX - terms.zSinX[p];
                const float z1 = ySinX + terms.zCosX[p];
                x2 = terms.xCosY[c] - z1 * t.sinY;
                z2 = terms.xSinY[c] + z1 * t.cosY;
            }
            const float xf = x2 * t.cosZ - y1 * t.sinZ;
            const float yf = x2 * t.sinZ + y1 * t.cosZ;
            const float zf = z2 + depth + 256.0f;
            const float d = 256.0f - zf;
            if (!(d > 0.0f))
                continue;  // on or behind the viewer (or not a number)
            plot<Projection>(lines, xf, yf, zf, d, p);
        }
    }
}

// drawPoints in vector code: the samples of a row are turned and projected a
// vector at a time (on the cylinder only the painted ones, gathered first, as
// each takes the next ring angle) and plotted in their order.
template <bool Cylinder>
void drawPointsVector(const Turn& t)
{
    const ReliefTurn turn{t.cosX, t.sinX, t.cosY, t.sinY, t.cosZ, t.sinZ, reliefDepth, reliefScale};
    const int projection = reliefProjection;
    const bool ringPerRow = reliefRingPerRow == 1;
    RingTable* ring = Cylinder ? &ringTable() : nullptr;
    uint8_t* const* lines = viewBuffer->line;
    uint8_t painted[sampleColumns + 1];
    int k = 0;  // painted samples since the ring angle last restarted
    for (int r = 2; r < canvasHeight - 2; r += 2) {
        if (ringPerRow)
            k = 0;
        const uint8_t* samples = canvas->line[r];
        ReliefRow row{sampleColumns, static_cast<float>(r - cy), samples + 2, 2, 2, nullptr, nullptr};
        if constexpr (Cylinder) {
            ring->fillTo(k + sampleColumns);
            int count = 0;
            // Every sample is written; only a painted one keeps its place.
            for (int c = 2; c < canvasWidth - 2; c += 2) {
                painted[count] = samples[c];
                count += samples[c] != 0;
            }
            row = {count, row.y, painted, 1, 0, ring->cosine + k, ring->sine + k};
            k += count;
        }
        projectReliefRow(turn, projection, row, lines, canvasWidth, canvasHeight);
    }
}

template <ReliefProjection Projection>
void drawProjection(const Turn& turnOf)
{
    if (vectorPathOn()) {
        if (reliefCylinder == 0)
            drawPointsVector<false>(turnOf);
        else
            drawPointsVector<true>(turnOf);
        return;
    }
    if (reliefCylinder == 0)
        drawPoints<Projection, false>(turnOf);
    else
        drawPoints<Projection, true>(turnOf);
}

}  // namespace

void resetRelief()
{
    reliefAngleX = reliefAngleY = reliefAngleZ = 0.0f;
    reliefSpinX = 0.004f;
    reliefSpinY = -0.003f;
    reliefSpinZ = 0.002f;
    reliefDepth = 0.0f;
    reliefDepthSpeed = 0.0f;
    reliefRingPerRow = 1;
    rotatedX = rotatedY = 0.0f;
}

void rotatePoint256(float a, float b, float angle)
{
    const double theta = angle * radiansPer256th;
    const Turned result = turn(a, b, static_cast<float>(std::cos(theta)), std::sin(theta));
    rotatedX = result.x;
    rotatedY = result.y;
}

void drawReliefView()
{
    reliefAngleX += reliefSpinX;
    reliefAngleY += reliefSpinY;
    reliefAngleZ += reliefSpinZ;
    reliefDepth += reliefDepthSpeed;
    const Turn turnOf{std::cos(reliefAngleX), std::sin(reliefAngleX), std::cos(reliefAngleY),
                      std::sin(reliefAngleY), std::cos(reliefAngleZ), std::sin(reliefAngleZ)};

    switch (reliefProjection) {
    case projectionPerspective:
        drawProjection<projectionPerspective>(turnOf);
        break;
    case projectionCosineSine:
        drawProjection<projectionCosineSine>(turnOf);
        break;
    case projectionTangent:
        drawProjection<projectionTangent>(turnOf);
        break;
    case projectionSquareRoot:
        drawProjection<projectionSquareRoot>(turnOf);
        break;
    default:
        drawProjection<projectionInverse>(turnOf);
        break;
    }
}
