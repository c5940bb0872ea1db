/*
 * Converts the modulation matrix's drawn envelope and LFO curves to a value tree and back.
 * saveCurveState writes one child per curve with every point; restoreCurveState reads matching
 * children back through the matrix's clamping setters.
 */
#include "state/CurveState.h"

#include "state/StateSchema.h"

namespace tarnwell
{
// Keeps the schema's point count equal to the matrix's, so p0..p31 cover every point.
static_assert (stateSchema::numCurvePoints == ModulationMatrix::numCurvePoints);

juce::ValueTree saveCurveState (const ModulationMatrix& matrix)
{
    using namespace stateSchema;

    juce::ValueTree state (shapesType);
    state.setProperty (pointsProperty, numCurvePoints, nullptr);

    // point is any callable (curve, point) -> value, so one body serves both curve kinds.
    const auto appendCurve = [&state] (const juce::Identifier& type, int index, auto&& point)
    {
        juce::ValueTree child (type);
        child.setProperty (indexProperty, index, nullptr);

        for (int j = 0; j < numCurvePoints; ++j)
            child.setProperty (curvePointProperty (j), (double) point (index, j), nullptr);

        state.appendChild (child, nullptr);
    };

    for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
        appendCurve (envelopeCurveType, e, [&matrix] (int c, int j) { return matrix.getEnvelopeCurvePoint (c, j); });

    for (int l = 0; l < ModulationMatrix::numLfos; ++l)
        appendCurve (lfoCurveType, l, [&matrix] (int c, int j) { return matrix.getLfoCurvePoint (c, j); });

    return state;
}

void restoreCurveState (ModulationMatrix& matrix, const juce::ValueTree& state)
{
    using namespace stateSchema;

    if (! state.isValid() || ! state.hasType (shapesType))
        return;

    for (const auto& child : state)
    {
        const auto isEnvelope = child.hasType (envelopeCurveType);
        if (! isEnvelope && ! child.hasType (lfoCurveType))
            continue;

        // An out-of-range index is clamped rather than skipped, so index 9 writes curve 4.
        const auto k = juce::jlimit (0, ModulationMatrix::numEnvelopes - 1, (int) child.getProperty (indexProperty, 0));

        for (int j = 0; j < numCurvePoints; ++j)
        {
            const auto current = isEnvelope ? matrix.getEnvelopeCurvePoint (k, j) : matrix.getLfoCurvePoint (k, j);
            // The current point is the fallback, so an absent pJ writes back the value already
            // there.
            const auto value = (float) (double) child.getProperty (curvePointProperty (j), (double) current);

            // The setters clamp to the curve's range and ignore a value that is not a number.
            if (isEnvelope)
                matrix.setEnvelopeCurvePoint (k, j, value);
            else
                matrix.setLfoCurvePoint (k, j, value);
        }
    }
}

} // namespace tarnwell
