// Draws the eleven built-in seed pictures and writes them out as C++ source.
//
//   make_seed_pictures OUT.cpp              write the data file that defines seedPictureData
//   make_seed_pictures --pgm DIR [OUT.cpp]  write seed_01.pgm .. seed_11.pgm into DIR for viewing,
//                                           and OUT.cpp if it is given
//
// Every picture is drawn from formulas and fixed-seed generators, so the output is the same on
// every run. Each picture must meet its row of the statistics table below
// (lowest, highest, empty and distinct values); the program fails if one does not.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 320, H = 240, N = W * H;
constexpr int QW = W / 2, QH = H / 2;  // the quadrant that mirrored pictures are drawn in
constexpr double PI = 3.14159265358979323846;

using Picture = std::vector<uint8_t>;

struct Expected {
    int lowest, highest, empty, distinct;
};

// One row per picture, 1 to 11.
constexpr Expected expectedStats[11] = {
    {0, 128, 1116, 129},  {1, 127, 0, 127},   {0, 128, 28762, 129}, {0, 128, 14762, 129},
    {0, 128, 248, 105},   {1, 128, 0, 128},   {0, 128, 559, 116},   {0, 128, 128, 101},
    {0, 128, 17292, 65},  {1, 128, 0, 128},   {0, 127, 29239, 128},
};

// splitmix64: small, fast and identical everywhere, unlike rand().
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};

double frac(double x) { return x - std::floor(x); }

double smoothstep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A phase position on the colour cycle as a paint value 1..period.
int cycleValue(double phase, int period = 128)
{
    int v = 1 + (int)(frac(phase) * period);
    return std::min(v, period);
}

// `count` values spread evenly over 1..128, both ends included, for pictures that use fewer levels.
std::vector<int> evenLevels(int count)
{
    std::vector<int> levels(count);
    for (int i = 0; i < count; ++i)
        levels[i] = 1 + (int)std::lround(i * 127.0 / (count - 1));
    return levels;
}

int levelValue(const std::vector<int>& levels, double phase)
{
    int i = (int)(frac(phase) * levels.size());
    return levels[std::min(i, (int)levels.size() - 1)];
}

// Lattice value noise in [0, 1), hashed from the cell corners so no table is needed.
double latticeValue(int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 0x8DA6B343u ^ (uint32_t)y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / 16777216.0;
}

double valueNoise(double x, double y, uint32_t seed)
{
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = latticeValue(ix, iy, seed), b = latticeValue(ix + 1, iy, seed);
    double c = latticeValue(ix, iy + 1, seed), d = latticeValue(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double fractalNoise(double x, double y, uint32_t seed, int octaves)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + 101 * o);
        norm += amp;
        amp *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

// Indices of the `count` pixels with the lowest score in the top-left width x height rectangle;
// ties go to the lower index, so the choice is exact and repeatable.
std::vector<int> lowestScores(const std::vector<double>& score, int count, int width, int height)
{
    std::vector<int> idx;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            idx.push_back(y * W + x);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return score[a] < score[b]; });
    idx.resize(std::clamp(count, 0, (int)idx.size()));
    return idx;
}

// Empties exactly `count` pixels, those with the lowest score, in the top-left width x height
// rectangle: how each picture meets its count of empty values.
void emptyLowest(Picture& p, const std::vector<double>& score, int count, int width, int height)
{
    for (int i : lowestScores(score, count, width, height))
        p[i] = 0;
}

// Copies the top-left quadrant onto the other three, mirrored left-right and top-bottom.
void mirrorQuadrant(Picture& p)
{
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x) {
            uint8_t v = p[y * W + x];
            p[y * W + (W - 1 - x)] = v;
            p[(H - 1 - y) * W + x] = v;
            p[(H - 1 - y) * W + (W - 1 - x)] = v;
        }
}

double cx(int x) { return x + 0.5; }
double cy(int y) { return y + 0.5; }

