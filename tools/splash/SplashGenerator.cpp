// Draws the splash picture of the plug-in window and writes it as a PNG.
//
// The picture is made here from code rather than kept as a file: a dark field
// with a faint step grid, three glowing waveforms in the oscillator colours
// (a resonant saw sweep, a square and a slow sine) and the instrument's name in
// an angular stroke lettering of our own. Plain C++ and libpng: it runs at build
// time before anything that links JUCE exists.
//
// Usage: tarnwell_splash_generator <output.png>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int imageWidth = 1505;
constexpr int imageHeight = 1045;
constexpr float pi = 3.14159265358979f;

struct Rgb
{
    float r, g, b;
};

constexpr Rgb fromArgb (unsigned argb)
{
    return { float ((argb >> 16) & 0xff) / 255.0f, float ((argb >> 8) & 0xff) / 255.0f, float (argb & 0xff) / 255.0f };
}

// The oscillator accent colours of the window.
constexpr Rgb orange = fromArgb (0xffff983d);
constexpr Rgb blue = fromArgb (0xff55c8ff);
constexpr Rgb violet = fromArgb (0xff9b7cff);
constexpr Rgb green = fromArgb (0xff5be0a8);

struct Point
{
    float x, y;
};

/** Float RGB canvas; light is added, so overlapping glows brighten like neon. */
class Canvas
{
public:
    Canvas() : pixels (size_t (imageWidth) * imageHeight, Rgb{ 0, 0, 0 }) {}

    void add (int x, int y, Rgb c, float amount)
    {
        if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight || amount <= 0.0f)
            return;
        auto& p = pixels[size_t (y) * imageWidth + size_t (x)];
        p.r += c.r * amount;
        p.g += c.g * amount;
        p.b += c.b * amount;
    }

    /** A polyline with an anti-aliased core of half-width `core` and a soft glow of radius `glow`.
        Each pixel takes the light of its nearest segment only, so joints and dense curves do not
        pile up into bright blobs; different strokes still add. */
    void polyline (const std::vector<Point>& points, float core, float glow, Rgb c, float intensity)
    {
        if (points.empty())
            return;
        const float reach = core + glow + 1.0f;
        float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (auto p : points)
        {
            minX = std::min (minX, p.x), maxX = std::max (maxX, p.x);
            minY = std::min (minY, p.y), maxY = std::max (maxY, p.y);
        }
        const int x0 = std::max (0, (int) std::floor (minX - reach));
        const int y0 = std::max (0, (int) std::floor (minY - reach));
        const int x1 = std::min (imageWidth - 1, (int) std::ceil (maxX + reach));
        const int y1 = std::min (imageHeight - 1, (int) std::ceil (maxY + reach));
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (w <= 0 || h <= 0)
            return;
        std::vector<float> distance (size_t (w) * size_t (h), 1e9f);

        auto segment = [&] (Point a, Point b)
        {
            const int sx0 = std::max (x0, (int) std::floor (std::min (a.x, b.x) - reach));
            const int sx1 = std::min (x1, (int) std::ceil (std::max (a.x, b.x) + reach));
            const int sy0 = std::max (y0, (int) std::floor (std::min (a.y, b.y) - reach));
            const int sy1 = std::min (y1, (int) std::ceil (std::max (a.y, b.y) + reach));
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float lengthSquared = std::max (dx * dx + dy * dy, 1e-6f);
            for (int y = sy0; y <= sy1; ++y)
                for (int x = sx0; x <= sx1; ++x)
                {
                    const float px = (float) x + 0.5f - a.x, py = (float) y + 0.5f - a.y;
                    const float t = std::clamp ((px * dx + py * dy) / lengthSquared, 0.0f, 1.0f);
                    const float ex = px - t * dx, ey = py - t * dy;
                    auto& d = distance[size_t (y - y0) * size_t (w) + size_t (x - x0)];
                    d = std::min (d, std::sqrt (ex * ex + ey * ey));
                }
        };
        if (points.size() == 1)
            segment (points[0], points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            segment (points[i - 1], points[i]);

        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const float d = distance[size_t (y - y0) * size_t (w) + size_t (x - x0)];
                const float coreAmount = std::clamp (core + 0.5f - d, 0.0f, 1.0f);
                const float halo = glow > 0.0f ? 0.35f * std::exp (-3.0f * std::max (d - core, 0.0f) / glow) : 0.0f;
                add (x, y, c, intensity * std::max (coreAmount, halo));
            }
    }

    void line (Point a, Point b, float core, float glow, Rgb c, float intensity)
    {
        polyline ({ a, b }, core, glow, c, intensity);
    }

    void fillBackground()
    {
        // A dark blue-violet field, brightest a little above the centre.
        for (int y = 0; y < imageHeight; ++y)
            for (int x = 0; x < imageWidth; ++x)
            {
                const float nx = ((float) x - imageWidth * 0.5f) / imageWidth;
                const float ny = ((float) y - imageHeight * 0.42f) / imageHeight;
                const float glow = std::exp (-4.5f * (nx * nx + ny * ny));
                auto& p = pixels[size_t (y) * imageWidth + size_t (x)];
                p = { 0.035f + 0.05f * glow, 0.035f + 0.045f * glow, 0.05f + 0.09f * glow };
            }
    }

    bool writePng (const char* path) const
    {
        FILE* file = std::fopen (path, "wb");
        if (file == nullptr)
            return false;
        png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
        if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
        {
            png_destroy_write_struct (&png, &info);
            std::fclose (file);
            return false;
        }
        png_init_io (png, file);
        png_set_IHDR (png, info, imageWidth, imageHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info (png, info);
        std::vector<unsigned char> row (size_t (imageWidth) * 3);
        for (int y = 0; y < imageHeight; ++y)
        {
            for (int x = 0; x < imageWidth; ++x)
            {
                const auto& p = pixels[size_t (y) * imageWidth + size_t (x)];
                row[size_t (x) * 3 + 0] = toByte (p.r);
                row[size_t (x) * 3 + 1] = toByte (p.g);
                row[size_t (x) * 3 + 2] = toByte (p.b);
            }
            png_write_row (png, row.data());
        }
        png_write_end (png, nullptr);
        png_destroy_write_struct (&png, &info);
        return std::fclose (file) == 0;
    }

private:
    static unsigned char toByte (float v)
    {
        // Soft shoulder so bright overlaps saturate gently instead of clipping flat.
        const float shaped = 1.0f - std::exp (-1.6f * std::max (v, 0.0f));
        const float scaled = shaped / (1.0f - std::exp (-1.6f));
        return (unsigned char) std::lround (std::clamp (scaled, 0.0f, 1.0f) * 255.0f);
    }

    std::vector<Rgb> pixels;
};

