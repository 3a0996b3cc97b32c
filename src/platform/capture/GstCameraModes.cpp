/*
 * Reduces the modes a camera offers to the one to request. Each caps structure with a fixed and
 * large enough size becomes a Candidate, rateOf picks its frame rate, better compares it with the
 * best so far, and capsFor writes the winner out as new caps. Candidates only borrow their
 * structure, so the offered caps must stay alive until capsFor has copied from them.
 */
#include "platform/capture/GstCameraModes.h"

#include <optional>

namespace {
// Kept as a fraction so that a rate such as 30000/1001 reaches the caps exactly; value() only
// serves comparisons.
struct Rate {
    int numerator = 0;
    int denominator = 1;
    double value() const { return double(numerator) / denominator; }
};

struct Candidate {
    int kindRank = 0;
    int width = 0;
    int height = 0;
    // Empty when the mode names no usable rate; such a mode can still win and is then requested
    // without a framerate.
    std::optional<Rate> rate;
    const GstStructure* structure = nullptr;
};

int kindRank(const GstStructure* structure)
{
    if (gst_structure_has_name(structure, "video/x-raw"))
        return 0;
    if (gst_structure_has_name(structure, "image/jpeg"))
        return 1;
    return 2;
}

// Of the rates a mode offers, the highest up to 30 a second, else the lowest.
void consider(const GValue* value, std::optional<Rate>& best)
{
    if (!GST_VALUE_HOLDS_FRACTION(value))
        return;
    const Rate rate { gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value) };
    // Drops 0/1, GStreamer's mark for a variable rate, and keeps value() from dividing by zero.
    if (rate.denominator <= 0 || rate.numerator <= 0)
        return;
    const double limit = GstCameraModes::highestRate;
    // Offered 60, 15 and 30 in turn, 60 is taken first, 15 replaces it for being within the limit,
    // and 30 replaces 15. Offered only 60 and 50, 50 remains.
    if (!best)
        best = rate;
    else if (rate.value() <= limit && (best->value() > limit || rate.value() > best->value()))
        best = rate;
    else if (rate.value() > limit && best->value() > limit && rate.value() < best->value())
        best = rate;
}

std::optional<Rate> rateOf(const GstStructure* structure)
{
    const GValue* rates = gst_structure_get_value(structure, "framerate");
    if (!rates)
        return std::nullopt;
    std::optional<Rate> best;
    if (GST_VALUE_HOLDS_LIST(rates)) {
        for (guint i = 0; i < gst_value_list_get_size(rates); ++i)
            consider(gst_value_list_get_value(rates, i), best);
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(rates)) {
        // With the limit at 30, a range of 5 to 25 gives 25, 5 to 60 gives 30, and 50 to 60 gives
        // 50.
        const GValue* lowest = gst_value_get_fraction_range_min(rates);
        const GValue* highest = gst_value_get_fraction_range_max(rates);
        GValue limit = G_VALUE_INIT;
        g_value_init(&limit, GST_TYPE_FRACTION);
        gst_value_set_fraction(&limit, GstCameraModes::highestRate, 1);
        // The range's top when it stays under the limit, else the limit or its bottom.
        if (gst_value_compare(highest, &limit) != GST_VALUE_GREATER_THAN)
            consider(highest, best);
        else if (gst_value_compare(lowest, &limit) != GST_VALUE_GREATER_THAN)
            consider(&limit, best);
        else
            consider(lowest, best);
        g_value_unset(&limit);
    } else {
        consider(rates, best);
    }
    return best;
}

// True only when a is strictly better, so among equals the mode offered first stays.
bool better(const Candidate& a, const Candidate& b)
{
    if (a.kindRank != b.kindRank)
        return a.kindRank < b.kindRank;
    // Widened before multiplying, so large sizes cannot overflow an int.
    const long long areaA = 1LL * a.width * a.height;
    const long long areaB = 1LL * b.width * b.height;
    if (areaA != areaB)
        return areaA < areaB;
    // A missing rate or one above the limit counts as 0: at equal kind and size, 15 a second beats
    // 60.
    const double rateA = a.rate && a.rate->value() <= GstCameraModes::highestRate ? a.rate->value() : 0;
    const double rateB = b.rate && b.rate->value() <= GstCameraModes::highestRate ? b.rate->value() : 0;
    return rateA > rateB;
}

GstCaps* capsFor(const Candidate& mode)
{
    // Only the name, format, size and rate are carried over; whatever else the mode states is left
    // to negotiation. Of a list of formats the first is taken.
    GstStructure* chosen = gst_structure_new_empty(gst_structure_get_name(mode.structure));
    const GValue* format = gst_structure_get_value(mode.structure, "format");
    if (format && G_VALUE_HOLDS_STRING(format))
        gst_structure_set_value(chosen, "format", format);
    else if (format && GST_VALUE_HOLDS_LIST(format) && gst_value_list_get_size(format) > 0)
        gst_structure_set_value(chosen, "format", gst_value_list_get_value(format, 0));
    gst_structure_set(chosen, "width", G_TYPE_INT, mode.width, "height", G_TYPE_INT, mode.height, nullptr);
    if (mode.rate)
        gst_structure_set(
            chosen, "framerate", GST_TYPE_FRACTION, mode.rate->numerator, mode.rate->denominator, nullptr);
    GstCaps* caps = gst_caps_new_empty();
    // The caps take ownership of the structure, so it is not freed here.
    gst_caps_append_structure(caps, chosen);
    return caps;
}
} // namespace

GstCaps* GstCameraModes::choose(const GstCaps* offered)
{
    if (!offered || gst_caps_is_any(offered))
        return nullptr;
    std::optional<Candidate> best;
    for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
        Candidate mode;
        mode.structure = gst_caps_get_structure(offered, i);
        // Only a fixed size is a mode; a range leaves the choice to negotiation.
        if (!gst_structure_get_int(mode.structure, "width", &mode.width)
            || !gst_structure_get_int(mode.structure, "height", &mode.height))
            continue;
        // Each side is checked by itself: 640 x 200 is refused although its area is larger than
        // that of 320 x 240.
        if (mode.width < minimumWidth || mode.height < minimumHeight)
            continue;
        mode.kindRank = kindRank(mode.structure);
        mode.rate = rateOf(mode.structure);
        if (!best || better(mode, *best))
            best = mode;
    }
    return best ? capsFor(*best) : nullptr;
}