// 1: a wide sweep of bands that curves into tight rings round a small empty eye at the upper right.
Picture picture1()
{
    Picture p(N);
    const double fx = 252, fy = 54;
    std::vector<double> dist(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double d = std::hypot(cx(x) - fx, cy(y) - fy);
            double sweep = std::hypot(cx(x) + 260, cy(y) - 560) / 165.0;
            double rings = 210.0 / (d + 10.0);
            p[y * W + x] = (uint8_t)cycleValue(sweep + rings);
            dist[y * W + x] = d;
        }
    emptyLowest(p, dist, 1116, W, H);
    return p;
}

// 2: banded rings at the lower left and a banded sphere at the upper right on a level ground of 43.
Picture picture2()
{
    Picture p(N, 43);
    const double rx = 78, ry = 172, rr = 104;
    const double sx = 234, sy = 76, sr = 60;
    const double ax = 0.30, ay = -0.80, az = 0.52;  // the sphere's banding axis, unit length
    const double lx = -0.48, ly = -0.58, lz = 0.66;  // light direction, unit length
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double dx = cx(x) - rx, dy = cy(y) - ry, d = std::hypot(dx, dy);
            if (d < rr)  // the rim lands exactly on the ground value, so the rings melt into it
                p[y * W + x] = (uint8_t)cycleValue(42.0 / 127 + (rr - d) / rr * 6.0, 127);
            dx = (cx(x) - sx) / sr;
            dy = (cy(y) - sy) / sr;
            double d2 = dx * dx + dy * dy;
            if (d2 < 1) {
                double dz = std::sqrt(1 - d2);
                double latitude = std::asin(std::clamp(dx * ax + dy * ay + dz * az, -1.0, 1.0));
                double light = std::max(0.0, dx * lx + dy * ly + dz * lz);
                p[y * W + x] = (uint8_t)cycleValue(latitude / PI * 5.0 + 0.5 * light, 127);
            }
        }
    return p;
}

// 3: a fine crackle of branching cracks over a diagonal gradient that gives way to emptiness at
// the upper right; the cracks run on across the empty part.
Picture picture3()
{
    Picture p(N);
    std::vector<uint8_t> crack(N, 0);
    std::vector<int> owner(N, -1);
    struct Walker {
        double x, y, angle, length, phase;
        int depth;
    };
    Rng rng(3);
    std::vector<Walker> walkers;
    for (int i = 0; i < 6; ++i) {  // each crack grows both ways from its start
        double x = rng.range(20, W - 20), y = rng.range(20, H - 20), a = rng.range(0, 2 * PI);
        walkers.push_back({x, y, a, 1e9, rng.uniform(), 0});
        walkers.push_back({x, y, a + PI, 1e9, rng.uniform(), 0});
    }
    for (size_t id = 0; id < walkers.size(); ++id) {
        Walker w = walkers[id];
        for (double travelled = 0; travelled < w.length; travelled += 1) {
            w.angle += rng.range(-0.10, 0.10);
            if (rng.uniform() < 0.02)  // craquelure runs straight and then kinks
                w.angle += rng.range(-0.5, 0.5);
            bool stop = false;
            for (int k = 0; k < 4 && !stop; ++k) {
                w.x += 0.25 * std::cos(w.angle);
                w.y += 0.25 * std::sin(w.angle);
                int ix = (int)std::floor(w.x), iy = (int)std::floor(w.y);
                if (ix < 0 || ix >= W || iy < 0 || iy >= H)
                    stop = true;
                else if (owner[iy * W + ix] != -1 && owner[iy * W + ix] != (int)id && travelled > 2)
                    stop = true;  // a crack ends where it meets another
                else {
                    owner[iy * W + ix] = (int)id;
                    crack[iy * W + ix] = (uint8_t)(1 + (int)(frac(travelled / 90 + w.phase) * 39));
                }
            }
            if (stop)
                break;
            if (w.depth < 6 && rng.uniform() < 0.05) {
                double turn = rng.range(1.0, 1.7) * (rng.uniform() < 0.5 ? -1 : 1);
                walkers.push_back({w.x, w.y, w.angle + turn, rng.range(30, 140), rng.uniform(),
                                   w.depth + 1});
            }
        }
    }
    std::vector<double> score(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double t = (cx(x) + (H - cy(y))) / (W + H);
            double edge = t + 0.12 * (fractalNoise(cx(x) / 70, cy(y) / 70, 31, 3) - 0.5);
            p[y * W + x] = (uint8_t)std::clamp(40 + (int)(t / 0.52 * 88), 40, 128);
            score[y * W + x] = crack[y * W + x] ? 1e9 : -edge;
            if (crack[y * W + x])
                p[y * W + x] = crack[y * W + x];
        }
    emptyLowest(p, score, 28762, W, H);
    return p;
}

