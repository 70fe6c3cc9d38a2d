/*
 * Draws a render as two stacked panels, the input and output waveforms above and the gain change
 * per column below, into a PNG or SVG file. writePlot checks the path, stages a file, lets draw
 * paint on a cairo surface through Canvas, and hands the staged file back uncommitted, so the
 * caller decides when it goes in place. Both panels use the same left edge and width, so a moment
 * has the same x in each. Later drawing covers earlier drawing, so the order of calls in draw
 * matters.
 */
#include "app/plot.h"

#include "media/staged_file.h"
#include "media/text_case.h"
#include "render/render_error.h"

#include <algorithm>
#include <cairo-svg.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <vector>

namespace mellix::render {

namespace {

// Sizes are pixels in a PNG and points in an SVG, with y growing downwards.
constexpr double kWidth = 1200;
constexpr double kHeight = 720;
constexpr double kLeft = 90, kRight = 30, kTop = 70;
constexpr double kWaveTop = kTop, kWaveHeight = 330;
// The gain panel starts at 70 + 330 + 60 = 460 and ends at 640, which leaves 80 below it for the
// time labels and the axis title.
constexpr double kGainTop = kWaveTop + kWaveHeight + 60, kGainHeight = 180;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
// Below this level (-90 dBFS) a column's gain change means nothing.
constexpr double kSilentPower = 1e-9;

bool isSvg(const std::string& path) {
    return lowerExtension(path) == ".svg";
}

// Rounds span / targetTicks to 1, 2, 5 or 10 times a power of ten, so the tick count is only near
// the target. A span of 8 with 10 ticks gives 0.8, which is 8 x 0.1 and becomes a step of 1. The
// span must be above zero for the logarithm.
double niceStep(double span, double targetTicks) {
    const double raw = span / targetTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double nice = norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0;
    return nice * magnitude;
}

std::string tickText(double value, double step) {
    char text[32];
    // Just enough decimals for the step: 0.2 needs one, 0.05 two. The 1e-9 keeps rounding error in
    // the logarithm from adding a digit to steps such as 0.01.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Repeated adding can miss zero by a hair; without this the label could read "-0.0".
    std::snprintf(text, sizeof text, "%.*f", decimals,
                  std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return text;
}

// hi must be above lo, since the drawing code divides by their difference.
struct Range {
    double lo, hi;
};

// Borrows the cairo context and never destroys it; writePlot owns it.
class Canvas {
  public:
    explicit Canvas(cairo_t* context) : cr(context) {}

    void color(double r, double g, double b, double a = 1.0) {
        cairo_set_source_rgba(cr, r, g, b, a);
    }
    // The point (x, y) is the anchor. alignX places the text along its own direction: 0 starts at
    // the anchor, 0.5 centres on it, 1 ends there. Vertical text reads upwards.
    void text(double x, double y, const std::string& s, double size, double alignX,
              bool bold = false, bool vertical = false) {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        // Moving the origin to the anchor before turning lets one alignment rule serve both
        // directions; restore() then undoes both for later drawing.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        if (vertical)
            cairo_rotate(cr, -M_PI / 2);
        cairo_move_to(cr, -e.x_advance * alignX, e.height / 2);
        cairo_show_text(cr, s.c_str());
        cairo_restore(cr);
    }
    void line(double x0, double y0, double x1, double y1, double width) {
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }
    cairo_t* cr;
};

// A panel's frame, its horizontal grid and value labels, and its y title.
void drawPanel(Canvas& c, double top, double height, Range y, double step,
               const std::string& yTitle) {
    c.color(0.97, 0.97, 0.97);
    cairo_rectangle(c.cr, kLeft, top, kPlotWidth, height);
    cairo_fill(c.cr);
    // Starts at the first multiple of the step inside the range. The small allowance keeps the top
    // line when the repeated adding lands slightly above y.hi.
    for (double v = std::ceil(y.lo / step) * step; v <= y.hi + step * 1e-9; v += step) {
        // Screen y runs downwards, so y.hi maps to the panel's top.
        const double py = top + height * (y.hi - v) / (y.hi - y.lo);
        c.color(0.85, 0.85, 0.85);
        c.line(kLeft, py, kLeft + kPlotWidth, py, 1.0);
        c.color(0.2, 0.2, 0.2);
        c.text(kLeft - 8, py, tickText(v, step), 12, 1.0);
    }
    c.color(0.2, 0.2, 0.2);
    c.text(28, top + height / 2, yTitle, 14, 0.5, false, true);
}

// Runs after drawPanel, whose background fill would otherwise hide these grid lines.
void drawTimeAxis(Canvas& c, double top, double height, double seconds) {
    const double step = niceStep(seconds, 10);
    for (double t = 0; t <= seconds + step * 1e-9; t += step) {
        const double px = kLeft + kPlotWidth * t / seconds;
        c.color(0.85, 0.85, 0.85);
        c.line(px, top, px, top + height, 1.0);
        c.color(0.2, 0.2, 0.2);
        c.line(px, top + height, px, top + height + 5, 1.0);
        c.text(px, top + height + 16, tickText(t, step), 12, 0.5);
    }
}

void frame(Canvas& c, double top, double height) {
    c.color(0.3, 0.3, 0.3);
    cairo_set_line_width(c.cr, 1.0);
    cairo_rectangle(c.cr, kLeft, top, kPlotWidth, height);
    cairo_stroke(c.cr);
}

// A filled band from each column's minimum to its maximum.
template <typename Lo, typename Hi>
void band(Canvas& c, const std::vector<EnvelopeColumn>& cols, Range y, Lo lo, Hi hi) {
    // Each column gets an equal share of the width. Heights are mapped to the waveform panel, so
    // this cannot draw into the gain panel.
    const double n = static_cast<double>(cols.size());
    auto py = [&](double v) { return kWaveTop + kWaveHeight * (y.hi - v) / (y.hi - y.lo); };
    auto px = [&](double i) { return kLeft + kPlotWidth * i / n; };
    cairo_new_path(c.cr);
    // Traces the upper edge from left to right as flat steps; the loop after it returns along the
    // lower edge from right to left, which closes the outline for one fill.
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const double v = py(hi(cols[i]));
        cairo_line_to(c.cr, px(static_cast<double>(i)), v);
        cairo_line_to(c.cr, px(static_cast<double>(i + 1)), v);
    }
    for (std::size_t i = cols.size(); i-- > 0;) {
        // At least a pixel high, so silence still shows as a line.
        const double v = std::max(py(lo(cols[i])), py(hi(cols[i])) + 1.0);
        cairo_line_to(c.cr, px(static_cast<double>(i + 1)), v);
        cairo_line_to(c.cr, px(static_cast<double>(i)), v);
    }
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
}

// Takes the same colour and alpha as the band it names, so the swatch matches the plot.
void legend(Canvas& c, double x, double y, double r, double g, double b, double a,
            const std::string& name) {
    c.color(r, g, b, a);
    cairo_rectangle(c.cr, x, y - 6, 18, 12);
    cairo_fill(c.cr);
    c.color(0.2, 0.2, 0.2);
    c.text(x + 24, y, name, 13, 0.0);
}

void draw(cairo_t* cr, const Envelope& envelope, double sampleRate, const PlotLabels& labels) {
    Canvas c(cr);
    const auto& cols = envelope.columns();
    const double seconds = static_cast<double>(envelope.totalFrames()) / sampleRate;

    c.color(1, 1, 1);
    cairo_paint(cr);
    c.color(0.1, 0.1, 0.1);
    c.text(kLeft, 24, labels.title, 17, 0.0, true);
    c.color(0.3, 0.3, 0.3);
    c.text(kLeft, 48, labels.subtitle, 13, 0.0);

    // The peak covers input and output together, so both are drawn to one scale and neither is
    // clipped.
    double peak = 0.0;
    for (const auto& col : cols)
        peak = std::max({peak, std::fabs(col.inMin), std::fabs(col.inMax), std::fabs(col.outMin),
                         std::fabs(col.outMax)});
    // The floor of 1e-3 keeps the step and range above zero for silence. A peak of 0.7 gives 1.4 /
    // 8 = 0.175, so a step of 0.2 and a range of -0.8 to 0.8.
    const double ampStep = niceStep(2.0 * std::max(peak, 1e-3), 8);
    const double ampMax = std::ceil(std::max(peak, 1e-3) / ampStep) * ampStep;
    const Range amp{-ampMax, ampMax};
    drawPanel(c, kWaveTop, kWaveHeight, amp, ampStep, "amplitude");
    drawTimeAxis(c, kWaveTop, kWaveHeight, seconds);
    // The input goes first and the output is translucent, so the input still shows where they
    // overlap.
    c.color(0.55, 0.55, 0.55, 0.8);
    band(
        c, cols, amp, [](const EnvelopeColumn& k) { return k.inMin; },
        [](const EnvelopeColumn& k) { return k.inMax; });
    c.color(0.12, 0.42, 0.75, 0.65);
    band(
        c, cols, amp, [](const EnvelopeColumn& k) { return k.outMin; },
        [](const EnvelopeColumn& k) { return k.outMax; });
    // The segments: a dashed line where each starts, and inside the waveform
    // panel's top, centred over it, its text and what the effect did there:
    // the level change (energy out over in) and the peak change, in dB, from
    // the columns whose middle lies inside it.
    const double columnSeconds =
        seconds / static_cast<double>(std::max<std::size_t>(cols.size(), 1));
    for (const PlotSegment& segment : labels.segments) {
        const double x0 = kLeft + kPlotWidth * segment.start / seconds;
        // Cutting the end to the render's length keeps the text centred over the part that is
        // drawn.
        const double x1 = kLeft + kPlotWidth * std::min(segment.end, seconds) / seconds;
        // A segment that starts at zero needs no line, as the panel's frame is already there.
        if (segment.start > 0.0) {
            c.color(0.4, 0.4, 0.4, 0.7);
            const double dash = 4.0;
            cairo_set_dash(cr, &dash, 1, 0.0);
            c.line(x0, kWaveTop, x0, kWaveTop + kWaveHeight, 1.0);
            c.line(x0, kGainTop, x0, kGainTop + kGainHeight, 1.0);
            // The dash pattern is context state; left on, it would also break up the frames and
            // the gain curve.
            cairo_set_dash(cr, nullptr, 0, 0.0);
        }
        double inEnergy = 0.0, outEnergy = 0.0, inPeak = 0.0, outPeak = 0.0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const double from = static_cast<double>(i) * columnSeconds;
            // A column counts only if it lies wholly inside the segment. One from 1.98 s to 2.01 s
            // is left out on both sides of a border at 2 s.
            if (from < segment.start || from + columnSeconds > segment.end)
                continue;
            inEnergy += cols[i].inEnergy;
            outEnergy += cols[i].outEnergy;
            inPeak = std::max({inPeak, std::fabs(cols[i].inMin), std::fabs(cols[i].inMax)});
            outPeak = std::max({outPeak, std::fabs(cols[i].outMin), std::fabs(cols[i].outMax)});
        }
        c.color(0.15, 0.15, 0.15);
        c.text((x0 + x1) / 2, kWaveTop + 16, segment.text, 11, 0.5);
        // The logarithms need positive values, so a segment silent on either side shows its name
        // alone.
        if (inEnergy > 0.0 && outEnergy > 0.0 && inPeak > 0.0 && outPeak > 0.0) {
            char change[64];
            // Energy is already a square, hence 10 x log10 here and 20 x log10 for the peak: half
            // the energy is -3.0 dB, half the peak -6.0.
            std::snprintf(change, sizeof change, "%+.1f dB",
                          10.0 * std::log10(outEnergy / inEnergy));
            c.text((x0 + x1) / 2, kWaveTop + 30, change, 11, 0.5);
            std::snprintf(change, sizeof change, "peak %+.1f", 20.0 * std::log10(outPeak / inPeak));
            c.text((x0 + x1) / 2, kWaveTop + 44, change, 11, 0.5);
        }
    }
    frame(c, kWaveTop, kWaveHeight);
    legend(c, kWidth - kRight - 190, 48, 0.55, 0.55, 0.55, 0.8, "input");
    legend(c, kWidth - kRight - 100, 48, 0.12, 0.42, 0.75, 0.65, "output");