//==============================================================================
// Stroke lettering on a 4 x 6 cell: each glyph is a list of polylines.
using Glyph = std::vector<std::vector<Point>>;

Glyph glyphFor (char c)
{
    switch (c)
    {
        case 'A':
            return { { { 0, 6 }, { 0, 1 }, { 1, 0 }, { 4, 0 }, { 4, 6 } }, { { 0, 3.2f }, { 4, 3.2f } } };
        case 'C':
            return { { { 4, 0 }, { 1, 0 }, { 0, 1 }, { 0, 6 }, { 4, 6 } } };
        case 'D':
            return { { { 0, 0 }, { 3, 0 }, { 4, 1 }, { 4, 5 }, { 3, 6 }, { 0, 6 }, { 0, 0 } } };
        case 'E':
            return { { { 4, 0 }, { 0, 0 }, { 0, 6 }, { 4, 6 } }, { { 0, 3 }, { 3, 3 } } };
        case 'F':
            return { { { 4, 0 }, { 0, 0 }, { 0, 6 } }, { { 0, 3 }, { 3, 3 } } };
        case 'H':
            return { { { 0, 0 }, { 0, 6 } }, { { 4, 0 }, { 4, 6 } }, { { 0, 3 }, { 4, 3 } } };
        case 'I':
            return { { { 2, 0 }, { 2, 6 } } };
        case 'K':
            return { { { 0, 0 }, { 0, 6 } }, { { 4, 0 }, { 0.6f, 3.4f } }, { { 1.6f, 2.6f }, { 4, 6 } } };
        case 'L':
            return { { { 0, 0 }, { 0, 6 }, { 4, 6 } } };
        case 'M':
            return { { { 0, 6 }, { 0, 0 }, { 2, 2.5f }, { 4, 0 }, { 4, 6 } } };
        case 'N':
            return { { { 0, 6 }, { 0, 0 }, { 4, 6 }, { 4, 0 } } };
        case 'O':
            return { { { 1, 0 }, { 4, 0 }, { 4, 5 }, { 3, 6 }, { 0, 6 }, { 0, 1 }, { 1, 0 } } };
        case 'P':
            return { { { 0, 6 }, { 0, 0 }, { 4, 0 }, { 4, 3 }, { 0, 3 } } };
        case 'R':
            return { { { 0, 6 }, { 0, 0 }, { 4, 0 }, { 4, 3 }, { 0, 3 } }, { { 1.8f, 3 }, { 4, 6 } } };
        case 'S':
            return { { { 4, 0 }, { 1, 0 }, { 0, 1 }, { 0, 3 }, { 4, 3 }, { 4, 5 }, { 3, 6 }, { 0, 6 } } };
        case 'T':
            return { { { 0, 0 }, { 4, 0 } }, { { 2, 0 }, { 2, 6 } } };
        case 'Y':
            return { { { 0, 0 }, { 2, 3 }, { 4, 0 } }, { { 2, 3 }, { 2, 6 } } };
        case 'Z':
            return { { { 0, 0 }, { 4, 0 }, { 0, 6 }, { 4, 6 } } };
        default:
            return {};
    }
}