// 4: two families of circles through a pair of foci make a net of crisp empty lines that converges
// on an almond-shaped eye at the right, with a ringed iris and an empty pupil.
Picture picture4()
{
    Picture p(N);
    const double ax = 186, bx = 274, fy = 120, ex = (ax + bx) / 2;
    const double tauStep = PI / 9, sigmaStep = 0.36, lid = 2 * PI / 3;
    std::vector<double> lineDist(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double zax = cx(x) - ax, zay = cy(y) - fy, zbx = cx(x) - bx, zby = cy(y) - fy;
            double ra = std::hypot(zax, zay), rb = std::hypot(zbx, zby);
            double sigma = std::log(ra / rb);
            double tau = std::atan2(zay * zbx - zax * zby, zax * zbx + zay * zby);
            double stretch = (bx - ax) / (ra * rb);  // how far the map moves per screen pixel
            double dt = std::fabs(tau / tauStep - std::round(tau / tauStep)) * tauStep;
            double ds = std::fabs(sigma / sigmaStep - std::round(sigma / sigmaStep)) * sigmaStep;
            double r = std::hypot(cx(x) - ex, cy(y) - fy);
            if (std::fabs(tau) > lid) {  // inside the eye: an iris of rings round an empty pupil
                lineDist[y * W + x] = r < 9 ? -1 : 1e9;
                p[y * W + x] = (uint8_t)cycleValue(0.55 + r / 14);
            } else {
                lineDist[y * W + x] = std::min(dt, ds) / stretch;
                p[y * W + x] = (uint8_t)cycleValue(0.9 * std::fabs(tau) / PI + 0.12 * sigma);
            }
        }
    emptyLowest(p, lineDist, 14762, W, H);
    return p;
}

// 5: a starburst of wedges, drawn in the top-left quadrant and mirrored.
Picture picture5()
{
    Picture p(N);
    const std::vector<int> levels = evenLevels(104);
    std::vector<double> dist(N, 1e9);
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x) {
            double dx = cx(x) - QW, dy = cy(y) - QH, r = std::hypot(dx, dy);
            double u = std::atan2(-dy, -dx) / (PI / 2) * 6;  // six wedges a quadrant
            int k = (int)std::floor(u);
            double across = u - k, tri = 1 - std::fabs(2 * across - 1);
            double phase = r / 150 + (k % 2) * 0.5 + 0.35 * tri * tri;
            p[y * W + x] = (uint8_t)levelValue(levels, phase);
            dist[y * W + x] = r;
        }
    emptyLowest(p, dist, 248 / 4, QW, QH);
    mirrorQuadrant(p);
    return p;
}

// 6: concentric bands round a point near the top-right corner, widening outwards.
Picture picture6()
{
    Picture p(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double d = std::hypot(cx(x) - 292, cy(y) - 24);
            p[y * W + x] = (uint8_t)cycleValue(7.0 * std::log(1 + d / 45));
        }
    return p;
}

// 7: brush-streaked spiral arms turning about a point left of the centre.
Picture picture7()
{
    Picture p(N);
    const std::vector<int> levels = evenLevels(115);
    struct Streak {
        int turns;
        double pitch, shift, weight;
    };
    Rng rng(7);
    std::vector<Streak> streaks;
    for (int i = 0; i < 14; ++i)
        streaks.push_back({(int)rng.range(8, 70), rng.range(-1.0, 1.0), rng.range(0, 2 * PI),
                           rng.range(0.3, 1.0)});
    std::vector<double> dist(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double dx = cx(x) - 116, dy = cy(y) - 122, r = std::hypot(dx, dy) + 1;
            double theta = std::atan2(dy, dx), lr = std::log(r);
            double s = theta - 1.7 * lr;
            double streak = 0;
            for (const Streak& k : streaks)
                streak += k.weight * std::sin(k.turns * s + k.pitch * lr + k.shift);
            double phase = 3 * s / (2 * PI) + 0.035 * streak + r / 400;
            p[y * W + x] = (uint8_t)levelValue(levels, phase);
            dist[y * W + x] = r;
        }
    emptyLowest(p, dist, 559, W, H);
    return p;
}