    // NaN marks a column without a usable gain; it leaves a gap in the curve.
    std::vector<double> gains(cols.size(), std::nan(""));
    // Starting from -1 and 1 keeps zero inside the range and gives a flat curve a panel at least 2
    // dB high.
    double gLo = -1.0, gHi = 1.0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const auto& col = cols[i];
        // The test for no samples comes first because the next one divides by that count.
        if (col.samples == 0 || col.inEnergy / static_cast<double>(col.samples) < kSilentPower ||
            !(col.outEnergy > 0.0))
            continue;
        gains[i] = 10.0 * std::log10(col.outEnergy / col.inEnergy);
        if (std::isfinite(gains[i])) {
            gLo = std::min(gLo, gains[i]);
            gHi = std::max(gHi, gains[i]);
        }
    }
    const double gStep = niceStep(gHi - gLo, 5);
    // Widens the range to whole steps: -3.2 to 1 has a step of 1 and becomes -4 to 1.
    const Range gain{std::floor(gLo / gStep) * gStep, std::ceil(gHi / gStep) * gStep};
    drawPanel(c, kGainTop, kGainHeight, gain, gStep, "gain change (dB)");
    drawTimeAxis(c, kGainTop, kGainHeight, seconds);
    const double zero = kGainTop + kGainHeight * gain.hi / (gain.hi - gain.lo);
    c.color(0.3, 0.3, 0.3);
    c.line(kLeft, zero, kLeft + kPlotWidth, zero, 1.2);
    c.color(0.85, 0.33, 0.1);
    cairo_set_line_width(cr, 1.5);
    cairo_new_path(cr);
    // False means the next point starts a new piece of the curve, so no line is drawn across a
    // gap.
    bool drawing = false;
    const double n = static_cast<double>(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!std::isfinite(gains[i])) {
            drawing = false;
            continue;
        }
        // The half puts the point in the middle of its column.
        const double px = kLeft + kPlotWidth * (static_cast<double>(i) + 0.5) / n;
        const double py = kGainTop + kGainHeight * (gain.hi - gains[i]) / (gain.hi - gain.lo);
        if (drawing)
            cairo_line_to(cr, px, py);
        else
            cairo_move_to(cr, px, py);
        drawing = true;
    }
    cairo_stroke(cr);
    // The frame comes after the curve, so its edge stays visible.
    frame(c, kGainTop, kGainHeight);
    c.color(0.2, 0.2, 0.2);
    c.text(kLeft + kPlotWidth / 2, kGainTop + kGainHeight + 40, "time (s)", 14, 0.5);
}

