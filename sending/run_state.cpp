/*
 * Finds a run's next phase by scanning the transition table for a matching row.
 */
#include "sending/run_state.h"

std::optional<RunPhase> next_phase(RunPhase from, RunEvent event)
{
    for (const RunTransition& transition : kRunTransitions)
        if (transition.from == from && transition.event == event)
            return transition.to;
    return std::nullopt;
}

bool RunState::apply(RunEvent event)
{
    const std::optional<RunPhase> to = next_phase(phase, event);
    // A resume while running matches no row, so the phase stays running and the result is false.
    if (to)
        phase = *to;
    return to.has_value();
}