// 8: a grid of discs and rings, alternating and overlapping their neighbours, with an empty eye in
// the ring at the centre; mirrored. The grid sits on the mirror axes so no shape is cut by them.
Picture picture8()
{
    Picture p(N);
    const std::vector<int> levels = evenLevels(100);
    const double spacing = 40, radius = 27;
    std::vector<double> centre(N, 1e9);
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x) {
            double phase = 0.3 + std::hypot(cx(x) - QW, cy(y) - QH) / 260;
            for (int j = 0; j <= 3; ++j)
                for (int i = 0; i <= 4; ++i) {
                    double dx = cx(x) - spacing * i, dy = cy(y) - spacing * j;
                    double r = std::hypot(dx, dy) / radius;
                    if (r >= 1)
                        continue;
                    double cell = ((i * 3 + j * 5) % 8) / 8.0;
                    if ((i + j) % 2 == 0)
                        phase = cell + 0.7 * r;
                    else if (r > 0.5)
                        phase = cell + (r - 0.5) / 0.5;
                }
            p[y * W + x] = (uint8_t)levelValue(levels, phase);
            centre[y * W + x] = std::hypot(cx(x) - QW, cy(y) - QH);
        }
    emptyLowest(p, centre, 128 / 4, QW, QH);
    mirrorQuadrant(p);
    return p;
}

// 9: a woven lattice of curved bands bowing round the central cross (the two bands on the mirror
// axes) on an empty ground; drawn in the top-left quadrant and mirrored. Bands go over and under by
// turns, and the band on top is edged with a thin empty gap so the weave reads. Only even values
// are used. The band width is found by bisection so that the empty ground has its exact size; the
// last few pixels are settled by rank.
Picture picture9()
{
    const double spacing = 36, bow = 0.3, gap = 1.2;
    struct Hit {
        int index;
        double dist, along;
    };
    // Nearest band of one family: u runs across the family, v along it.
    auto nearestBand = [&](double u, double v, double gradient) {
        int index = (int)std::lround(u / spacing);
        return Hit{index, std::fabs(u - index * spacing) / gradient, v};
    };
    std::vector<double> inside(N);
    auto paint = [&](Picture& p, double halfWidth) {
        int empty = 0;
        for (int y = 0; y < QH; ++y)
            for (int x = 0; x < QW; ++x) {
                double px = cx(x) - QW, py = cy(y) - QH;
                double sy = 1 + bow * (py / QH) * (py / QH), sx = 1 + bow * (px / QW) * (px / QW);
                double u = px / sy, v = py / sx;  // the lattice, barrel-bowed round the centre
                double gu = std::hypot(1 / sy, 2 * bow * px * py / (QH * QH * sy * sy));
                double gv = std::hypot(2 * bow * px * py / (QW * QW * sx * sx), 1 / sx);
                Hit a = nearestBand(u, v, gu), b = nearestBand(v, u, gv);
                bool inA = a.dist < halfWidth, inB = b.dist < halfWidth;
                bool aOver = (a.index + b.index) % 2 == 0;
                bool cross = a.index == 0 && b.index == 0;  // the cross is one piece
                inside[y * W + x] = halfWidth - std::min(a.dist, b.dist);
                bool showA = inA && (!inB || aOver || cross);
                bool cut = (showA && !aOver && b.dist < halfWidth + gap && !cross) ||
                           (!showA && inB && aOver && a.dist < halfWidth + gap && !cross);
                if ((!inA && !inB) || cut) {
                    p[y * W + x] = 0;
                    ++empty;
                    continue;
                }
                const Hit& h = showA ? a : b;
                double across = h.dist / halfWidth;
                double phase =
                    std::fabs(h.along) / 300 + 0.37 * std::abs(h.index) + 0.08 * across * across;
                p[y * W + x] = (uint8_t)(2 * cycleValue(phase, 64));
            }
        return empty;
    };

    const int target = 17292 / 4;
    Picture p(N);
    double lo = 1, hi = spacing;  // the empty ground shrinks as the bands widen
    for (int i = 0; i < 50; ++i) {
        double mid = (lo + hi) / 2;
        (paint(p, mid) > target ? lo : hi) = mid;
    }
    int empty = paint(p, hi);
    std::vector<double> score(N, 1e9);
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x)
            if (p[y * W + x] != 0)
                score[y * W + x] = inside[y * W + x];
    // The few still missing come off the bands' outer edges.
    emptyLowest(p, score, target - empty, QW, QH);
    mirrorQuadrant(p);
    return p;
}