// cairo and fontconfig keep their font caches for the life of the process.
// A run draws at most one plot, so they are released once it is drawn; this
// also keeps leak checkers quiet. Both libraries set themselves up again if
// asked to draw later.
void releaseFontCaches() {
    // cairo holds fontconfig objects, so it must let go of them before FcFini. No cairo surface or
    // context may be alive at this point.
    cairo_debug_reset_static_data();
    FcFini();
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

} // namespace

// Separate from writePlot, so a caller such as runDemo can refuse a bad path before any rendering.
void checkPlotPath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext != ".png" && ext != ".svg")
        throw UsageError("--plot draws .png or .svg files, not " + path);
}

std::unique_ptr<StagedFile> writePlot(const std::string& path, const Envelope& envelope,
                                      double sampleRate, const PlotLabels& labels) {
    checkPlotPath(path);
    auto file = std::make_unique<StagedFile>(path);
    StagedFile& staged = *file;
    staged.closeFd(); // cairo writes the file by name
    const bool svg = isSvg(path);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        svg ? cairo_svg_surface_create(staged.tempPath().c_str(), kWidth, kHeight)
            : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth),
                                         static_cast<int>(kHeight)));
    // cairo's create functions return an error surface rather than null, so the status is what
    // tells a failure.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw RenderError("cannot draw " + path + ": " +
                          cairo_status_to_string(cairo_surface_status(surface.get())));
    {
        // The context holds a reference to the surface; this scope drops it before the surface is
        // finished and released.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        draw(cr.get(), envelope, sampleRate, labels);
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (svg) {
        // An SVG is completed only by finishing the surface, so write errors have to be read after
        // that. A PNG is written in one call, which returns its own status.
        cairo_surface_finish(surface.get());
        status = cairo_surface_status(surface.get());
    } else {
        status = cairo_surface_write_to_png(surface.get(), staged.tempPath().c_str());
    }
    // The surface must go before the caches. The status was copied out, so it can still be tested
    // afterwards, and the caches are released on failure too.
    surface.reset();
    releaseFontCaches();
    if (status != CAIRO_STATUS_SUCCESS)
        throw RenderError("cannot write " + path + ": " + cairo_status_to_string(status));
    return file;
}

} // namespace mellix::render