/** Writes text centred on centreX with its cap line at top; `cell` is the size of one grid unit. */
void drawText (Canvas& canvas, const std::string& text, float centreX, float top, float cell, float stroke, float glow,
               Rgb colour, float intensity)
{
    const float advance = 6.2f * cell; // glyph width 4 plus spacing
    const float width = advance * (float) text.size() - 2.2f * cell;
    float x = centreX - width * 0.5f;
    for (char c : text)
    {
        for (const auto& stroke_ : glyphFor (c))
        {
            std::vector<Point> points;
            for (auto p : stroke_)
                points.push_back ({ x + p.x * cell, top + p.y * cell });
            canvas.polyline (points, stroke, glow, colour, intensity);
        }
        x += advance;
    }
}

void drawGrid (Canvas& canvas)
{
    // Sixteen columns like a bar of sixteenth notes, every fourth one brighter.
    const Rgb grid{ 0.35f, 0.4f, 0.6f };
    for (int i = 0; i <= 16; ++i)
    {
        const float x = 60.0f + (float) i * (imageWidth - 120.0f) / 16.0f;
        canvas.line ({ x, 80 }, { x, imageHeight - 80.0f }, 0.5f, 0.0f, grid, i % 4 == 0 ? 0.22f : 0.09f);
    }
    for (int j = 0; j <= 8; ++j)
    {
        const float y = 80.0f + (float) j * (imageHeight - 160.0f) / 8.0f;
        canvas.line ({ 60, y }, { imageWidth - 60.0f, y }, 0.5f, 0.0f, grid, 0.09f);
    }
}

std::vector<Point> sampleCurve (float left, float right, int count, float (*shape) (float))
{
    std::vector<Point> points;
    for (int i = 0; i <= count; ++i)
    {
        const float u = (float) i / (float) count;
        points.push_back ({ left + u * (right - left), shape (u) });
    }
    return points;
}

void drawWaves (Canvas& canvas)
{
    // A resonant saw whose ring grows along the picture: the sound of a closing filter sweep.
    auto saw = [] (float u)
    {
        const float cycles = 7.0f;
        const float phase = u * cycles - std::floor (u * cycles);
        const float ring = std::sin (phase * 2.0f * pi * 5.0f) * std::exp (-phase * 5.0f) * (0.2f + 0.8f * u);
        return 730.0f - 70.0f * (1.0f - 2.0f * phase) - 60.0f * ring;
    };
    auto square = [] (float u)
    {
        const float phase = u * 5.0f - std::floor (u * 5.0f);
        return 880.0f + (phase < 0.5f ? -40.0f : 40.0f);
    };
    auto sine = [] (float u) { return 250.0f + 55.0f * std::sin (u * 2.0f * pi * 2.5f); };

    canvas.polyline (sampleCurve (60, imageWidth - 60.0f, 1400, +sine), 1.4f, 14.0f, violet, 0.9f);
    canvas.polyline (sampleCurve (60, imageWidth - 60.0f, 2400, +saw), 1.8f, 18.0f, orange, 0.95f);
    canvas.polyline (sampleCurve (60, imageWidth - 60.0f, 2000, +square), 1.4f, 14.0f, blue, 0.8f);
}

void drawSteps (Canvas& canvas)
{
    // A row of sequencer steps under the name: lit steps in green, accents brighter.
    const bool lit[16] = { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1 };
    const bool accent[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0 };
    const float left = 372.0f, pitch = 48.0f, y = 605.0f;
    for (int i = 0; i < 16; ++i)
    {
        const float x = left + (float) i * pitch;
        const float intensity = lit[i] ? (accent[i] ? 1.0f : 0.6f) : 0.12f;
        canvas.line ({ x, y }, { x + 30.0f, y }, 5.0f, lit[i] ? 10.0f : 0.0f, green, intensity);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    Canvas canvas;
    canvas.fillBackground();
    drawGrid (canvas);
    drawWaves (canvas);
    drawSteps (canvas);
    drawText (canvas, "KELSTRON", imageWidth * 0.5f, 380.0f, 22.0f, 3.6f, 26.0f, { 1.0f, 0.93f, 0.85f }, 1.0f);
    drawText (canvas, "KELSTRON", imageWidth * 0.5f, 380.0f, 22.0f, 7.0f, 40.0f, orange, 0.35f);
    drawText (canvas, "ACID PERFORMANCE SYNTHESIZER", imageWidth * 0.5f, 540.0f, 4.2f, 1.2f, 6.0f, blue, 0.9f);
    if (! canvas.writePng (argv[1]))
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