// 10: a lace of crossing ripple crests with four-pointed stars at its knots, glowing out of a dark
// ground; drawn in the top-left quadrant and mirrored. Both halves of the colour cycle climb from
// dark red to orange, so the lace uses the rising half, the stars the falling half, and the ground
// the few darkest entries below them.
Picture picture10()
{
    Picture p(N);
    const double wavelength = 17;
    const double sources[][2] = {{0, 0},      {-80, -60}, {80, -60}, {-80, 60}, {80, 60},
                                 {-160, 0},   {160, 0},   {0, -120}, {0, 120}};
    const double stars[][3] = {{0, 0, 58},      {-80, -60, 40}, {-160, 0, 36}, {0, -120, 36},
                               {-160, -120, 46}, {-80, 0, 18},  {0, -60, 18},  {-160, -60, 15},
                               {-80, -120, 15}};
    std::vector<double> lace(N, 0.0);
    double brightest = 0;
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x) {
            double px = cx(x) - QW, py = cy(y) - QH, sum = 0;
            for (const auto& s : sources) {
                double r = std::hypot(px - s[0], py - s[1]);
                double off = (frac(r / wavelength) - 0.5) * wavelength;  // to the nearest crest
                sum += std::exp(-off * off / 1.4) * std::exp(-r / 60);
            }
            lace[y * W + x] = 1 - std::exp(-1.5 * sum);
            brightest = std::max(brightest, lace[y * W + x]);
        }
    for (int y = 0; y < QH; ++y)
        for (int x = 0; x < QW; ++x) {
            double px = cx(x) - QW, py = cy(y) - QH;
            double bright = lace[y * W + x] / brightest;  // the brightest knot reaches orange
            double star = -1;
            for (const auto& s : stars) {
                double ax = std::fabs(px - s[0]) / s[2], ay = std::fabs(py - s[1]) / s[2];
                double reach = std::pow(std::pow(ax, 0.45) + std::pow(ay, 0.45), 1 / 0.45);
                star = std::max(star, 1 - reach);  // long thin points along the axes
            }
            int ground = 1 + (int)(6.99 * smoothstep(0, 160, std::hypot(px, py)));
            int v = ground + (int)(bright * (71 - ground));
            if (star > 0) {  // the falling half up to a core on the rising half's brightest entries
                double b = std::max(bright, std::min(1.0, 1.3 * star));
                v = b < 0.9 ? 128 - (int)(b / 0.9 * 56.99) : 7 + (int)(b * 64);
            }
            p[y * W + x] = (uint8_t)v;
        }
    mirrorQuadrant(p);
    return p;
}

// 11: arcs of stamped rings sweeping round the upper-right corner on an empty ground; the rings
// grow with their arc, and all are cut to the same thickness relative to their size.
Picture picture11()
{
    Picture p(N);
    struct Stamp {
        double x, y, radius, phase;
    };
    std::vector<Stamp> stamps;
    int arc = 0;
    for (double R = 22; R < 430; ++arc) {
        double ring = 5 + 0.085 * R;
        int count = (int)(R * (PI / 2 + 0.4) / (ring * 1.2)) + 1;
        for (int k = 0; k < count; ++k) {
            double a = PI / 2 - 0.2 + (PI / 2 + 0.4) * k / count;
            stamps.push_back(
                {W + R * std::cos(a), R * std::sin(a), ring, arc * 0.29 + 0.5 * k / count});
        }
        R += 2.7 * ring;
    }
    std::reverse(stamps.begin(), stamps.end());  // the small rings near the corner lie on top
    std::vector<double> cover(N, -1e9);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (const Stamp& s : stamps) {
                double d = std::hypot(cx(x) - s.x, cy(y) - s.y);
                cover[y * W + x] = std::max(cover[y * W + x], -std::fabs(d - s.radius) / s.radius);
            }
    std::vector<int> empty = lowestScores(cover, 29239, W, H);
    double threshold = cover[empty.back()];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (const Stamp& s : stamps) {
                double d = std::hypot(cx(x) - s.x, cy(y) - s.y);
                double across = (d - s.radius) / s.radius;
                if (-std::fabs(across) > threshold)
                    p[y * W + x] = (uint8_t)cycleValue(s.phase + 0.3 * across / -threshold, 127);
            }
    for (int i : empty)
        p[i] = 0;
    return p;
}

Expected measure(const Picture& p)
{
    bool seen[256] = {};
    Expected s{255, 0, 0, 0};
    for (uint8_t v : p) {
        s.lowest = std::min(s.lowest, (int)v);
        s.highest = std::max(s.highest, (int)v);
        s.empty += v == 0;
        if (!seen[v])
            ++s.distinct;
        seen[v] = true;
    }
    return s;
}

bool writePgm(const std::string& path, const Picture& p)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P5\n%d %d\n255\n", W, H);
    bool ok = std::fwrite(p.data(), 1, p.size(), f) == p.size();
    return std::fclose(f) == 0 && ok;
}

// Decimal bytes, forty to a line: small enough to compile in a few seconds.
bool writeSource(const std::string& path, const std::vector<Picture>& pictures)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "// Generated by tools/make_seed_pictures.cpp; do not edit.\n");
    std::fprintf(f, "#include \"looks/seed_data.h\"\n\n");
    std::fprintf(f, "const uint8_t seedPictureData[11 * 76800] = {\n");
    int column = 0;
    for (const Picture& p : pictures)
        for (uint8_t v : p) {
            std::fprintf(f, column == 39 ? "%d,\n" : "%d,", v);
            column = (column + 1) % 40;
        }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string pgmDir, outPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pgm") == 0 && i + 1 < argc)
            pgmDir = argv[++i];
        else if (outPath.empty())
            outPath = argv[i];
        else {
            std::fprintf(stderr, "usage: %s OUT.cpp | --pgm DIR [OUT.cpp]\n", argv[0]);
            return 2;
        }
    }
    if (pgmDir.empty() && outPath.empty()) {
        std::fprintf(stderr, "usage: %s OUT.cpp | --pgm DIR [OUT.cpp]\n", argv[0]);
        return 2;
    }

    Picture (*const painters[11])() = {picture1, picture2, picture3, picture4,  picture5, picture6,
                                       picture7, picture8, picture9, picture10, picture11};
    std::vector<Picture> pictures;
    bool allMatch = true;
    for (int n = 0; n < 11; ++n) {
        pictures.push_back(painters[n]());
        Expected got = measure(pictures.back()), want = expectedStats[n];
        if (got.lowest != want.lowest || got.highest != want.highest || got.empty != want.empty ||
            got.distinct != want.distinct) {
            std::fprintf(stderr,
                         "picture %d: lowest %d highest %d empty %d distinct %d, "
                         "want %d %d %d %d\n",
                         n + 1, got.lowest, got.highest, got.empty, got.distinct, want.lowest,
                         want.highest, want.empty, want.distinct);
            allMatch = false;
        }
    }

    if (!pgmDir.empty())
        for (int n = 0; n < 11; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/seed_%02d.pgm", n + 1);
            if (!writePgm(pgmDir + name, pictures[n])) {
                std::fprintf(stderr, "cannot write %s%s\n", pgmDir.c_str(), name);
                return 1;
            }
        }
    if (!allMatch)
        return 1;
    if (!outPath.empty() && !writeSource(outPath, pictures)) {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
